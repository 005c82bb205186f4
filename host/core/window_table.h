#pragma once

#include <optional>
#include <string_view>

namespace tindral {

struct Size {
  int width;
  int height;
};

// How one window of the application is built.
struct WindowConfig {
  std::string_view label;
  std::string_view title;
  Size size;
  std::optional<Size> min_size;
  bool visible_at_start;
  bool resizable;
  bool decorated;
  bool overlay_title_bar;  // page runs up to the top edge, window buttons float over it
  bool transparent;
  bool always_on_top;
  bool hide_on_close;  // never destroyed: closing only hides it
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .title = "Tindral",
    .size = {1200, 820},
    .min_size = Size{720, 560},
    .visible_at_start = true,
    .resizable = true,
    .decorated = true,
    .overlay_title_bar = true,
    .transparent = false,
    .always_on_top = false,
    .hide_on_close = false,
};

inline constexpr WindowConfig kCaptureWindow{
    .label = "capture",
    .title = "Quick Capture",
    .size = {560, 260},
    .min_size = std::nullopt,
    .visible_at_start = false,
    .resizable = false,
    .decorated = false,
    .overlay_title_bar = false,
    .transparent = true,
    .always_on_top = true,
    .hide_on_close = true,
};

}  // namespace tindral
