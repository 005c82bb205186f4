#include "json_body.h"

#include <algorithm>

namespace tindral {

ApiResult<nlohmann::json> parse_json_object(std::string_view body) {
  bool too_deep = false;
  auto json = nlohmann::json::parse(
      body.begin(), body.end(),
      [&too_deep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMaxJsonDepth) too_deep = true;
        return !too_deep;
      },
      /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    return api_error(400, too_deep ? "JSON nested too deeply" : "malformed JSON body");
  }
  if (!json.is_object()) return api_error(400, "JSON body must be an object");
  return json;
}

ApiResult<bool> refuse_unknown_fields(const nlohmann::json& object,
                                      std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      return api_error(400, "unknown field: " + key);
    }
  }
  return true;
}

}  // namespace tindral
