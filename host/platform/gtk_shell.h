#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/shell.h"
#include "platform/bridge.h"

namespace tindral {

// The Shell on GTK 3 and WebKitGTK: one GtkWindow with one WebKitWebView per label, all views
// sharing one web context (one website data store).
class GtkShell : public Shell {
 public:
  GtkShell(GtkApplication* app, WebKitWebContext* context, bool automation);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // The dispatcher that answers bridge messages; set once the host exists.
  void set_dispatcher(const Dispatcher* dispatcher) { bridge_.dispatcher = dispatcher; }

  Status create_window(const WindowConfig& config) override;
  Status window_op(const std::string& label, WindowOp op) override;
  void emit(const std::string& event, const Json& payload,
            const std::optional<std::string>& target) override;
  void open_uri(const std::string& uri, std::function<void(Status)> done) override;
  void open_path(const std::string& path, std::function<void(Status)> done) override;
  void reveal(const std::string& path, std::function<void(Status)> done) override;
  void show_message(const std::string& label, const std::string& title,
                    const std::string& message) override;
  void ask_confirm(const std::string& label, const std::string& title, const std::string& message,
                   std::function<void(bool)> answer) override;
  // Both end the event loop once the pages have finished their pending work (bounded).
  void exit(int code) override;
  void relaunch() override;
  std::string runtime_version() const override;

  // Asks the page of window `label` (every window's page when empty) to finish its pending
  // work, such as the last save, then runs `then`: once all answered, or after kLeaveLimitMs.
  void finish_pages(const std::optional<std::string>& label, std::function<void()> then);
  static constexpr guint kLeaveLimitMs = 5000;

  // The page view of a window, or null once the window is gone.
  WebKitWebView* view(const std::string& label) const;

  std::optional<int> exit_code() const { return exit_code_; }
  bool relaunch_requested() const { return relaunch_; }

 private:
  struct Press {
    guint button;
    gdouble x_root;
    gdouble y_root;
    guint32 time;
  };
  // One window. Kept for the life of the shell; the pointers are cleared when GTK destroys it.
  struct Window {
    GtkShell* shell;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::optional<Press> press;  // the pointer button held down over the page, if any
    BridgePage page;
    bool leaving = false;  // closing: waiting for the page to finish its work
    bool left = false;     // the page has finished; the window may go
  };

  Window* find(const std::string& label) const;
  // Sends an http(s) address the page wanted in a new window to the system's browser.
  void hand_to_browser(WebKitNavigationAction* action);
  void connect_signals(Window& w, bool hide_on_close);
  // Ends the event loop once the pages have finished; later calls change nothing.
  void quit_after_pages();

  GtkApplication* app_;
  WebKitWebContext* context_;
  bool automation_;
  BridgeShared bridge_;
  std::map<std::string, std::unique_ptr<Window>> windows_;
  std::optional<int> exit_code_;
  bool relaunch_ = false;
  bool quitting_ = false;
};

}  // namespace tindral
