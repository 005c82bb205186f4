/*
 * Drives a Host built over a FakeShell and a temporary folder. Its HostPaths make the folder
 * itself home and its "data" child the app data folder. Tests send commands through the host's
 * dispatcher as a named window, or call start, open and second_launch directly. They then check
 * the windows, events, openings, messages and exit code that the fake shell recorded.
 */
#include "core/host.h"

#include <gtest/gtest.h>

#include "core/fake_shell.h"
#include "core/temp_dir.h"

namespace tindral {
namespace {

class HostTest : public ::testing::Test {
 protected:
  HostTest() : host_(shell_, HostPaths{dir_.path(), dir_.path() / "data", dir_.path() / "cache"}) {}
  Result<Json> run(const Json& message, const std::string& label = "main") {
    return call(host_.dispatcher(), message, label);
  }

  // dir_ and shell_ are declared before host_, so both exist when host_ takes the shell reference
  // and the paths.
  TempDir dir_;
  FakeShell shell_;
  Host host_;
};

TEST_F(HostTest, StartCreatesMainThenTheCapturePanel) {
  ASSERT_TRUE(host_.start().ok());
  EXPECT_EQ(shell_.created, (std::vector<std::string>{"main", "capture"}));
}

TEST_F(HostTest, CapturePanelFailureIsNamed) {
  shell_.failing_windows.insert("capture");
  const Status status = host_.start();
  ASSERT_FALSE(status.ok());
  // The main window was created before this, and the message adds its prefix to the shell's "no
  // display".
  EXPECT_EQ(status.error(), "failed to create the capture panel: no display");
}

TEST_F(HostTest, OpenedLinksBecomeCurrentAndAreBroadcast) {
  EXPECT_EQ(run({{"cmd", "deep_link.get_current"}}).value(), nullptr);
  // Only the file URI survives into the broadcast and the current set; the https URL is dropped.
  host_.open({"file:///home/u/a.md", "https://example.com/"});
  ASSERT_EQ(shell_.emitted.size(), 1u);
  EXPECT_EQ(shell_.emitted[0].event, "tindral://deep-link");
  EXPECT_EQ(shell_.emitted[0].payload, Json::array({"file:///home/u/a.md"}));
  EXPECT_FALSE(shell_.emitted[0].target.has_value());
  EXPECT_EQ(run({{"cmd", "deep_link.get_current"}}, "capture").value(),
            Json::array({"file:///home/u/a.md"}));
  // An empty request leaves the event count at one.
  host_.open({});
  EXPECT_EQ(shell_.emitted.size(), 1u);
}

TEST_F(HostTest, SecondLaunchShowsUnminimisesAndFocusesMainOnlyIfItExists) {
  host_.second_launch();
  // Before start no window exists, so the fake shell fails every op and records nothing.
  EXPECT_TRUE(shell_.ops.empty());
  ASSERT_TRUE(host_.start().ok());
  host_.second_launch();
  // The numbers are WindowOp's integer values, in the order show, unminimize, focus.
  EXPECT_EQ(shell_.ops, (std::vector<std::string>{"main:1", "main:3", "main:4"}));
}

TEST_F(HostTest, WindowCommandsActOnTheCallerUnlessALabelIsGiven) {
  ASSERT_TRUE(host_.start().ok());
  // With no label the caller's window is used, here "capture".
  EXPECT_TRUE(run({{"cmd", "window.hide"}}, "capture").ok());
  EXPECT_TRUE(run({{"cmd", "window.set_focus"}, {"args", {{"label", "main"}}}}, "capture").ok());
  // The error text comes from the fake shell's window_op.
  EXPECT_EQ(run({{"cmd", "window.show"}, {"args", {{"label", "other"}}}}).error(),
            "no window: other");
  EXPECT_EQ(shell_.ops, (std::vector<std::string>{"capture:2", "main:4"}));
}

TEST_F(HostTest, EventsReachEveryWindow) {
  ASSERT_TRUE(run({{"cmd", "event.emit"},
                   {"args", {{"event", "tindral://vault-notes-changed"}, {"payload", {1}}}}},
                  "capture")
                  .ok());
  ASSERT_EQ(shell_.emitted.size(), 1u);
  EXPECT_EQ(shell_.emitted[0].event, "tindral://vault-notes-changed");
  EXPECT_EQ(shell_.emitted[0].payload, Json::array({1}));
  EXPECT_FALSE(shell_.emitted[0].target.has_value());
  EXPECT_EQ(run({{"cmd", "event.emit"}, {"args", {{"event", ""}}}}).error(),
            "invalid argument: event");
}

TEST_F(HostTest, OpenerHandsOnlyWebMailAndPhoneLinksAndHomePathsToTheSystem) {
  for (const char* url : {"https://example.com/a", "HTTP://x", "mailto:a@b.c", "tel:+1"}) {
    EXPECT_TRUE(run({{"cmd", "opener.open_url"}, {"args", {{"url", url}}}}).ok()) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "tindral://x", "ftp://x"}) {
    EXPECT_EQ(run({{"cmd", "opener.open_url"}, {"args", {{"url", url}}}}).error(),
              std::string("url not allowed: ") + url);
  }
  EXPECT_EQ(run({{"cmd", "opener.open_path"}, {"args", {{"path", "/etc"}}}}).error(),
            "path not allowed: /etc");
  // Succeeds although a.md does not exist: the path is inside home, and the fake shell reports
  // success without touching the disk.
  EXPECT_TRUE(
      run({{"cmd", "opener.reveal"}, {"args", {{"path", (dir_.path() / "a.md").string()}}}}).ok());
  // Four allowed URLs plus the reveal; no rejected request reached the shell.
  EXPECT_EQ(shell_.opened.size(), 5u);
  EXPECT_EQ(shell_.opened.back(), "reveal:" + (dir_.path() / "a.md").string());
}

TEST_F(HostTest, DialogsProcessPathsAndInformation) {
  // With no title given, the message is shown under "Tindral" for the calling window.
  EXPECT_EQ(run({{"cmd", "dialog.message"}, {"args", {{"message", "Saved"}}}}).value(), nullptr);
  Result<Json> answer = Error{"<no reply>"};
  host_.dispatcher().dispatch(
      {{"cmd", "dialog.confirm"}, {"args", {{"message", "Delete?"}, {"title", "Notes"}}}},
      "capture", [&](Result<Json> r) { answer = std::move(r); });
  // The confirm answers only when pending_confirm is called, which stands for the user's choice.
  EXPECT_EQ(answer.error(), "<no reply>");  // waits for the user
  shell_.pending_confirm(true);
  EXPECT_EQ(answer.value(), true);
  EXPECT_EQ(shell_.messages,
            (std::vector<std::string>{"main|Tindral|Saved", "capture|Notes|Delete?"}));

  EXPECT_EQ(run({{"cmd", "app.info"}}).value(), (Json{{"name", "Tindral"},
                                                      {"version", "0.1.13"},
                                                      {"identifier", "com.tindral.desktop"},
                                                      {"runtimeVersion", "2.50.6"}}));
  EXPECT_EQ(run({{"cmd", "path.app_data_dir"}}).value(), (dir_.path() / "data").string());
  EXPECT_EQ(run({{"cmd", "path.home_dir"}}).value(), dir_.path().string());

  EXPECT_EQ(run({{"cmd", "process.exit"}, {"args", {{"code", "x"}}}}).error(),
            "invalid argument: code");
  // The answer is ignored; the fake shell only stores the code instead of exiting.
  run({{"cmd", "process.exit"}, {"args", {{"code", 3}}}});
  EXPECT_EQ(shell_.exit_code, 3);
}

}  // namespace
}  // namespace tindral
