#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace tindral {

// A message box that stays up without blocking anyone.
void show_message_box(GtkWindow* parent, const std::string& title, const std::string& message);

// A yes/no question; `answer` receives true for yes (false when dismissed).
void ask_yes_no(GtkWindow* parent, const std::string& title, const std::string& message,
                std::function<void(bool)> answer);

// Shows the page's alert and confirm with the native dialogs above.
void use_native_page_dialogs(WebKitWebView* view);

}  // namespace tindral
