/*
 * Checks that only exact matches of the two menu identifiers emit, each exactly once, as
 * payload-free broadcasts.
 */
#include "core/app_menu.h"

#include <gtest/gtest.h>

#include "core/fake_shell.h"

namespace tindral {
namespace {

TEST(HandleMenuItem, OwnItemsBecomeEventsToEveryWindow) {
  struct Case {
    std::string_view id;
    const char* event;  // null: nothing is emitted
  };
  // Different case, a trailing space, a foreign identifier and the empty string must all emit
  // nothing.
  const Case cases[] = {
      {"menu.check_for_updates", "tindral://menu-check-for-updates"},
      {"menu.open_notes_folder", "tindral://menu-open-notes-folder"},
      {"MENU.CHECK_FOR_UPDATES", nullptr},  // identifiers compare exactly
      {"menu.check_for_updates ", nullptr},
      {"quit", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    // A fresh shell per case keeps one case's emitted events out of the next.
    FakeShell shell;
    handle_menu_item(c.id, shell);
    if (c.event == nullptr) {
      EXPECT_TRUE(shell.emitted.empty()) << c.id;
      continue;
    }
    ASSERT_EQ(shell.emitted.size(), 1u) << c.id;
    EXPECT_EQ(shell.emitted[0].event, c.event);
    EXPECT_TRUE(shell.emitted[0].payload.is_null());
    // No target means the event goes to every window.
    EXPECT_FALSE(shell.emitted[0].target.has_value());
  }
}

}  // namespace
}  // namespace tindral
