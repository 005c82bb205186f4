// What an API handler answers, independent of the HTTP library.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace tindral {

// Writes a JSON body piece by piece through `write`, which answers false once the client is
// gone; the writer then stops.
using BodyWriter = std::function<void(const std::function<bool(std::string_view)>& write)>;

struct Reply {
  int status = 200;
  nlohmann::json body;                  // null with status 204
  std::optional<std::string> raw_json;  // sent as it is instead of `body` when set
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the body is written by this instead, so a long answer is never held whole.
  BodyWriter stream;
};

inline Reply json_reply(nlohmann::json body, int status = 200) {
  return Reply{status, std::move(body), std::nullopt, {}, {}};
}

inline Reply error_reply(const ApiError& error) {
  return Reply{error.status, nlohmann::json{{"error", error.message}}, std::nullopt, {}, {}};
}

inline Reply no_content() { return Reply{204, nullptr, std::nullopt, {}, {}}; }

// The signed-in user a request acts for.
struct Caller {
  std::string userId;
};

}  // namespace tindral
