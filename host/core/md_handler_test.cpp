#include "core/md_handler.h"

#include <gtest/gtest.h>

namespace tindral {
namespace {

TEST(IsOwnDesktopId, ComparesIgnoringAsciiCaseOnly) {
  EXPECT_TRUE(is_own_desktop_id("com.tindral.desktop.desktop"));
  EXPECT_TRUE(is_own_desktop_id("COM.Tindral.Desktop.DESKTOP"));
  EXPECT_FALSE(is_own_desktop_id(""));
  EXPECT_FALSE(is_own_desktop_id("com.tindral.desktop"));
  EXPECT_FALSE(is_own_desktop_id("com.tindral.desktop.desktop2"));
  EXPECT_FALSE(is_own_desktop_id("org.gnome.TextEditor.desktop"));
  // Only A-Z fold: a dotless capital I is not an "i".
  EXPECT_FALSE(is_own_desktop_id("com.t\xc4\xb0ndral.desktop.desktop"));
}

}  // namespace
}  // namespace tindral
