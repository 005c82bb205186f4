#pragma once

#include <string_view>

#include "core/result.h"

namespace tindral {

// The capture shortcut, as the global hotkey service names it and as users read it.
inline constexpr std::string_view kCaptureAccelerator = "<Ctrl><Shift>space";
inline constexpr std::string_view kCaptureShortcutText = "Ctrl+Shift+Space";
inline constexpr std::string_view kTrayTooltip = "Tindral — Quick Capture (Ctrl+Shift+Space)";
inline constexpr std::string_view kShortcutFailure =
    "Could not register quick-capture global shortcut: ";

// The capture panel as the toggle sees it. Each operation may fail; the toggle ignores that.
class CapturePanel {
 public:
  virtual ~CapturePanel() = default;
  virtual bool exists() const = 0;
  virtual Result<bool> is_visible() const = 0;
  virtual Status hide() = 0;
  virtual Status center() = 0;
  virtual Status show() = 0;
  virtual Status focus() = 0;
};

// Hides the panel when it is visible; otherwise centres, shows and focuses it, in that order.
void toggle_capture(CapturePanel& panel);

enum class KeyState { kPressed, kReleased };

// A global shortcut fired: only a press of the capture shortcut toggles the panel.
void handle_shortcut(std::string_view accelerator, KeyState state, CapturePanel& panel);

enum class TrayEventKind { kClick, kDoubleClick, kEnter, kMove, kLeave };
enum class MouseButton { kNone, kLeft, kMiddle, kRight };
enum class ButtonState { kNone, kDown, kUp };

struct TrayEvent {
  TrayEventKind kind;
  MouseButton button = MouseButton::kNone;
  ButtonState state = ButtonState::kNone;
};

// An event on the tray icon: only the release that ends a left click toggles the panel.
void handle_tray_event(const TrayEvent& event, CapturePanel& panel);

}  // namespace tindral
