#pragma once

#include <string_view>

namespace tindral {

// The media type for a served file, chosen by its extension (case-insensitive). No charset
// parameter: WebKit takes the type literally, and text assets are UTF-8 either way.
std::string_view content_type_for(std::string_view path);

}  // namespace tindral
