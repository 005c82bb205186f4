/*
 * Builds the application's menu bar and the actions behind it. install_app_menu registers every
 * action on the GtkApplication with one AppMenu as user data, binds only Quit and Close Window as
 * application shortcuts, and sets a bar made of sectioned submenus. Edit items send WebKit editing
 * commands to whichever of the main or capture pages has the focus, own items pass their id to
 * handle_menu_item, and window items act on the active window. The returned AppMenu must outlive
 * the actions, since each callback reads it; hide_capture_menu_bar turns the bar off on the
 * capture panel's window.
 */
#include "platform/app_menu.h"

#include <array>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/app_menu.h"
#include "core/window_table.h"
#include "platform/gobject_ptr.h"

namespace tindral {
namespace {

constexpr const char* kCopyright = "© 2026 Tindral";
constexpr const char* kWebsite = "https://tindral.app";
constexpr const char* kWebsiteLabel = "tindral.app";

// The page view of the window that has the focus, if it is one of ours.
WebKitWebView* focused_view(const AppMenu& ctx) {
  // A view counts only when its toplevel is the active window itself; otherwise the result is
  // nullptr.
  GtkWindow* active = gtk_application_get_active_window(ctx.app);
  // The main window is checked before the capture window.
  for (const auto label : {kMainWindow.label, kCaptureWindow.label}) {
    WebKitWebView* view = ctx.shell->view(std::string(label));
    if (view != nullptr && gtk_widget_get_toplevel(GTK_WIDGET(view)) == GTK_WIDGET(active)) {
      return view;
    }
  }
  return nullptr;
}

// Edit items act on the focused page's selection, as its own shortcuts do.
struct EditAction {
  const char* action;
  const char* command;
};
// Each name here is registered as an "app.<name>" action and looked up again in on_edit, so an
// added edit item needs an entry here and a menu item.
constexpr std::array<EditAction, 6> kEditActions{{
    {"undo", WEBKIT_EDITING_COMMAND_UNDO},
    {"redo", WEBKIT_EDITING_COMMAND_REDO},
    {"cut", WEBKIT_EDITING_COMMAND_CUT},
    {"copy", WEBKIT_EDITING_COMMAND_COPY},
    {"paste", WEBKIT_EDITING_COMMAND_PASTE},
    {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
}};

void on_edit(GSimpleAction* action, GVariant*, gpointer data) {
  const char* name = g_action_get_name(G_ACTION(action));
  WebKitWebView* view = focused_view(*static_cast<AppMenu*>(data));
  if (view == nullptr) return;
  for (const auto& edit : kEditActions) {
    // The action's own name picks the editing command; with no focused view, nothing is done.
    if (std::string_view(edit.action) == name) {
      webkit_web_view_execute_editing_command(view, edit.command);
    }
  }
}

void on_own_item(GSimpleAction*, GVariant* parameter, gpointer data) {
  // The string parameter is the item's id, set as the menu item's target in add_own_item.
  handle_menu_item(g_variant_get_string(parameter, nullptr), *static_cast<AppMenu*>(data)->shell);
}

void on_about(GSimpleAction*, GVariant*, gpointer data) {
  // With no active window, the dialog opens without a parent.
  GtkWindow* parent = gtk_application_get_active_window(static_cast<AppMenu*>(data)->app);
  gtk_show_about_dialog(parent, "program-name", std::string(kProductName).c_str(), "version",
                        std::string(kVersion).c_str(), "copyright", kCopyright, "website", kWebsite,
                        "website-label", kWebsiteLabel, "logo-icon-name", "accessories-text-editor",
                        nullptr);
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) {
  // Quitting goes through the shell, so the pages finish their pending work as on the other ways
  // of stopping.
  static_cast<AppMenu*>(data)->shell->exit(0);
}

void on_window(GSimpleAction* action, GVariant*, gpointer data) {
  GtkWindow* active = gtk_application_get_active_window(static_cast<AppMenu*>(data)->app);
  if (active == nullptr) return;
  const std::string_view name = g_action_get_name(G_ACTION(action));
  // One handler serves three actions, chosen by the action's name; any other name does nothing.
  if (name == "minimize") {
    gtk_window_iconify(active);
  } else if (name == "maximize") {
    // Maximize toggles: a window that is already maximized is restored.
    if (gtk_window_is_maximized(active)) {
      gtk_window_unmaximize(active);
    } else {
      gtk_window_maximize(active);
    }
  } else if (name == "close-window") {
    gtk_window_close(active);
  }
}

void add_item(GMenu* section, const char* label, const char* action, const char* accel) {
  GObjectPtr<GMenuItem> item(g_menu_item_new(label, action));
  // The accel attribute shows the key next to the item; which keys are actually bound is set by
  // gtk_application_set_accels_for_action in install_app_menu.
  if (accel != nullptr) g_menu_item_set_attribute(item.get(), "accel", "s", accel);
  g_menu_append_item(section, item.get());
}

void add_own_item(GMenu* section, std::string_view label, std::string_view id) {
  GObjectPtr<GMenuItem> item(g_menu_item_new(std::string(label).c_str(), nullptr));
  // All own items share the "app.menu-item" action; the target string tells them apart.
  g_menu_item_set_action_and_target(item.get(), "app.menu-item", "s", std::string(id).c_str());
  g_menu_append_item(section, item.get());
}

// A submenu made of sections (separators fall between them).
GObjectPtr<GMenu> sections_menu(std::initializer_list<GMenu*> sections) {
  GObjectPtr<GMenu> menu(g_menu_new());
  for (GMenu* section : sections) {
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section));
    // The menu holds its own reference to each section, so the creator's reference is dropped
    // here; callers pass fresh sections and must not use them afterwards.
    g_object_unref(section);
  }
  return menu;
}

GObjectPtr<GMenu> build_menu_bar() {
  GMenu* about = g_menu_new();
  add_item(about, "About Tindral", "app.about", nullptr);
  add_own_item(about, kMenuCheckForUpdatesLabel, kMenuCheckForUpdates);
  GMenu* folder = g_menu_new();
  add_own_item(folder, kMenuOpenNotesFolderLabel, kMenuOpenNotesFolder);
  GMenu* quit = g_menu_new();
  add_item(quit, "Quit", "app.quit", "<Primary>q");
  // Three separated groups: About and the update check, the notes folder, and Quit.
  auto app_menu = sections_menu({about, folder, quit});

  GMenu* history = g_menu_new();
  add_item(history, "Undo", "app.undo", "<Primary>z");
  add_item(history, "Redo", "app.redo", "<Primary><Shift>z");
  GMenu* clipboard = g_menu_new();
  add_item(clipboard, "Cut", "app.cut", "<Primary>x");
  add_item(clipboard, "Copy", "app.copy", "<Primary>c");
  add_item(clipboard, "Paste", "app.paste", "<Primary>v");
  add_item(clipboard, "Select All", "app.select-all", "<Primary>a");
  auto edit_menu = sections_menu({history, clipboard});

  GMenu* size = g_menu_new();
  add_item(size, "Minimize", "app.minimize", nullptr);
  add_item(size, "Maximize", "app.maximize", nullptr);
  GMenu* close = g_menu_new();
  add_item(close, "Close Window", "app.close-window", "<Primary>w");
  auto window_menu = sections_menu({size, close});

  GObjectPtr<GMenu> bar(g_menu_new());
  // The first submenu is labeled with the product name.
  g_menu_append_submenu(bar.get(), std::string(kProductName).c_str(), G_MENU_MODEL(app_menu.get()));
  g_menu_append_submenu(bar.get(), "Edit", G_MENU_MODEL(edit_menu.get()));
  g_menu_append_submenu(bar.get(), "Window", G_MENU_MODEL(window_menu.get()));
  return bar;
}

}  // namespace

std::unique_ptr<AppMenu> install_app_menu(GtkApplication* app, GtkShell& shell) {
  // Kept on the heap so its address stays fixed while it serves as the user data of every action.
  auto menu = std::make_unique<AppMenu>(AppMenu{app, &shell});

  // Only "menu-item" takes a parameter, a string; the others take none.
  std::vector<GActionEntry> entries{
      {"about", on_about, nullptr, nullptr, nullptr, {}},
      {"menu-item", on_own_item, "s", nullptr, nullptr, {}},
      {"quit", on_quit, nullptr, nullptr, nullptr, {}},
      {"minimize", on_window, nullptr, nullptr, nullptr, {}},
      {"maximize", on_window, nullptr, nullptr, nullptr, {}},
      {"close-window", on_window, nullptr, nullptr, nullptr, {}},
  };
  for (const auto& edit : kEditActions) {
    entries.push_back({edit.action, on_edit, nullptr, nullptr, nullptr, {}});
  }
  g_action_map_add_action_entries(G_ACTION_MAP(app), entries.data(),
                                  static_cast<gint>(entries.size()), menu.get());

  // Only these shortcuts are the application's own; the editing keys stay with the page, which
  // handles them natively (and an editor keeps its own undo history).
  const char* quit_accels[] = {"<Primary>q", nullptr};
  const char* close_accels[] = {"<Primary>w", nullptr};
  gtk_application_set_accels_for_action(app, "app.quit", quit_accels);
  gtk_application_set_accels_for_action(app, "app.close-window", close_accels);

  // The application keeps its own reference to the model, so the bar outlives the temporary
  // returned by build_menu_bar.
  gtk_application_set_menubar(app, G_MENU_MODEL(build_menu_bar().get()));
  return menu;
}

void hide_capture_menu_bar(const GtkShell& shell) {
  // Without a capture view there is no bar to hide.
  if (WebKitWebView* panel = shell.view(std::string(kCaptureWindow.label))) {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(panel));
    // Only an application window shows the bar; any other kind of toplevel is left as it is.
    if (GTK_IS_APPLICATION_WINDOW(window)) {
      gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
    }
  }
}

}  // namespace tindral
