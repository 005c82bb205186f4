#include "core/app_paths.h"

#include <gtest/gtest.h>

#include <map>

namespace tindral {
namespace {

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(HostPaths, FollowTheOverrideThenXdgThenHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string home, data, cache;
  };
  const std::vector<Case> cases = {
      {{{"HOME", "/home/u"}},
       "/home/u",
       "/home/u/.local/share/com.tindral.desktop",
       "/home/u/.cache/com.tindral.desktop"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/x/data"}, {"XDG_CACHE_HOME", "/x/cache"}},
       "/home/u",
       "/x/data/com.tindral.desktop",
       "/x/cache/com.tindral.desktop"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative"}},  // relative values are ignored
       "/home/u",
       "/home/u/.local/share/com.tindral.desktop",
       "/home/u/.cache/com.tindral.desktop"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/x"}, {"TINDRAL_DATA_DIR", "/tmp/t"}},
       "/home/u",
       "/tmp/t",
       "/tmp/t/cache"},
      {{},
       "/account",
       "/account/.local/share/com.tindral.desktop",
       "/account/.cache/com.tindral.desktop"},
      {{{"HOME", ""}},
       "/account",
       "/account/.local/share/com.tindral.desktop",
       "/account/.cache/com.tindral.desktop"},
  };
  for (const auto& c : cases) {
    const HostPaths paths = host_paths(env_of(c.env), "/account");
    EXPECT_EQ(paths.home, c.home);
    EXPECT_EQ(paths.app_data, c.data);
    EXPECT_EQ(paths.cache, c.cache);
  }
}

}  // namespace
}  // namespace tindral
