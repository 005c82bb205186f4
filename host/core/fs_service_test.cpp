/*
 * Exercises the fs.* commands through a dispatcher whose scope is a single home folder inside a
 * temporary root. A sibling "outside" folder must stay out of reach in every test. The tests cover
 * an ordinary round trip, the atomic write's mode and temporary file, link removal, stat fields,
 * refusal of paths outside home, link times, and a race in which a second thread keeps swapping
 * names in home with links to outside. Results are judged both by the answers and by the files
 * left on disk, read through std::filesystem.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "core/fake_shell.h"
#include "core/services.h"
#include "core/temp_dir.h"

namespace tindral {
namespace {
namespace fs = std::filesystem;

class FsServiceTest : public ::testing::Test {
 protected:
  // root_ is declared first, so it is constructed before scope_ and the body use its path. The
  // scope covers home only.
  FsServiceTest() : scope_({home()}) {
    fs::create_directories(home());
    fs::create_directories(root_.path() / "outside");
    register_fs_service(dispatcher_, scope_);
  }
  fs::path home() const { return root_.path() / "home"; }
  std::string in_home(const std::string& relative) const { return (home() / relative).string(); }
  Result<Json> run(const std::string& cmd, Json args) {
    // Dispatches as the "main" window through call's default label.
    return call(dispatcher_, {{"cmd", cmd}, {"args", std::move(args)}});
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  TempDir root_;
  PathScope scope_;
  Dispatcher dispatcher_;
};

TEST_F(FsServiceTest, WritesReadsListsAndRemovesInsideHome) {
  ASSERT_TRUE(run("fs.mkdir", {{"path", in_home("notes/sub")}}).ok());
  ASSERT_TRUE(run("fs.mkdir", {{"path", in_home("notes/sub")}}).ok());  // existing is fine
  ASSERT_TRUE(
      run("fs.write_text_file", {{"path", in_home("notes/a.md")}, {"contents", "héllo\n"}}).ok());
  EXPECT_EQ(run("fs.read_text_file", {{"path", in_home("notes/a.md")}}).value(), "héllo\n");
  EXPECT_EQ(run("fs.exists", {{"path", in_home("notes/a.md")}}).value(), true);
  EXPECT_EQ(run("fs.exists", {{"path", in_home("notes/b.md")}}).value(), false);
  EXPECT_EQ(run("fs.read_text_file", {{"path", in_home("notes/b.md")}}).error(),
            "cannot read " + in_home("notes/b.md") + ": No such file or directory");
  EXPECT_EQ(run("fs.read_text_file", {{"path", in_home("notes/sub")}}).error(),
            "cannot read " + in_home("notes/sub") + ": Is a directory");

  // An absolute link to a file inside home, used to check the isSymlink flag and the link's time.
  fs::create_symlink(home() / "notes/a.md", home() / "notes/link.md");
  const Json expected = Json::array({
      {{"name", "a.md"}, {"isFile", true}, {"isDirectory", false}, {"isSymlink", false}},
      {{"name", "link.md"}, {"isFile", false}, {"isDirectory", false}, {"isSymlink", true}},
      {{"name", "sub"}, {"isFile", false}, {"isDirectory", true}, {"isSymlink", false}},
  });
  // The listing is sorted by name. The link reports isFile false because its kind is read without
  // following.
  EXPECT_EQ(run("fs.read_dir", {{"path", in_home("notes")}}).value(), expected);
  // Asked for, every entry's time is the one fs.stat reports (the link's is its target's).
  Json listed = run("fs.read_dir", {{"path", in_home("notes")}, {"times", true}}).value();
  for (Json& entry : listed) {
    // Each entry's time is compared with fs.stat's, then erased so the rest can match the listing
    // without times.
    const Json st =
        run("fs.stat", {{"path", in_home("notes/" + entry["name"].get<std::string>())}}).value();
    EXPECT_EQ(entry["mtime"], st["mtime"]) << entry["name"];
    entry.erase("mtime");
  }
  EXPECT_EQ(listed, expected);

  // Without "recursive", a folder that still has entries is refused.
  EXPECT_FALSE(run("fs.remove", {{"path", in_home("notes")}}).ok());  // not empty
  ASSERT_TRUE(run("fs.remove", {{"path", in_home("notes")}, {"recursive", true}}).ok());
  EXPECT_FALSE(fs::exists(home() / "notes"));
  const auto again = run("fs.remove", {{"path", in_home("notes")}});
  ASSERT_FALSE(again.ok());
  // Only the system's text is matched, because the message also carries the operation and the
  // path.
  EXPECT_NE(again.error().find("No such file or directory"), std::string::npos);
}

TEST_F(FsServiceTest, WriteReplacesWholeFileKeepsModeAndLeavesNoTemporaryFile) {
  const fs::path target = home() / "index.json";
  // The old contents are longer than the new ones, so any leftover tail would show in the check of
  // exactly "new".
  std::ofstream(target) << "old contents that are longer";
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(run("fs.write_text_file", {{"path", target.string()}, {"contents", "new"}}).ok());
  EXPECT_EQ(slurp(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Exactly one entry in home means no ".index.json.xxxxxx" temporary file remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(home()), fs::directory_iterator()), 1);

  const auto no_folder =
      run("fs.write_text_file", {{"path", in_home("none/x.md")}, {"contents", ""}});
  EXPECT_FALSE(no_folder.ok());
  // A write into a missing folder fails without leaving anything behind in home.
  EXPECT_EQ(std::distance(fs::directory_iterator(home()), fs::directory_iterator()), 1);
}

TEST_F(FsServiceTest, RemovingALinkRemovesTheLinkNotItsTarget) {
  const fs::path outside = root_.path() / "outside";
  std::ofstream(outside / "keep.md") << "keep";
  fs::create_symlink(outside, home() / "link");
  // A recursive removal of a link to a folder removes only the link. symlink_status is used
  // because exists() on a link would follow it.
  ASSERT_TRUE(run("fs.remove", {{"path", in_home("link")}, {"recursive", true}}).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(home() / "link")));
  EXPECT_EQ(slurp(outside / "keep.md"), "keep");
}

TEST_F(FsServiceTest, StatReportsKindSizeAndTimesInMilliseconds) {
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  ASSERT_TRUE(run("fs.write_text_file", {{"path", in_home("a.md")}, {"contents", "12345"}}).ok());
  const Json st = run("fs.stat", {{"path", in_home("a.md")}}).value();
  EXPECT_EQ(st["isFile"], true);
  EXPECT_EQ(st["isDirectory"], false);
  EXPECT_EQ(st["size"], 5);
  // The one-second margin allows the stored time to trail the clock reading taken before the
  // write.
  EXPECT_GE(st["mtime"].get<std::int64_t>(), before - 1000);
  EXPECT_TRUE(st["birthtime"].is_null() || st["birthtime"].get<std::int64_t>() >= before - 1000);
  // Home itself, named through ".", is refused even though paths below it are allowed.
  EXPECT_EQ(run("fs.stat", {{"path", in_home(".")}}).error(), "path not allowed: " + in_home("."));
}

TEST_F(FsServiceTest, EveryOperationRefusesPathsOutsideHome) {
  const fs::path outside = root_.path() / "outside";
  // A link inside home to the outside folder, so "escape/x.md" looks as if it were inside home.
  fs::create_symlink(outside, home() / "escape");
  const std::vector<std::string> paths = {(outside / "x.md").string(), in_home("../outside/x.md"),
                                          in_home("escape/x.md"), "relative/x.md"};
  for (const char* cmd : {"fs.exists", "fs.mkdir", "fs.read_dir", "fs.read_text_file",
                          "fs.write_text_file", "fs.remove", "fs.stat"}) {
    for (const auto& path : paths) {
      // "contents" and "recursive" are sent with every command, so each has all its arguments and
      // can fail only on the path check.
      const auto answer = run(cmd, {{"path", path}, {"contents", "x"}, {"recursive", true}});
      ASSERT_FALSE(answer.ok()) << cmd << " " << path;
      EXPECT_EQ(answer.error(), "path not allowed: " + path);
    }
  }
  // No command created anything outside, even though none of them succeeded.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 0);
  EXPECT_EQ(run("fs.exists", Json::object()).error(), "missing argument: path");
}

TEST_F(FsServiceTest, ALinkToAFileOutsideHomeHasNoTime) {
  const fs::path outside = root_.path() / "outside";
  std::ofstream(outside / "secret.md") << "secret";
  fs::create_directories(home() / "notes");
  fs::create_symlink(outside / "secret.md", home() / "notes/link.md");
  const Json listed = run("fs.read_dir", {{"path", in_home("notes")}, {"times", true}}).value();
  ASSERT_EQ(listed.size(), 1u);
  // The link's target lies outside scope, so its time is null rather than the secret file's.
  EXPECT_TRUE(listed[0]["mtime"].is_null());
}

// Every file below `folder` with its contents (links as "-> target").
std::map<std::string, std::string> tree_of(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  // The iterator does not descend through links by default, so a link is recorded as its target
  // text and not walked into.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path());
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      tree[name] = "folder";
    }
  }
  return tree;
}

// While another thread keeps swapping a folder and a file in home for links to places outside
// it, no operation reads, lists, writes, creates or removes anything outside.
TEST_F(FsServiceTest, ALinkSwappedInAfterTheCheckLeadsNowhereOutsideHome) {
  const fs::path outside = root_.path() / "outside";
  fs::create_directories(outside / "box");
  std::ofstream(outside / "box/f.md") << "SECRET, not for the page";
  std::ofstream(outside / "box/victim.md") << "keep";
  std::ofstream(outside / "secret.md") << "SECRET file";
  fs::create_directories(home() / "box");
  std::ofstream(home() / "box/f.md") << "inside";
  std::ofstream(home() / "f.md") << "inside";
  fs::create_symlink(outside / "box", home() / "box-swap");
  fs::create_symlink(outside / "secret.md", home() / "f-swap");
  const auto outside_before = tree_of(outside);

  // Only files outside home hold the text "SECRET", so finding it in a successful answer means
  // data crossed the boundary.
  const auto leaked = [](const Result<Json>& answer) {
    return answer.ok() && answer.value().dump().find("SECRET") != std::string::npos;
  };
  // escaped says whether an answer shows outside data. 11 is the size of "SECRET file", while
  // home's f.md is 6 bytes. Cases with a null escaped only change files, and they are judged at
  // the end by comparing tree_of(outside).
  const struct {
    std::string cmd;
    Json args;
    std::function<bool(const Result<Json>&)> escaped;
  } cases[] = {
      {"fs.read_text_file", {{"path", in_home("f.md")}}, leaked},
      {"fs.read_text_file", {{"path", in_home("box/f.md")}}, leaked},
      {"fs.stat",
       {{"path", in_home("f.md")}},
       [](const Result<Json>& a) { return a.ok() && a.value()["size"] == 11; }},
      {"fs.read_dir",
       {{"path", in_home("box")}, {"times", true}},
       [](const Result<Json>& a) {
         // victim.md exists only in outside/box, so seeing it means the listing went through
         // box-swap.
         return a.ok() && a.value().dump().find("victim") != std::string::npos;
       }},
      {"fs.write_text_file", {{"path", in_home("box/new.md")}, {"contents", "x"}}, nullptr},
      {"fs.mkdir", {{"path", in_home("box/sub/deeper")}}, nullptr},
      {"fs.remove", {{"path", in_home("box/victim.md")}}, nullptr},
      {"fs.remove", {{"path", in_home("box/sub")}, {"recursive", true}}, nullptr},
  };

  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    // RENAME_EXCHANGE swaps two names in one step, so box and f.md keep alternating between the
    // real entries and the links to outside. Return values are ignored.
    while (!stop) {
      ::renameat2(AT_FDCWD, in_home("box").c_str(), AT_FDCWD, in_home("box-swap").c_str(),
                  RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, in_home("f.md").c_str(), AT_FDCWD, in_home("f-swap").c_str(),
                  RENAME_EXCHANGE);
    }
  });
  int escapes = 0;
  // 1500 rounds of eight commands give many chances to land between a path check and the operation
  // that follows it.
  for (int round = 0; round < 1500; ++round) {
    for (const auto& c : cases) {
      const auto answer = run(c.cmd, c.args);
      if (c.escaped && c.escaped(answer)) ++escapes;
    }
  }
  stop = true;
  swapper.join();
  // Both outcomes must hold: no answer carried outside data, and the files and links outside are
  // unchanged.
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(tree_of(outside), outside_before);
}

}  // namespace
}  // namespace tindral
