/*
 * A Shell that does nothing but record each request in public fields, so tests can assert on what
 * the host asked for. create_window fails for labels in failing_windows, and window_op fails for
 * labels never created; this lets tests reach both failure paths. The open_uri, open_path and
 * reveal callbacks run at once with success. ask_confirm instead keeps its callback in
 * pending_confirm until the test calls it. The call helper sends one message through a dispatcher
 * and returns whatever reply arrived before dispatch returned.
 */
#pragma once

// A Shell that records what the host asked of it, for tests.

#include <set>
#include <string>
#include <vector>

#include "core/shell.h"

namespace tindral {

class FakeShell : public Shell {
 public:
  struct Emitted {
    std::string event;
    Json payload;
    std::optional<std::string> target;
  };

  std::vector<std::string> created;  // labels, in order
  // The op is written as its integer value, so expectations such as "main:4" depend on how
  // WindowOp is numbered.
  std::vector<std::string> ops;      // "label:op"
  std::vector<Emitted> emitted;
  std::vector<std::string> opened;  // URIs and paths handed to the system
  std::vector<std::string> messages;
  std::function<void(bool)> pending_confirm;
  std::set<std::string> failing_windows;  // labels whose creation fails
  std::set<std::string> windows;          // labels that exist
  // Stays -1 until exit or relaunch stores a code.
  int exit_code = -1;

  Status create_window(const WindowConfig& config) override {
    const std::string label(config.label);
    // A failing label is neither recorded in created nor added to windows, so later window_op
    // calls on it fail too.
    if (failing_windows.contains(label)) return Error{"no display"};
    created.push_back(label);
    windows.insert(label);
    return ok_status();
  }
  Status window_op(const std::string& label, WindowOp op) override {
    if (!windows.contains(label)) return Error{"no window: " + label};
    ops.push_back(label + ":" + std::to_string(static_cast<int>(op)));
    return ok_status();
  }
  void emit(const std::string& event, const Json& payload,
            const std::optional<std::string>& target) override {
    emitted.push_back({event, payload, target});
  }
  void open_uri(const std::string& uri, std::function<void(Status)> done) override {
    opened.push_back(uri);
    done(ok_status());
  }
  void open_path(const std::string& path, std::function<void(Status)> done) override {
    opened.push_back(path);
    done(ok_status());
  }
  void reveal(const std::string& path, std::function<void(Status)> done) override {
    opened.push_back("reveal:" + path);
    done(ok_status());
  }
  void show_message(const std::string& label, const std::string& title,
                    const std::string& message) override {
    messages.push_back(label + "|" + title + "|" + message);
  }
  void ask_confirm(const std::string& label, const std::string& title, const std::string& message,
                   std::function<void(bool)> answer) override {
    messages.push_back(label + "|" + title + "|" + message);
    // Replaces any earlier callback that was not answered. The test answers by calling
    // pending_confirm itself.
    pending_confirm = std::move(answer);
  }
  void exit(int code) override { exit_code = code; }
  void relaunch() override { exit_code = 1000; }
  std::string runtime_version() const override { return "2.50.6"; }
};

// Runs one command through a dispatcher and returns its answer (or "<no reply>").
inline Result<Json> call(const Dispatcher& dispatcher, const Json& message,
                         const std::string& label = "main") {
  // The reply lambda writes this local by reference, so only an answer given before dispatch
  // returns is seen. A handler that replies later, or never, leaves "<no reply>".
  Result<Json> answer = Error{"<no reply>"};
  dispatcher.dispatch(message, label, [&](Result<Json> r) { answer = std::move(r); });
  return answer;
}

}  // namespace tindral
