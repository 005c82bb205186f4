#pragma once

// The cookie file of the sign-in proxy: one JSON object per line, each a persistent cookie.
// Cookies travel to and from libcurl's cookie engine as its Netscape-format lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tindral {

// The file text for the engine's cookie lines: only cookies with an expiry later than `now`
// (epoch seconds) are kept; session cookies never reach the file.
std::string cookie_file_text(const std::vector<std::string>& engine_lines, std::int64_t now);

// The engine lines stored in a file's text, leaving out cookies expired by `now`. Any line
// that is not a well-formed cookie makes the whole file unusable.
Result<std::vector<std::string>> read_cookie_file(std::string_view text, std::int64_t now);

}  // namespace tindral
