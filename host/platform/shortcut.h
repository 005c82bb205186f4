#pragma once

#include <memory>

#include "core/quick_capture.h"

namespace tindral {

// The system-wide capture shortcut (X11 key grab), held for the life of this object.
class CaptureShortcut {
 public:
  // Fails with the reason when the key combination cannot be grabbed.
  static Result<std::unique_ptr<CaptureShortcut>> bind(CapturePanel& panel);
  ~CaptureShortcut();
  CaptureShortcut(const CaptureShortcut&) = delete;
  CaptureShortcut& operator=(const CaptureShortcut&) = delete;

 private:
  explicit CaptureShortcut(CapturePanel& panel) : panel_(panel) {}
  CapturePanel& panel_;
};

}  // namespace tindral
