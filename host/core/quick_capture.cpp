#include "core/quick_capture.h"

namespace tindral {

void toggle_capture(CapturePanel& panel) {
  if (!panel.exists()) return;
  if (const Result<bool> visible = panel.is_visible(); visible && visible.value()) {
    (void)panel.hide();
    return;
  }
  // A panel the user dragged away comes back in the middle on every show.
  (void)panel.center();
  (void)panel.show();
  (void)panel.focus();
}

void handle_shortcut(std::string_view accelerator, KeyState state, CapturePanel& panel) {
  if (accelerator == kCaptureAccelerator && state == KeyState::kPressed) toggle_capture(panel);
}

void handle_tray_event(const TrayEvent& event, CapturePanel& panel) {
  if (event.kind == TrayEventKind::kClick && event.button == MouseButton::kLeft &&
      event.state == ButtonState::kUp) {
    toggle_capture(panel);
  }
}

}  // namespace tindral
