#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_paths.h"
#include "core/dispatcher.h"
#include "core/minisign.h"
#include "core/shell.h"

namespace tindral {

inline constexpr std::string_view kUpdateProgressEvent = "tindral://updater-progress";

// A newer build announced by the update feed.
struct FeedUpdate {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::string url;
  std::string signature;  // the package's minisign signature
};

// Reads the feed: `{ version, notes?, pub_date?, url, signature }`, or the same `url` and
// `signature` under `platforms["linux-x86_64"]`. Nothing when its version is not newer than
// `current`. A body that is not JSON fails with "error decoding response body: ...".
Result<std::optional<FeedUpdate>> read_update_feed(std::string_view body, std::string_view current);

// True when dotted version `a` is newer than `b` (numeric parts; missing parts count as 0).
bool is_newer_version(std::string_view a, std::string_view b);

// Verifies `package` against `signature`, then puts it in place of `target` atomically
// (written beside it, flushed, made executable, renamed over it). An unverified package is
// never written.
Status install_package(std::string_view package, std::string_view signature, const MinisignKey& key,
                       const std::filesystem::path& target);

struct UpdaterSettings {
  std::string feed_url;
  std::string public_key;        // minisign public key, see parse_minisign_key
  std::filesystem::path target;  // the installed program
};

// The feed and the release key are build settings; $TINDRAL_UPDATE_FEED and
// $TINDRAL_UPDATE_PUBKEY replace them (for tests). The target is this running program.
UpdaterSettings updater_settings(const EnvLookup& env);

// `updater.check` and `updater.install` (download with progress events, verify, install).
// Network work runs on worker threads; answers and events come back on the main context.
void register_updater_service(Dispatcher& dispatcher, Shell& shell, UpdaterSettings settings);

}  // namespace tindral
