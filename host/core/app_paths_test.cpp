/*
 * Checks the precedence of the data-folder override, the XDG variables and home when resolving
 * paths. Also checks that private-folder creation sets mode 0700 on new and existing folders
 * without touching their contents.
 */
#include "core/app_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "core/temp_dir.h"

namespace tindral {
namespace {

// Builds a lookup over a fixed map, so the tests never read the real environment; unlisted names
// come back unset.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// The last two cases show that a missing HOME and an empty HOME both fall back to the account home
// passed in.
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

// Keeps the permission bits plus setuid, setgid and sticky; a failed stat gives 0, which no
// expected mode equals.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(PrivateFolder, NewFoldersAreMadePrivateAndAnOpenOneIsTightened) {
  const TempDir root;
  const auto data = root.path() / "share" / "com.tindral.desktop";
  ASSERT_TRUE(make_private_folder(data).ok());
  EXPECT_EQ(mode_of(root.path() / "share"), 0700u);
  EXPECT_EQ(mode_of(data), 0700u);

  ::chmod(data.c_str(), 0755);
  std::ofstream(data / "note.md") << "kept";
  ::chmod((data / "note.md").c_str(), 0644);
  ASSERT_TRUE(make_private_folder(data).ok());
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / "note.md"), 0644u);  // what is inside keeps its modes

  // A path beneath a regular file cannot be created, so the call must fail with its message.
  const auto blocked = make_private_folder(data / "note.md" / "sub");
  ASSERT_FALSE(blocked.ok());
  EXPECT_NE(blocked.error().find("cannot make"), std::string::npos);
}

}  // namespace
}  // namespace tindral
