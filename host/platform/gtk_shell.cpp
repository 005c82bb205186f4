/*
 * Implements the shell on GTK. Each label gets a Window record holding its GtkWindow, web view,
 * bridge page and last pointer press, and the map keeps that record for the shell's whole life.
 * create_window builds the view with the bridge installed, then wires GTK signals that point back
 * at the record, so the record must never move. The destroy handler clears the record's pointers,
 * and find then treats the label as absent. Closing a window, exit and relaunch all go through
 * finish_pages, which asks pages to finish their work and proceeds on the last answer or after
 * kLeaveLimitMs.
 */
#include "platform/gtk_shell.h"

#include <memory>
#include <vector>

#include "core/app_config.h"
#include "core/bridge_scripts.h"
#include "platform/dialogs.h"
#include "platform/gobject_ptr.h"
#include "platform/opener.h"
#include "platform/windows.h"

namespace tindral {
namespace {

bool is_web_url(const char* uri) {
  return uri != nullptr && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://"));
}

// A signal handler written as a captureless lambda.
template <class Fn>
GCallback as_callback(Fn fn) {
  // Unary plus turns a captureless lambda into a plain function pointer, which is then cast to
  // GCallback; a capturing lambda would not compile here.
  return reinterpret_cast<GCallback>(+fn);
}

// One request to pages to finish their work: `then` runs once, when the last page answered or
// when the time limit passed, whichever comes first.
struct Leaving {
  // waiting counts the pages yet to answer; limit is the timeout source id, or 0 once it fired or
  // was removed.
  std::size_t waiting = 0;
  guint limit = 0;
  std::function<void()> then;

  void finish() {
    if (!then) return;
    // The timer zeroes limit before calling finish, so the firing source is not removed a second
    // time.
    if (limit != 0) g_source_remove(limit);
    limit = 0;
    // then is moved out and cleared before it runs, so a late page answer, the timer, or a
    // reentrant finish finds nothing left to do.
    const auto run = std::move(then);
    then = nullptr;
    run();
  }
};

using LeavingRef = std::shared_ptr<Leaving>;

}  // namespace

GtkShell::GtkShell(GtkApplication* app, WebKitWebContext* context, bool automation)
    : app_(app), context_(context), automation_(automation) {
  // One token per shell, shared through bridge_ with every page's script and checked on each
  // message.
  bridge_.token = new_bridge_token();
}

GtkShell::~GtkShell() {
  // Only windows still alive are destroyed; records whose window GTK already destroyed have null
  // pointers and are skipped.
  for (auto& [label, w] : windows_) {
    if (w->window != nullptr) gtk_widget_destroy(GTK_WIDGET(w->window));
  }
}

GtkShell::Window* GtkShell::find(const std::string& label) const {
  const auto it = windows_.find(label);
  // A record whose window was destroyed counts as missing, so its label can be created again.
  return it == windows_.end() || it->second->window == nullptr ? nullptr : it->second.get();
}

WebKitWebView* GtkShell::view(const std::string& label) const {
  const Window* w = find(label);
  return w != nullptr ? w->view : nullptr;
}

Status GtkShell::create_window(const WindowConfig& config) {
  const std::string label(config.label);
  if (find(label) != nullptr) return Error{"window exists: " + label};
  // Heap-allocated and never moved, because the bridge and every signal handler keep its address.
  auto w = std::make_unique<Window>(
      Window{this, label, nullptr, nullptr, std::nullopt, BridgePage{&bridge_, label, nullptr}});

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  install_bridge(content.get(), &w->page);
  // Every view shares the shell's web context; automation control is fixed when the view is
  // constructed.
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", content.get(),
                                         "is-controlled-by-automation", automation_, nullptr));
  w->page.view = w->view;
  if (config.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
  }
  // Any value of TINDRAL_DEBUG, even an empty one, turns on developer extras and console output.
  if (g_getenv("TINDRAL_DEBUG") != nullptr) {
    WebKitSettings* settings = webkit_web_view_get_settings(w->view);
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }
  use_native_page_dialogs(w->view);

  // Signals are connected only after build_window, because the close, focus and destroy handlers
  // need w->window.
  w->window = build_window(app_, config, GTK_WIDGET(w->view));
  connect_signals(*w, config.hide_on_close);
  webkit_web_view_load_uri(w->view, std::string(kStartPage).c_str());
  if (config.visible_at_start) gtk_window_present(w->window);
  // Replaces any earlier record for a label whose window was destroyed.
  windows_[label] = std::move(w);
  return ok_status();
}

void GtkShell::connect_signals(Window& w, bool hide_on_close) {
  // Pointer presses over the page, so that a drag can start from the last one.
  g_signal_connect(
      w.view, "button-press-event",
      as_callback([](GtkWidget*, GdkEventButton* e, gpointer data) -> gboolean {
        // Root coordinates and event time are kept so that a later kStartDragging can begin a move
        // drag as if from this press.
        static_cast<Window*>(data)->press = Press{e->button, e->x_root, e->y_root, e->time};
        // FALSE lets the page handle the press as well.
        return FALSE;
      }),
      &w);
  g_signal_connect(w.view, "button-release-event",
                   as_callback([](GtkWidget*, GdkEventButton*, gpointer data) -> gboolean {
                     static_cast<Window*>(data)->press.reset();
                     return FALSE;
                   }),
                   &w);
  // New windows never open inside the application; web addresses go to the browser instead.
  // Links aimed at a new window arrive as a policy decision, window.open() as "create".
  g_signal_connect(w.view, "decide-policy",
                   as_callback([](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     // Every other decision keeps WebKit's default handling.
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
                     static_cast<Window*>(data)->shell->hand_to_browser(
                         webkit_navigation_policy_decision_get_navigation_action(
                             WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   &w);
  g_signal_connect(
      w.view, "create",
      as_callback([](WebKitWebView*, WebKitNavigationAction* action, gpointer data) -> GtkWidget* {
        static_cast<Window*>(data)->shell->hand_to_browser(action);
        // Returning null means no new view is created.
        return nullptr;
      }),
      &w);
  // window.close() from the page (or a WebDriver session ending) closes the window.
  g_signal_connect_swapped(w.view, "close", G_CALLBACK(gtk_window_close), w.window);
  g_signal_connect(
      w.window, "notify::is-active", as_callback([](GtkWindow* window, GParamSpec*, gpointer data) {
        auto* self = static_cast<Window*>(data);
        // Each change of the window's active state goes as a boolean to that window's page only.
        self->shell->emit(std::string(kWindowFocusEvent),
                          Json(static_cast<bool>(gtk_window_is_active(window))), self->label);
      }),
      &w);
  g_signal_connect(w.window, "destroy", as_callback([](GtkWidget*, gpointer data) {
                     auto* self = static_cast<Window*>(data);
                     // The record stays in the map; clearing these pointers makes find, emit and
                     // the bridge treat the window as gone.
                     self->window = nullptr;
                     self->view = nullptr;
                     self->page.view = nullptr;
                   }),
                   &w);
  if (hide_on_close) {
    // The capture panel lives as long as the process: closing it only hides it.
    g_signal_connect(w.window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    return;
  }
  // The window goes once its page has finished its pending work (the last keystrokes' save).
  g_signal_connect(w.window, "delete-event",
                   as_callback([](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* self = static_cast<Window*>(data);
                     // Second pass, after the page finished: the close goes ahead.
                     if (self->left) return FALSE;
                     // Closes that arrive while the page is still finishing are swallowed; only
                     // the first starts finish_pages.
                     if (self->leaving) return TRUE;
                     self->leaving = true;
                     self->shell->finish_pages(self->label, [self] {
                       self->left = true;
                       // The window may have been destroyed meanwhile. Otherwise, closing again
                       // re-enters the handler above with left set, and the window goes.
                       if (self->window != nullptr) gtk_window_close(self->window);
                     });
                     return TRUE;
                   }),
                   &w);
}

void GtkShell::hand_to_browser(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Anything but http(s) is dropped, and launch errors are ignored.
  if (is_web_url(uri)) open_uri(uri, [](Status) {});
}

Status GtkShell::window_op(const std::string& label, WindowOp op) {
  Window* w = find(label);
  if (w == nullptr) return Error{"no window: " + label};
  switch (op) {
    case WindowOp::kStartDragging:
      // A press is recorded only between a button press and its release, so dragging must be asked
      // for while the button is held.
      if (!w->press) return Error{"no pointer button is held down"};
      gtk_window_begin_move_drag(w->window, static_cast<gint>(w->press->button),
                                 static_cast<gint>(w->press->x_root),
                                 static_cast<gint>(w->press->y_root), w->press->time);
      // Cleared so that one press starts at most one drag.
      w->press.reset();
      break;
    case WindowOp::kShow:
      gtk_widget_show(GTK_WIDGET(w->window));
      break;
    case WindowOp::kHide:
      gtk_widget_hide(GTK_WIDGET(w->window));
      break;
    case WindowOp::kUnminimize:
      gtk_window_deiconify(w->window);
      break;
    case WindowOp::kFocus:
      gtk_window_present(w->window);
      break;
  }
  return ok_status();
}

void GtkShell::emit(const std::string& event, const Json& payload,
                    const std::optional<std::string>& target) {
  for (const auto& [label, w] : windows_) {
    // Windows whose view is gone are skipped, and a target narrows delivery to one label;
    // deliver_event then filters by origin.
    if (w->view == nullptr || (target && *target != label)) continue;
    deliver_event(w->view, event, payload);
  }
}

void GtkShell::open_uri(const std::string& uri, std::function<void(Status)> done) {
  launch_default_for_uri(uri, std::move(done));
}

void GtkShell::open_path(const std::string& path, std::function<void(Status)> done) {
  launch_default_for_path(path, std::move(done));
}

void GtkShell::reveal(const std::string& path, std::function<void(Status)> done) {
  reveal_in_file_manager(path, std::move(done));
}

void GtkShell::show_message(const std::string& label, const std::string& title,
                            const std::string& message) {
  const Window* w = find(label);
  show_message_box(w != nullptr ? w->window : nullptr, title, message);
}

void GtkShell::ask_confirm(const std::string& label, const std::string& title,
                           const std::string& message, std::function<void(bool)> answer) {
  const Window* w = find(label);
  ask_yes_no(w != nullptr ? w->window : nullptr, title, message, std::move(answer));
}

void GtkShell::finish_pages(const std::optional<std::string>& label, std::function<void()> then) {
  std::vector<WebKitWebView*> views;
  for (const auto& [name, w] : windows_) {
    // No label means every live window.
    if (w->view != nullptr && (!label || *label == name)) views.push_back(w->view);
  }
  auto leaving = std::make_shared<Leaving>();
  leaving->then = std::move(then);
  leaving->waiting = views.size();
  // With no live pages, then runs at once, before finish_pages returns.
  if (views.empty()) {
    leaving->finish();
    return;
  }
  // The timer holds its own reference to leaving, which its destroy notify releases when the
  // source is removed or finishes.
  leaving->limit = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kLeaveLimitMs,
      [](gpointer data) -> gboolean {
        const LeavingRef& self = *static_cast<LeavingRef*>(data);
        self->limit = 0;
        self->finish();
        return G_SOURCE_REMOVE;
      },
      new LeavingRef(leaving), [](gpointer data) { delete static_cast<LeavingRef*>(data); });
  for (WebKitWebView* view : views) {
    ask_page_to_leave(view, [leaving] {
      // The answer that brings the count to zero finishes; if the timer already did, then is empty
      // and nothing runs again.
      if (--leaving->waiting == 0) leaving->finish();
    });
  }
}

void GtkShell::quit_after_pages() {
  // Later exit or relaunch calls still record their flag or code above, but the quit already under
  // way is not restarted.
  if (quitting_) return;
  quitting_ = true;
  // Captures only the application pointer, not the shell.
  finish_pages(std::nullopt, [app = app_] { g_application_quit(G_APPLICATION(app)); });
}

void GtkShell::exit(int code) {
  exit_code_ = code;
  quit_after_pages();
}

void GtkShell::relaunch() {
  relaunch_ = true;
  quit_after_pages();
}

std::string GtkShell::runtime_version() const {
  // Reports the WebKitGTK library version found at run time, as major.minor.micro.
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace tindral
