/*
 * Builds a tree with real files and two links, then checks that open_no_follow refuses every path
 * through a link and that make_folders_no_follow never creates anything through one.
 */
#include "core/no_follow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/temp_dir.h"

namespace tindral {
namespace {
namespace fs = std::filesystem;

// root/home/notes/a.md is real; root/home/link-dir and root/home/notes/link.md are links.
class NoFollowTest : public ::testing::Test {
 protected:
  NoFollowTest() {
    fs::create_directories(home() / "notes");
    fs::create_directories(root_.path() / "outside");
    std::ofstream(home() / "notes/a.md") << "inside";
    std::ofstream(root_.path() / "outside/a.md") << "outside";
    fs::create_symlink(root_.path() / "outside", home() / "link-dir");
    fs::create_symlink(root_.path() / "outside/a.md", home() / "notes/link.md");
  }
  fs::path home() const { return root_.path() / "home"; }

  TempDir root_;
};

TEST_F(NoFollowTest, OpensOnlyPathsWithoutLinks) {
  const struct {
    fs::path path;
    int flags;
    int error;  // 0: opens
  } cases[] = {
      {home() / "notes/a.md", O_RDONLY, 0},
      {home() / "notes", O_RDONLY | O_DIRECTORY, 0},
      {home() / "notes/link.md", O_RDONLY, ELOOP},
      {home() / "link-dir/a.md", O_RDONLY, ENOTDIR},
      {home() / "link-dir", O_RDONLY | O_DIRECTORY, ENOTDIR},
      {home() / "notes/missing.md", O_RDONLY, ENOENT},
      {home() / "notes/../notes/a.md", O_RDONLY, EINVAL},
      {"notes/a.md", O_RDONLY, EINVAL},
  };
  // A link as the last name fails with ELOOP. A link in a folder's place, or one opened with
  // O_DIRECTORY, fails with ENOTDIR. A '..' or relative path fails with EINVAL before anything is
  // opened.
  for (const auto& c : cases) {
    const Fd fd = open_no_follow(c.path, c.flags);
    EXPECT_EQ(fd.ok(), c.error == 0) << c.path;
    EXPECT_EQ(fd.error(), c.error) << c.path;
  }
  // With O_PATH a link in the last place is the link itself, never its target.
  const Fd link = open_no_follow(home() / "notes/link.md", O_PATH);
  ASSERT_TRUE(link.ok());
  struct stat st {};
  // fstat on an O_PATH descriptor reports the link's own mode.
  ASSERT_EQ(::fstat(link.get(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(NoFollowTest, MakesMissingFoldersButNeverThroughALink) {
  const Fd made = make_folders_no_follow(home() / "notes/new/deeper");
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(fs::is_directory(home() / "notes/new/deeper"));
  // The second call finds every folder already there and only opens them.
  EXPECT_TRUE(make_folders_no_follow(home() / "notes/new/deeper").ok());  // already there

  const Fd through_link = make_folders_no_follow(home() / "link-dir/new");
  EXPECT_FALSE(through_link.ok());
  // Nothing may appear in the folder the link points to.
  EXPECT_FALSE(fs::exists(root_.path() / "outside/new"));
  // A regular file where a folder is expected fails with ENOTDIR.
  EXPECT_EQ(make_folders_no_follow(home() / "notes/a.md/sub").error(), ENOTDIR);
}

}  // namespace
}  // namespace tindral
