#pragma once

#include "core/app_paths.h"
#include "core/deep_links.h"
#include "core/dispatcher.h"
#include "core/path_scope.h"
#include "core/shell.h"

namespace tindral {

// Each function registers one service's commands. Later commands (the auth proxy, the
// markdown-handler pair, the updater) plug in the same way, one registration each.
void register_process_service(Dispatcher& dispatcher, Shell& shell);
void register_dialog_service(Dispatcher& dispatcher, Shell& shell);
void register_fs_service(Dispatcher& dispatcher, const PathScope& scope);
void register_opener_service(Dispatcher& dispatcher, Shell& shell, const PathScope& scope);
void register_deep_link_service(Dispatcher& dispatcher, const DeepLinks& links);
void register_window_service(Dispatcher& dispatcher, Shell& shell);
void register_event_service(Dispatcher& dispatcher, Shell& shell);
void register_path_service(Dispatcher& dispatcher, const HostPaths& paths);
void register_app_info_service(Dispatcher& dispatcher, const Shell& shell);

}  // namespace tindral
