/*
 * Builds application windows from a WindowConfig. build_window applies size, minimum size,
 * centring, resizing, decoration and keep-above, and an RGBA visual when asked. When the config
 * sets overlay_title_bar, it wraps the page in an overlay that carries its own minimize, maximize
 * and close buttons. Only the child is shown here, so the caller decides when the window appears.
 */
#include "platform/windows.h"

#include <string>

namespace tindral {
namespace {

GtkWidget* title_button(const char* icon, const char* style, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  GtkStyleContext* context = gtk_widget_get_style_context(button);
  // The titlebutton class plus minimize, maximize or close lets the theme style these like normal
  // window buttons.
  gtk_style_context_add_class(context, "titlebutton");
  gtk_style_context_add_class(context, style);
  gtk_widget_set_tooltip_text(button, tooltip);
  // Buttons cannot take focus, so clicking one leaves keyboard focus in the page.
  gtk_widget_set_can_focus(button, FALSE);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  return button;
}

void toggle_maximized(GtkButton* button, gpointer) {
  // The toplevel of the clicked button is the window it floats in, so this handler needs no data.
  GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(button)));
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

// The page fills the whole window; the window buttons float over its top-right corner.
GtkWidget* overlay_title_bar(GtkWindow* window, GtkWidget* content) {
  // An empty title bar widget turns on client-side decorations without a visible bar:
  // borders, shadow and resizing stay, the page reaches the top edge.
  gtk_window_set_titlebar(window, gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_widget_set_valign(buttons, GTK_ALIGN_START);
  gtk_widget_set_margin_top(buttons, 4);
  gtk_widget_set_margin_end(buttons, 8);
  GtkWidget* minimize = title_button("window-minimize-symbolic", "minimize", "Minimize");
  GtkWidget* maximize = title_button("window-maximize-symbolic", "maximize", "Maximize");
  GtkWidget* close = title_button("window-close-symbolic", "close", "Close");
  // Swapped connects call gtk_window_iconify and gtk_window_close with the window as their
  // argument instead of the button.
  g_signal_connect_swapped(minimize, "clicked", G_CALLBACK(gtk_window_iconify), window);
  g_signal_connect(maximize, "clicked", G_CALLBACK(toggle_maximized), nullptr);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_window_close), window);
  gtk_container_add(GTK_CONTAINER(buttons), minimize);
  gtk_container_add(GTK_CONTAINER(buttons), maximize);
  gtk_container_add(GTK_CONTAINER(buttons), close);

  GtkWidget* overlay = gtk_overlay_new();
  // The content is the overlay's main child and sets its size. The buttons sit above it at the
  // top-right, 4 pixels down and 8 pixels in.
  gtk_container_add(GTK_CONTAINER(overlay), content);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), buttons);
  return overlay;
}

// Lets the page's transparent areas show what is behind the window where a compositor runs.
void make_transparent(GtkWindow* window) {
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
  // The visual is only switched when an RGBA visual exists and a compositor is running. Otherwise
  // the window keeps its default visual.
  if (visual != nullptr && gdk_screen_is_composited(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
}

}  // namespace

GtkWindow* build_window(GtkApplication* app, const WindowConfig& config, GtkWidget* content) {
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_default_size(window, config.size.width, config.size.height);
  if (config.min_size) {
    GdkGeometry hints{};
    hints.min_width = config.min_size->width;
    hints.min_height = config.min_size->height;
    // A null geometry widget applies the minimum size to the window itself.
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorated);
  gtk_window_set_keep_above(window, config.always_on_top);
  if (config.transparent) make_transparent(window);

  GtkWidget* child = config.overlay_title_bar ? overlay_title_bar(window, content) : content;
  gtk_container_add(GTK_CONTAINER(window), child);
  gtk_widget_show_all(child);
  return window;
}

}  // namespace tindral
