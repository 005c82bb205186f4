#pragma once

#include <string_view>

namespace tindral {

// The Content-Type for a served file, chosen by its extension (case-insensitive).
std::string_view content_type_for(std::string_view path);

}  // namespace tindral
