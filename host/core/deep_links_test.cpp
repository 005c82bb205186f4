/*
 * Checks filtering by scheme, that reads don't clear the set, and when a new request replaces it.
 */
#include "core/deep_links.h"

#include <gtest/gtest.h>

namespace tindral {
namespace {

using Links = std::vector<std::string>;

TEST(DeepLinks, EmptyUntilSomethingIsOpened) {
  DeepLinks links;
  EXPECT_FALSE(links.current().has_value());
  EXPECT_TRUE(links.open({}).empty());
  EXPECT_FALSE(links.current().has_value());
}

// The https and tindral-app links are dropped, while order and the uppercase scheme are kept.
TEST(DeepLinks, KeepsFileAndAppLinksAndSurvivesReads) {
  DeepLinks links;
  const Links opened =
      links.open({"file:///home/u/a%20b.md", "https://example.com/", "tindral://auth?ticket=t1",
                  "TINDRAL://x", "tindral-app://app/"});
  const Links expected{"file:///home/u/a%20b.md", "tindral://auth?ticket=t1", "TINDRAL://x"};
  EXPECT_EQ(opened, expected);
  EXPECT_EQ(links.current(), expected);
  EXPECT_EQ(links.current(), expected);  // reading does not clear
}

// The second request replaces the two files; the third keeps nothing, so the set stays and the
// call returns empty.
TEST(DeepLinks, ALaterRequestReplacesTheSetButNothingToOpenKeepsIt) {
  DeepLinks links;
  links.open({"file:///a.md", "file:///b.md"});
  links.open({"tindral://auth?ticket=2"});
  EXPECT_EQ(links.current(), Links{"tindral://auth?ticket=2"});
  EXPECT_TRUE(links.open({"https://example.com/"}).empty());
  EXPECT_EQ(links.current(), Links{"tindral://auth?ticket=2"});
}

}  // namespace
}  // namespace tindral
