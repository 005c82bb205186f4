#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace tindral {

// Lets WebDriver drive the application: automation sessions get the main window's view.
void allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view);

}  // namespace tindral
