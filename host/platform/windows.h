#pragma once

#include <gtk/gtk.h>

#include "core/window_table.h"

namespace tindral {

// Builds a toplevel window for `config` around `content` (the page view). The window is not
// shown yet.
GtkWindow* build_window(GtkApplication* app, const WindowConfig& config, GtkWidget* content);

}  // namespace tindral
