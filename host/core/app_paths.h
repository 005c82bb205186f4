#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

namespace tindral {

struct HostPaths {
  std::filesystem::path home;
  std::filesystem::path app_data;  // the per-user application data folder
  std::filesystem::path cache;
};

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// Home from $HOME (else `account_home`); application data from $TINDRAL_DATA_DIR, else
// $XDG_DATA_HOME/com.tindral.desktop, else ~/.local/share/com.tindral.desktop; the cache
// beside it in the same way. Relative values are ignored, as the XDG rules ask.
HostPaths host_paths(const EnvLookup& env, const std::filesystem::path& account_home);

// Makes `folder` private to the user: missing folders on the way are created with mode 0700
// and the folder itself, new or not, is set to 0700. For the application data folder (the
// vault, the cookie file, the notes index); the notes folder inside keeps its usual modes.
Status make_private_folder(const std::filesystem::path& folder);

// Reads the process environment.
EnvLookup process_env();

}  // namespace tindral
