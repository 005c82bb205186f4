/*
 * Sets up the status-area icon. create draws a 44-pixel note icon with cairo into a PNG in
 * icon_dir, creates an AppIndicator that finds that PNG by icon name in the folder, and attaches a
 * one-item menu. Activating that item reports a left click to handle_tray_event for the panel. The
 * folder and PNG are written before the indicator exists. The destructor turns the indicator
 * passive and destroys the menu.
 */
#include "platform/tray.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cmath>
#include <string>
#include <system_error>

namespace tindral {
namespace {

constexpr const char* kIndicatorId = "com.tindral.desktop.capture";
constexpr const char* kIconName = "tindral-tray";
constexpr int kIconSize = 44;

// Deleters that let unique_ptr release the cairo surface and context on every return, including a
// failed PNG write.
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// The icon: a white note sheet with three lines on a transparent ground.
Status write_icon(const std::filesystem::path& file) {
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize));
  std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
  const double x = 9;
  const double y = 5;
  const double w = 26;
  const double h = 34;
  const double r = 5;
  cairo_new_sub_path(cr.get());
  // Four quarter arcs round the corners of a 26 by 34 rectangle at (9, 5) with radius 5, going
  // clockwise from the top-right. The sheet spans x 9 to 35 and y 5 to 39.
  cairo_arc(cr.get(), x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr.get(), x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr.get(), x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr.get(), x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr.get());
  cairo_set_source_rgba(cr.get(), 1, 1, 1, 1);
  cairo_set_line_width(cr.get(), 3);
  cairo_stroke(cr.get());
  for (int i = 0; i < 3; ++i) {
    // The lines sit at y 15, 22 and 29. The first two run from x 15 to 29, and the third stops at
    // x 23.
    const double line_y = 15 + i * 7;
    cairo_move_to(cr.get(), x + 6, line_y);
    cairo_line_to(cr.get(), x + w - (i == 2 ? 12 : 6), line_y);
  }
  // All three lines join one path and are stroked at once with round caps, still 3 pixels wide.
  cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr.get());
  cairo_surface_flush(surface.get());
  if (cairo_surface_write_to_png(surface.get(), file.c_str()) != CAIRO_STATUS_SUCCESS) {
    return Error{"cannot write the tray icon " + file.string()};
  }
  return ok_status();
}

void on_activate(GtkMenuItem*, gpointer data) {
  handle_tray_event({TrayEventKind::kClick, MouseButton::kLeft, ButtonState::kUp},
                    *static_cast<CapturePanel*>(data));
}

}  // namespace

Result<std::unique_ptr<CaptureTray>> CaptureTray::create(CapturePanel& panel,
                                                         const std::filesystem::path& icon_dir) {
  std::error_code ec;
  std::filesystem::create_directories(icon_dir, ec);
  if (ec) return Error{"cannot create " + icon_dir.string() + ": " + ec.message()};
  if (Status written = write_icon(icon_dir / (std::string(kIconName) + ".png")); !written) {
    return Error{written.error()};
  }

  std::unique_ptr<CaptureTray> tray(new CaptureTray(panel));
  tray->indicator_.reset(app_indicator_new_with_path(
      kIndicatorId, kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir.c_str()));
  if (!tray->indicator_) return Error{"cannot create the tray icon"};
  AppIndicator* indicator = tray->indicator_.get();
  app_indicator_set_title(indicator, std::string(kTrayTooltip).c_str());

  GtkWidget* menu = gtk_menu_new();
  // ref_sink takes over the menu's floating reference, so menu_ owns it and the destructor can
  // destroy it.
  tray->menu_.reset(GTK_WIDGET(g_object_ref_sink(menu)));
  GtkWidget* item = gtk_menu_item_new_with_label("Quick Capture");
  gtk_widget_set_tooltip_text(item, std::string(kTrayTooltip).c_str());
  // &panel_ is the address of the referenced CapturePanel, which must outlive the menu item.
  g_signal_connect(item, "activate", G_CALLBACK(on_activate), &tray->panel_);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_secondary_activate_target(indicator, item);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

CaptureTray::~CaptureTray() {
  if (indicator_) app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
  if (menu_) gtk_widget_destroy(menu_.get());
}

}  // namespace tindral
