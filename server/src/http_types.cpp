/*
 * Gives HttpRequest case-insensitive header lookup and query-parameter lookup, and decodes percent
 * escapes for query values. Header names are compared byte by byte after lowercasing. A parameter
 * is found by scanning the raw query for the first pair whose undecoded name matches, and only its
 * value is decoded.
 */
#include "http_types.h"

#include <algorithm>
#include <cctype>

namespace tindral {

namespace {

// The length test comes first, so std::equal never reads past the end of b. Each char is cast to
// unsigned char before tolower, so bytes above 127 stay valid input.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// -1 marks a character that is not a hex digit, and percent_decode refuses it.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Both digits must lie inside the text: "a%4" has size 3 and '%' at 1, so 1 + 2 >= 3 and
      // decoding fails.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // For "%41", high is 4 and low is 1, giving 4*16+1 = 65, 'A'. The i += 2 and the loop's ++i
      // step past both digits.
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(plus_is_space && text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

// Returns the first match in list order; an absent header and an empty one both give "", and
// has_header tells them apart.
std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return "";
}

bool HttpRequest::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& entry) { return same_name(entry.first, name); });
}

// For query "a=1&b=x%20y", param("b") skips "a=1" and returns "x y". A name with no '=', or a
// value with a malformed escape, gives "".
std::string HttpRequest::param(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const auto pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == name) {
      if (eq == std::string_view::npos) return "";
      return percent_decode(pair.substr(eq + 1), true).value_or("");
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return "";
}

}  // namespace tindral
