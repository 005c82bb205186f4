#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/dispatcher.h"
#include "core/result.h"
#include "core/window_table.h"

namespace tindral {

enum class WindowOp { kStartDragging, kShow, kHide, kUnminimize, kFocus };

// What the host needs from the windowing platform. Everything above this line (start-up
// order, commands, assets, paths, links) is the same on every platform.
class Shell {
 public:
  virtual ~Shell() = default;

  virtual Status create_window(const WindowConfig& config) = 0;
  // Fails with "no window: <label>" when the window does not exist (any more).
  virtual Status window_op(const std::string& label, WindowOp op) = 0;

  // Sends an event to the window `target`, or to every window when it is empty.
  virtual void emit(const std::string& event, const Json& payload,
                    const std::optional<std::string>& target) = 0;

  // Hands a URI to the system's default handler; `done` runs once the system accepted it.
  virtual void open_uri(const std::string& uri, std::function<void(Status)> done) = 0;
  // Opens a file or folder with the system's default application.
  virtual void open_path(const std::string& path, std::function<void(Status)> done) = 0;
  // Shows a file or folder in the file manager.
  virtual void reveal(const std::string& path, std::function<void(Status)> done) = 0;

  // A message box that does not block; a yes/no question answered through `answer`.
  virtual void show_message(const std::string& label, const std::string& title,
                            const std::string& message) = 0;
  virtual void ask_confirm(const std::string& label, const std::string& title,
                           const std::string& message, std::function<void(bool)> answer) = 0;

  virtual void exit(int code) = 0;
  virtual void relaunch() = 0;

  virtual std::string runtime_version() const = 0;
};

}  // namespace tindral
