/*
 * Registers command handlers that map dispatcher calls onto Shell operations: process exit and
 * relaunch, message and confirm dialogs, window operations, event broadcast, app info and the
 * current deep link. Synchronous handlers return a Result<Json> directly. Asynchronous ones
 * receive a Reply and call it later, as dialog.confirm does from the shell's answer callback.
 * Argument problems come back as Error values carrying string_arg's text or an "invalid argument:
 * ..." message.
 */
#include <array>
#include <utility>

#include "core/app_config.h"
#include "core/services.h"

namespace tindral {
namespace {

// Null JSON on success; on failure, an error with the same text.
Result<Json> as_reply(const Status& status) {
  if (!status) return Error{status.error()};
  return Json(nullptr);
}

// The window a window command acts on: `args.label` if given, else the caller's own.
Result<std::string> target_label(const Call& call) {
  // A missing or null label falls back to the calling window, so window.hide with {} hides the
  // caller; any other label goes through string_arg, whose error is returned when it fails.
  if (!call.args.contains("label") || call.args["label"].is_null()) return call.label;
  return string_arg(call.args, "label");
}

std::string title_or_product(const Json& args) {
  const auto title = string_arg(args, "title");
  // Any failure of string_arg, including an absent title, gives the product name.
  return title ? title.value() : std::string(kProductName);
}

}  // namespace

void register_process_service(Dispatcher& dispatcher, Shell& shell) {
  dispatcher.add("process.exit", [&shell](const Call& call, const Reply& reply) {
    const auto it = call.args.find("code");
    // `code` may be absent or null (exit 0) or an integer; anything else, such as 1.5 or "1", is
    // rejected before exit is called.
    if (it != call.args.end() && !it->is_null() && !it->is_number_integer()) {
      reply(Error{"invalid argument: code"});
      return;
    }
    shell.exit(it == call.args.end() || it->is_null() ? 0 : it->get<int>());
  });
  // This handler never calls its Reply.
  dispatcher.add("process.relaunch", [&shell](const Call&, const Reply&) { shell.relaunch(); });
}

void register_dialog_service(Dispatcher& dispatcher, Shell& shell) {
  dispatcher.add_sync("dialog.message", [&shell](const Call& call) -> Result<Json> {
    auto message = string_arg(call.args, "message");
    if (!message) return Error{message.error()};
    shell.show_message(call.label, title_or_product(call.args), message.value());
    return Json(nullptr);
  });
  dispatcher.add("dialog.confirm", [&shell](const Call& call, const Reply& reply) {
    auto message = string_arg(call.args, "message");
    if (!message) {
      reply(Error{message.error()});
      return;
    }
    // The Reply is captured by value, so the call is answered with true or false whenever the user
    // responds.
    shell.ask_confirm(call.label, title_or_product(call.args), message.value(),
                      [reply](bool yes) { reply(Json(yes)); });
  });
}

void register_window_service(Dispatcher& dispatcher, Shell& shell) {
  constexpr std::array<std::pair<const char*, WindowOp>, 5> kOps{{
      {"window.start_dragging", WindowOp::kStartDragging},
      {"window.show", WindowOp::kShow},
      {"window.hide", WindowOp::kHide},
      {"window.unminimize", WindowOp::kUnminimize},
      {"window.set_focus", WindowOp::kFocus},
  }};
  for (const auto& [name, op] : kOps) {
    // Each handler keeps its own copy of `op`, so it does not depend on the loop's binding after
    // registration.
    dispatcher.add_sync(name, [&shell, op = op](const Call& call) -> Result<Json> {
      auto label = target_label(call);
      if (!label) return Error{label.error()};
      return as_reply(shell.window_op(label.value(), op));
    });
  }
}

void register_event_service(Dispatcher& dispatcher, Shell& shell) {
  dispatcher.add_sync("event.emit", [&shell](const Call& call) -> Result<Json> {
    auto event = string_arg(call.args, "event");
    if (!event) return Error{event.error()};
    // An empty event name is refused; the payload defaults to null and the event goes to every
    // window because no target is given.
    if (event.value().empty()) return Error{"invalid argument: event"};
    shell.emit(event.value(), call.args.value("payload", Json(nullptr)), std::nullopt);
    return Json(nullptr);
  });
}

void register_app_info_service(Dispatcher& dispatcher, const Shell& shell) {
  dispatcher.add_sync("app.info", [&shell](const Call&) -> Result<Json> {
    return Json{{"name", kProductName},
                {"version", kVersion},
                {"identifier", kIdentifier},
                {"runtimeVersion", shell.runtime_version()}};
  });
}

void register_deep_link_service(Dispatcher& dispatcher, const DeepLinks& links) {
  dispatcher.add_sync("deep_link.get_current", [&links](const Call&) -> Result<Json> {
    // Having no current link is answered with null, not an error.
    if (!links.current()) return Json(nullptr);
    return Json(*links.current());
  });
}

}  // namespace tindral
