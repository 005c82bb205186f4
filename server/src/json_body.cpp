/*
 * Parses request bodies that must be JSON objects through nlohmann's callback parser, which can
 * stop early. It stops when nesting passes kMaxJsonDepth, or, with kRefuse, when a member name
 * repeats in an object. A stopped or failed parse comes back discarded and is turned into a 400
 * with a fitting message.
 */
#include "json_body.h"

#include <algorithm>

namespace tindral {

ApiResult<nlohmann::json> parse_json_object(std::string_view body, DuplicateKeys duplicates) {
  using Event = nlohmann::json::parse_event_t;
  bool too_deep = false;
  bool repeated = false;
  // Pushed on object_start and popped on object_end, so names in sibling or nested objects never
  // clash. A key event always comes inside an open object, so back() exists.
  std::vector<std::set<std::string>> open_objects;  // the member names seen, per open object
  auto json = nlohmann::json::parse(
      body.begin(), body.end(),
      [&](int depth, Event event, nlohmann::json& parsed) {
        if (depth > kMaxJsonDepth) too_deep = true;
        if (duplicates == DuplicateKeys::kRefuse) {
          if (event == Event::object_start) open_objects.emplace_back();
          if (event == Event::object_end) open_objects.pop_back();
          if (event == Event::key && !open_objects.back().insert(parsed.get<std::string>()).second)
            repeated = true;
        }
        // A false return makes the parser discard the result; the flags then pick the message.
        return !too_deep && !repeated;
      },
      /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    if (too_deep) return api_error(400, "JSON nested too deeply");
    return api_error(400, repeated ? "a JSON object names a member twice" : "malformed JSON body");
  }
  // A well-formed array or scalar is still refused here.
  if (!json.is_object()) return api_error(400, "JSON body must be an object");
  return json;
}

ApiResult<bool> refuse_unknown_fields(const nlohmann::json& object,
                                      std::initializer_list<std::string_view> known) {
  // The first unknown member is reported in the object's own key order, which nlohmann::json keeps
  // sorted.
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      return api_error(400, "unknown field: " + key);
    }
  }
  return true;
}

}  // namespace tindral
