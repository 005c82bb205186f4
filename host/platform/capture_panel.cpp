#include "platform/capture_panel.h"

#include <string>

#include "core/window_table.h"

namespace tindral {
namespace {

Error no_panel() { return Error{"no window: " + std::string(kCaptureWindow.label)}; }

}  // namespace

GtkWindow* GtkCapturePanel::window() const {
  WebKitWebView* view = shell_.view(std::string(kCaptureWindow.label));
  if (view == nullptr) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

Result<bool> GtkCapturePanel::is_visible() const {
  GtkWindow* w = window();
  if (w == nullptr) return no_panel();
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w)));
}

Status GtkCapturePanel::hide() {
  GtkWindow* w = window();
  if (w == nullptr) return no_panel();
  gtk_widget_hide(GTK_WIDGET(w));
  return ok_status();
}

// Moves the panel to the middle of the work area of the monitor under the pointer.
Status GtkCapturePanel::center() {
  GtkWindow* w = window();
  if (w == nullptr) return no_panel();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkMonitor* monitor = nullptr;
  if (GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr) {
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return Error{"no monitor"};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  gint width = 0;
  gint height = 0;
  gtk_window_get_size(w, &width, &height);
  const gint x = area.x + (area.width - width) / 2;
  const gint y = area.y + (area.height - height) / 2;
  gtk_window_move(w, x, y);
  // GTK skips a move to the position it last asked for, though the user may have dragged the
  // panel away since: move the native window as well.
  if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_move(native, x, y);
  return ok_status();
}

Status GtkCapturePanel::show() {
  GtkWindow* w = window();
  if (w == nullptr) return no_panel();
  gtk_widget_show(GTK_WIDGET(w));
  return ok_status();
}

Status GtkCapturePanel::focus() {
  GtkWindow* w = window();
  if (w == nullptr) return no_panel();
  // Called from a hotkey or tray handler: no input event of ours carries a timestamp.
  gtk_window_present_with_time(w, GDK_CURRENT_TIME);
  return ok_status();
}

}  // namespace tindral
