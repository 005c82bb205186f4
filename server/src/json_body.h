// Parsing of request bodies that must be JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tindral {

// Nesting deeper than this is refused: answers are written back recursively.
inline constexpr int kMaxJsonDepth = 64;

enum class DuplicateKeys { kLastWins, kRefuse };

// Parses a body that must be one JSON object; 400 otherwise, and with kRefuse also when an
// object anywhere in it names a member twice.
ApiResult<nlohmann::json> parse_json_object(std::string_view body,
                                            DuplicateKeys duplicates = DuplicateKeys::kLastWins);

// 400 naming the first member of `object` that is not in `known`.
ApiResult<bool> refuse_unknown_fields(const nlohmann::json& object,
                                      std::initializer_list<std::string_view> known);

}  // namespace tindral
