#pragma once

#include "core/quick_capture.h"
#include "platform/gtk_shell.h"

namespace tindral {

// The "capture" window of the shell, as the toggle drives it.
class GtkCapturePanel : public CapturePanel {
 public:
  explicit GtkCapturePanel(const GtkShell& shell) : shell_(shell) {}

  bool exists() const override { return window() != nullptr; }
  Result<bool> is_visible() const override;
  Status hide() override;
  Status center() override;
  Status show() override;
  Status focus() override;

 private:
  GtkWindow* window() const;
  const GtkShell& shell_;
};

}  // namespace tindral
