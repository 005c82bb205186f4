#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.h"

namespace tindral {

using Json = nlohmann::json;

// One command call from a page: the label of the calling window and the arguments object.
struct Call {
  std::string label;
  Json args;
};

// Delivers the answer of a command to the page; a command that never answers (exit) drops it.
using Reply = std::function<void(Result<Json>)>;

// Routes bridge messages `{ cmd, args }` to the command registered under that exact name.
class Dispatcher {
 public:
  using Handler = std::function<void(const Call&, Reply)>;
  using SyncHandler = std::function<Result<Json>(const Call&)>;

  // Registers an asynchronous command: the handler answers through the reply when ready.
  void add(const std::string& name, Handler handler);
  // Registers a command answered before the handler returns.
  void add_sync(const std::string& name, SyncHandler handler);

  void dispatch(const Json& message, const std::string& label, const Reply& reply) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

// Argument readers that answer "missing argument: <name>" or "invalid argument: <name>".
Result<std::string> string_arg(const Json& args, const char* name);
Result<bool> optional_bool_arg(const Json& args, const char* name, bool fallback);

}  // namespace tindral
