/*
 * Builds the host's dispatcher from every service at construction. start then creates the main
 * window, registers the clerk service and creates the capture panel, stopping at the first
 * failure, so later steps are skipped. open hands URIs to the deep-link set and broadcasts any it
 * kept. second_launch brings the main window forward.
 */
#include "core/host.h"

#include <utility>

#include "core/app_config.h"
#include "core/services.h"
#include "core/window_table.h"
#include "net/clerk_service.h"

namespace tindral {

// scope_ is built from the member paths_, not from the moved-from parameter. This works because
// paths_ is declared before scope_ in Host.
Host::Host(Shell& shell, HostPaths paths)
    : shell_(shell), paths_(std::move(paths)), scope_({paths_.home, paths_.app_data}) {
  register_process_service(dispatcher_, shell_);
  register_dialog_service(dispatcher_, shell_);
  register_fs_service(dispatcher_, scope_);
  register_opener_service(dispatcher_, shell_, scope_);
  register_deep_link_service(dispatcher_, links_);
  register_window_service(dispatcher_, shell_);
  register_event_service(dispatcher_, shell_);
  register_path_service(dispatcher_, paths_);
  register_app_info_service(dispatcher_, shell_);
}

Status Host::start() {
  if (auto main = shell_.create_window(kMainWindow); !main) {
    return Error{"failed to create the main window: " + main.error()};
  }
  // Runs after the main window exists and before the capture panel; its error is returned
  // unchanged, without a prefix.
  if (Status clerk = register_clerk_service(dispatcher_, clerk_settings(paths_, process_env()));
      !clerk) {
    return clerk;
  }
  if (auto capture = shell_.create_window(kCaptureWindow); !capture) {
    return Error{"failed to create the capture panel: " + capture.error()};
  }
  return ok_status();
}

void Host::open(const std::vector<std::string>& uris) {
  const auto opened = links_.open(uris);
  // An empty result emits nothing. std::nullopt as the target sends the event to every window.
  if (!opened.empty()) shell_.emit(std::string(kDeepLinkEvent), Json(opened), std::nullopt);
}

void Host::second_launch() {
  const std::string main(kMainWindow.label);
  // Each op is tried on its own and its failure ignored, so without a main window this does
  // nothing.
  for (const auto op : {WindowOp::kShow, WindowOp::kUnminimize, WindowOp::kFocus}) {
    (void)shell_.window_op(main, op);
  }
}

}  // namespace tindral
