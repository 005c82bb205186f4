/*
 * Checks PathScope against a temporary tree with links that escape, dangle, stay inside, point
 * relatively outward and loop. Each accepted path is compared with its expected resolution, and
 * each refusal with the exact message.
 */
#include "core/path_scope.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/temp_dir.h"

namespace tindral {
namespace {
namespace fs = std::filesystem;

// root/home is the home folder; root/outside is beside it.
class PathScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home() / "notes");
    fs::create_directories(outside());
    std::ofstream(home() / "notes" / "a.md") << "a";
    // escape and relative-escape lead outside home, and dangling points outside at a file not made
    // yet. inner stays in home; loop-a and loop-b point at each other.
    fs::create_symlink(outside(), home() / "escape");               // folder outside
    fs::create_symlink(outside() / "new.md", home() / "dangling");  // not there yet
    fs::create_symlink(home() / "notes", home() / "inner");         // stays inside
    fs::create_symlink("../outside", home() / "relative-escape");   // relative target
    fs::create_symlink(home() / "loop-b", home() / "loop-a");
    fs::create_symlink(home() / "loop-a", home() / "loop-b");
  }
  fs::path home() const { return root_.path() / "home"; }
  fs::path outside() const { return root_.path() / "outside"; }

  TempDir root_;
};

TEST_F(PathScopeTest, AllowsOnlyWhatResolvesInsideHome) {
  const PathScope scope({home()});
  struct Case {
    std::string path;
    std::optional<fs::path> resolved;  // nullopt: refused
  };
  // Missing folders below home are allowed and kept as written. Home itself, with or without a
  // trailing slash, is refused, since only paths strictly inside count. dangling is refused
  // because its target is resolved, and loop-a runs past the link limit. home-sibling shows that
  // prefixes are compared by component.
  const std::vector<Case> cases = {
      {(home() / "notes/a.md").string(), home() / "notes/a.md"},
      {(home() / "notes/new/deeper/b.md").string(), home() / "notes/new/deeper/b.md"},
      {(home() / "notes/../notes/./a.md").string(), home() / "notes/a.md"},
      {(home() / "inner/a.md").string(), home() / "notes/a.md"},
      {(home() / "missing/../notes").string(), home() / "notes"},
      {home().string() + "/", std::nullopt},  // home itself
      {home().string(), std::nullopt},
      {(home() / "..").string(), std::nullopt},
      {(home() / "notes/../../outside/x.md").string(), std::nullopt},
      {(home() / "missing/../../outside").string(), std::nullopt},
      {(home() / "escape/x.md").string(), std::nullopt},
      {(home() / "escape/new/x.md").string(), std::nullopt},
      {(home() / "dangling").string(), std::nullopt},
      {(home() / "relative-escape/x").string(), std::nullopt},
      {(home() / "missing/../escape/x").string(), std::nullopt},
      {(home() / "loop-a/x").string(), std::nullopt},
      {(root_.path() / "home-sibling/x").string(), std::nullopt},  // shares the name prefix
      {"/etc/passwd", std::nullopt},
      {"notes/a.md", std::nullopt},  // relative
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = scope.check(c.path);
    if (c.resolved) {
      ASSERT_TRUE(result.ok()) << c.path << ": " << result.error();
      EXPECT_EQ(result.value(), *c.resolved) << c.path;
    } else {
      // On an unexpected success, the resolved path is printed.
      ASSERT_FALSE(result.ok()) << c.path << " -> " << result.value();
      EXPECT_EQ(result.error(), "path not allowed: " + c.path);
    }
  }
}

// The root is resolved in the constructor, so paths through the real home and through the link
// both match.
TEST_F(PathScopeTest, HomeReachedThroughALinkIsResolvedFirst) {
  fs::create_symlink(home(), root_.path() / "home-link");
  const PathScope scope({root_.path() / "home-link"});
  EXPECT_TRUE(scope.check((home() / "notes/a.md").string()).ok());
  EXPECT_TRUE(scope.check((root_.path() / "home-link/notes/a.md").string()).ok());
  EXPECT_FALSE(scope.check((outside() / "x").string()).ok());
}

TEST_F(PathScopeTest, ASecondRootIsAllowedToo) {
  fs::create_directories(root_.path() / "data");
  const PathScope scope({home(), root_.path() / "data"});
  EXPECT_TRUE(scope.check((root_.path() / "data/notes/a.md").string()).ok());
  EXPECT_TRUE(scope.check((home() / "notes/a.md").string()).ok());
  // Like home, the second root itself is refused.
  EXPECT_FALSE(scope.check((root_.path() / "data").string()).ok());
  EXPECT_FALSE(scope.check((outside() / "a.md").string()).ok());
}

TEST_F(PathScopeTest, EntryCheckKeepsALinkInTheLastPlace) {
  const PathScope scope({home()});
  // The link itself lives in home even though its target does not.
  const auto link = scope.check_entry((home() / "escape").string());
  ASSERT_TRUE(link.ok());
  // check_entry names the link itself, not its target outside home.
  EXPECT_EQ(link.value(), home() / "escape");
  // A link earlier in the path is still followed.
  EXPECT_FALSE(scope.check_entry((home() / "escape/x.md").string()).ok());
  // '..' as the last name falls back to check, which resolves to home itself and refuses it.
  EXPECT_FALSE(scope.check_entry((home() / "notes/..").string()).ok());
  // Home's parent resolves fine, but home itself is not strictly inside the root.
  EXPECT_FALSE(scope.check_entry(home().string()).ok());
}

}  // namespace
}  // namespace tindral
