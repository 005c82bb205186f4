#pragma once

// Turning an HTTP answer body into text.

#include <string>
#include <string_view>

namespace tindral {

// The "charset" parameter of a Content-Type value, or "" when it names none.
std::string charset_of(std::string_view content_type);

// The body as UTF-8 text, read in `charset`; UTF-8 when it is empty or unknown. Bytes that
// do not decode become U+FFFD.
std::string decode_text(std::string_view body, const std::string& charset);

}  // namespace tindral
