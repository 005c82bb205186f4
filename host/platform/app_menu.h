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
// `app`. Call before the windows are made: they pick the menu bar up when they are built.
std::unique_ptr<AppMenu> install_app_menu(GtkApplication* app, GtkShell& shell);

// The capture panel shows no menu bar; its shortcuts still work.
void hide_capture_menu_bar(const GtkShell& shell);

}  // namespace tindral
