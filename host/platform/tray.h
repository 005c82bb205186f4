#pragma once

#include <filesystem>
#include <memory>

#include "core/quick_capture.h"
#include "platform/gobject_ptr.h"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace tindral {

// The status-area icon (StatusNotifierItem). Such icons open a menu when clicked, so the left
// click arrives as the activation of the menu's one item, "Quick Capture", which toggles the
// panel; the middle click (the secondary activation) does the same.
class CaptureTray {
 public:
  // Writes the icon into `icon_dir` and announces the item. A failure ends start-up.
  static Result<std::unique_ptr<CaptureTray>> create(CapturePanel& panel,
                                                     const std::filesystem::path& icon_dir);
  ~CaptureTray();
  CaptureTray(const CaptureTray&) = delete;
  CaptureTray& operator=(const CaptureTray&) = delete;

 private:
  explicit CaptureTray(CapturePanel& panel) : panel_(panel) {}
  CapturePanel& panel_;
  GObjectPtr<AppIndicator> indicator_;
  GObjectPtr<GtkWidget> menu_;
};

}  // namespace tindral
