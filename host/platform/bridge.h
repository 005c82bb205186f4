#pragma once

#include <webkit2/webkit2.h>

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

// Delivers a host event to the page if it shows the application's origin.
void deliver_event(WebKitWebView* view, const std::string& event, const Json& payload);

}  // namespace tindral
