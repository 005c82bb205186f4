/*
 * Grabs the capture accelerator system-wide through keybinder, which is only tried on an X11
 * display. Each press is forwarded to handle_shortcut for the panel, and the destructor releases
 * the grab.
 */
#include "platform/shortcut.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <keybinder.h>

#include <string>

namespace tindral {
namespace {

const std::string kAccelerator(kCaptureAccelerator);

// keybinder calls back for presses only; releases never reach us.
void on_hotkey(const char* keystring, void* data) {
  handle_shortcut(keystring, KeyState::kPressed, *static_cast<CapturePanel*>(data));
}

}  // namespace

Result<std::unique_ptr<CaptureShortcut>> CaptureShortcut::bind(CapturePanel& panel) {
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    return Error{"global shortcuts need an X11 display"};
  }
  keybinder_init();
  std::unique_ptr<CaptureShortcut> shortcut(new CaptureShortcut(panel));
  // Because panel_ is a reference, &panel_ is the CapturePanel's own address. That address stays
  // valid for callbacks as long as the panel lives.
  if (!keybinder_bind(kAccelerator.c_str(), on_hotkey, &shortcut->panel_)) {
    return Error{kAccelerator + " is taken by another application"};
  }
  return shortcut;
}

CaptureShortcut::~CaptureShortcut() { keybinder_unbind(kAccelerator.c_str(), on_hotkey); }

}  // namespace tindral
