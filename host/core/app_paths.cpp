/*
 * Works out the home, data and cache folders from environment variables with fallbacks, and
 * creates the data folder owner-only. host_paths reads variables only through the passed lookup.
 */
#include "core/app_paths.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/app_config.h"

namespace tindral {
namespace fs = std::filesystem;
namespace {

// Unset, empty and relative values all count as absent; for example XDG_DATA_HOME=relative falls
// back to the home default.
std::optional<fs::path> absolute_env(const EnvLookup& env, const char* name) {
  const auto value = env(name);
  if (!value || value->empty() || !fs::path(*value).is_absolute()) return std::nullopt;
  return fs::path(*value);
}

}  // namespace

HostPaths host_paths(const EnvLookup& env, const fs::path& account_home) {
  HostPaths paths;
  paths.home = absolute_env(env, "HOME").value_or(account_home);
  const fs::path identifier{std::string(kIdentifier)};
  // The override holds the data directly, with no identifier folder, and the cache goes inside it:
  // /tmp/t gives /tmp/t and /tmp/t/cache.
  if (const auto data_dir = absolute_env(env, "TINDRAL_DATA_DIR")) {
    paths.app_data = *data_dir;
    paths.cache = *data_dir / "cache";
    return paths;
  }
  paths.app_data =
      absolute_env(env, "XDG_DATA_HOME").value_or(paths.home / ".local" / "share") / identifier;
  paths.cache = absolute_env(env, "XDG_CACHE_HOME").value_or(paths.home / ".cache") / identifier;
  return paths;
}

Status make_private_folder(const fs::path& folder) {
  constexpr int kPrivate = 0700;
  // chmod runs only after creation succeeds, and it also sets 0700 on an existing folder; errno
  // names whichever call failed.
  if (g_mkdir_with_parents(folder.c_str(), kPrivate) != 0 ||
      ::chmod(folder.c_str(), kPrivate) != 0) {
    return Error{"cannot make " + folder.string() + " private: " + std::strerror(errno)};
  }
  return ok_status();
}

EnvLookup process_env() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace tindral
