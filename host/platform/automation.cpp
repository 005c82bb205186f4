/*
 * Turns on WebDriver automation for a web context. Each time a session starts, the session is
 * named with the product name and version, and it gets the main view through a stored callback.
 * allow_automation copies that callback to the heap once, and every session's create-web-view
 * handler shares it. The context's signal connection owns the copy and deletes it when the
 * connection is dropped.
 */
#include "platform/automation.h"

#include <memory>

#include "core/app_config.h"

namespace tindral {
namespace {

using MainView = std::function<WebKitWebView*()>;

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return (*static_cast<MainView*>(data))();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  webkit_application_info_set_version(info, kVersionParts[0], kVersionParts[1], kVersionParts[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(WebKitWebContext* context, MainView main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_automation_started),
      new MainView(std::move(main_view)),
      [](gpointer data, GClosure*) { delete static_cast<MainView*>(data); }, GConnectFlags{});
}

}  // namespace tindral
