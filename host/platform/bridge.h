#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "core/dispatcher.h"

namespace tindral {

// What every page's bridge shares: the process token and the dispatcher.
struct BridgeShared {
  std::string token;
  const Dispatcher* dispatcher = nullptr;
};

// The bridge of one page view.
struct BridgePage {
  const BridgeShared* shared = nullptr;
  std::string label;
  WebKitWebView* view = nullptr;  // set once the view exists; null after it is gone
};

// Adds the page script and the message handler to a view's content manager. `page` must
// outlive the manager.
void install_bridge(WebKitUserContentManager* manager, BridgePage* page);

// Asks the page to finish its pending work (such as the last save) before its window or the
// process goes away. `done` runs once on the main thread when the page answered, at once when
// the page is not the application's. The caller bounds the wait.
void ask_page_to_leave(WebKitWebView* view, std::function<void()> done);

// Delivers a host event to the page if it shows the application's origin.
void deliver_event(WebKitWebView* view, const std::string& event, const Json& payload);

}  // namespace tindral
