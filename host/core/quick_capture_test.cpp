/*
 * Tests the capture toggle and its two triggers against FakePanel, an in-memory CapturePanel that
 * logs each operation name in `ops` and keeps `visible` in step: show sets it, hide clears it,
 * center and focus leave it as it was. Each test reads either the logged order or the final
 * `visible` flag, so a trigger counts as a toggle when a fresh, hidden panel ends up visible.
 */
#include "core/quick_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tindral {
namespace {

// Records the operations asked of it; `visible` follows show and hide.
class FakePanel : public CapturePanel {
 public:
  bool present = true;
  bool visible = false;
  // When set, is_visible returns an error; toggle_capture treats that like a hidden panel and
  // shows it.
  bool visibility_fails = false;
  bool show_fails = false;
  std::vector<std::string> ops;

  bool exists() const override { return present; }
  Result<bool> is_visible() const override {
    if (visibility_fails) return Error{"gone"};
    return visible;
  }
  Status hide() override { return record("hide", false); }
  Status center() override { return record("center", visible); }
  // A failing show still logs its name but leaves `visible` false, so the test can see that focus
  // is asked for even after the failure.
  Status show() override {
    if (show_fails) {
      ops.push_back("show");
      return Error{"cannot show"};
    }
    return record("show", true);
  }
  Status focus() override { return record("focus", visible); }

 private:
  // Logs `op` and sets visibility to `now_visible`; center and focus pass the current value, so
  // only show and hide change it.
  Status record(const char* op, bool now_visible) {
    ops.push_back(op);
    visible = now_visible;
    return ok_status();
  }
};

using Ops = std::vector<std::string>;

TEST(ToggleCapture, ShowsCentredAndFocusedThenHides) {
  FakePanel panel;
  toggle_capture(panel);
  EXPECT_EQ(panel.ops, (Ops{"center", "show", "focus"}));
  panel.ops.clear();
  toggle_capture(panel);
  EXPECT_EQ(panel.ops, (Ops{"hide"}));
  panel.ops.clear();
  toggle_capture(panel);  // every show centres again
  EXPECT_EQ(panel.ops, (Ops{"center", "show", "focus"}));
}

// Three separate panels: an unreadable visibility falls through to showing, a failed show does not
// stop focus, and a missing panel gets no calls at all.
TEST(ToggleCapture, FailuresAreIgnoredAndAMissingPanelIsLeftAlone) {
  FakePanel unknown;
  unknown.visibility_fails = true;
  toggle_capture(unknown);
  EXPECT_EQ(unknown.ops, (Ops{"center", "show", "focus"}));

  FakePanel broken;
  broken.show_fails = true;
  toggle_capture(broken);
  EXPECT_EQ(broken.ops, (Ops{"center", "show", "focus"}));

  FakePanel gone;
  gone.present = false;
  toggle_capture(gone);
  EXPECT_TRUE(gone.ops.empty());
}

TEST(HandleShortcut, OnlyAPressOfTheCaptureShortcutToggles) {
  struct Case {
    std::string_view accelerator;
    KeyState state;
    bool toggles;
  };
  // The last two accelerators differ from the capture one, one of them using a subset of its keys,
  // so only an exact string match toggles.
  const Case cases[] = {
      {kCaptureAccelerator, KeyState::kPressed, true},
      {kCaptureAccelerator, KeyState::kReleased, false},
      {"<Ctrl><Alt>n", KeyState::kPressed, false},
      {"<Ctrl>space", KeyState::kPressed, false},
  };
  for (const auto& c : cases) {
    FakePanel panel;
    handle_shortcut(c.accelerator, c.state, panel);
    EXPECT_EQ(panel.visible, c.toggles) << c.accelerator;
  }
}

TEST(HandleTrayEvent, OnlyTheReleaseOfALeftClickToggles) {
  struct Case {
    TrayEvent event;
    bool toggles;
  };
  const Case cases[] = {
      {{TrayEventKind::kClick, MouseButton::kLeft, ButtonState::kUp}, true},
      {{TrayEventKind::kClick, MouseButton::kLeft, ButtonState::kDown}, false},
      {{TrayEventKind::kClick, MouseButton::kRight, ButtonState::kUp}, false},
      {{TrayEventKind::kClick, MouseButton::kMiddle, ButtonState::kUp}, false},
      {{TrayEventKind::kDoubleClick, MouseButton::kLeft, ButtonState::kUp}, false},
      {{TrayEventKind::kEnter}, false},
      {{TrayEventKind::kMove}, false},
      {{TrayEventKind::kLeave}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    FakePanel panel;
    handle_tray_event(cases[i].event, panel);
    EXPECT_EQ(panel.visible, cases[i].toggles) << "case " << i;
  }
  // A panel that is already shown is hidden by the same left-button release, checked through the
  // op log rather than the flag.
  FakePanel shown;
  shown.visible = true;
  handle_tray_event({TrayEventKind::kClick, MouseButton::kLeft, ButtonState::kUp}, shown);
  EXPECT_EQ(shown.ops, (Ops{"hide"}));
}

}  // namespace
}  // namespace tindral
