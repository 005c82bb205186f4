#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/gtk_shell.h"

namespace tindral {

// What the menu's actions act on; keep it for as long as the application runs.
struct AppMenu {
  GtkApplication* app;
  GtkShell* shell;
};

// Installs the menu bar (application, Edit and Window menus), its actions and shortcuts on
// `app`. The menu bar shows in "main"; the capture panel has none. Call after the windows
// exist.
std::unique_ptr<AppMenu> install_app_menu(GtkApplication* app, GtkShell& shell);

}  // namespace tindral
