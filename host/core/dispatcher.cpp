/*
 * Keeps a name-to-handler map and answers each bridge message through the reply, turning malformed
 * input, unknown names and thrown exceptions into error results.
 */
#include "core/dispatcher.h"

#include <stdexcept>
#include <utility>

namespace tindral {

void Dispatcher::add(const std::string& name, Handler handler) {
  // emplace leaves the first handler in place, so a duplicate name throws instead of replacing it.
  if (!handlers_.emplace(name, std::move(handler)).second) {
    throw std::logic_error("command registered twice: " + name);
  }
}

void Dispatcher::add_sync(const std::string& name, SyncHandler handler) {
  // The wrapper answers exactly once, with whatever the synchronous handler returns.
  add(name, [handler = std::move(handler)](const Call& call, const Reply& reply) {
    reply(handler(call));
  });
}

void Dispatcher::dispatch(const Json& message, const std::string& label, const Reply& reply) const {
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    reply(Error{"malformed message: expected { cmd, args }"});
    return;
  }
  const auto name = message["cmd"].get<std::string>();
  const auto it = handlers_.find(name);
  if (it == handlers_.end()) {
    reply(Error{"unknown command: " + name});
    return;
  }
  // Absent or null args become an empty object; arrays and scalars are rejected.
  Json args = message.value("args", Json::object());
  if (args.is_null()) args = Json::object();
  if (!args.is_object()) {
    reply(Error{"invalid arguments for " + name + ": expected an object"});
    return;
  }
  try {
    // The handler gets its own copy of the reply, so it can answer later; a thrown exception
    // becomes an error reply named after the command.
    it->second(Call{label, std::move(args)}, reply);
  } catch (const std::exception& e) {
    reply(Error{name + " failed: " + e.what()});
  }
}

Result<std::string> string_arg(const Json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return Error{std::string("missing argument: ") + name};
  if (!it->is_string()) return Error{std::string("invalid argument: ") + name};
  return it->get<std::string>();
}

Result<bool> optional_bool_arg(const Json& args, const char* name, bool fallback) {
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) return Error{std::string("invalid argument: ") + name};
  return it->get<bool>();
}

}  // namespace tindral
