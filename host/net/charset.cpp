/*
 * Turns an HTTP body into UTF-8 text using the charset named in its Content-Type. charset_of takes
 * the parameter out of the header value. decode_text converts with GLib's g_convert, replaces each
 * undecodable byte with kReplacement and carries on. It uses g_utf8_make_valid for UTF-8, for an
 * empty charset and for one the converter does not know.
 */
#include "net/charset.h"

#include <glib.h>

#include <memory>

namespace tindral {
namespace {

struct GFreeText {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeText>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Trims spaces and tabs only; blank input gives an empty view.
std::string_view trim(std::string_view s) {
  const auto begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(" \t");
  return s.substr(begin, end - begin + 1);
}

// Invalid sequences come back replaced, so the result is valid UTF-8.
std::string valid_utf8(std::string_view body) {
  const GText text(g_utf8_make_valid(body.data(), static_cast<gssize>(body.size())));
  return text.get();
}

struct Converted {
  std::string text;
  gsize read = 0;
  GErrorPtr error;
};

// `read` is the count of input bytes consumed before any error; `text` holds only what g_convert
// returned, which is nothing when it fails.
Converted convert(std::string_view bytes, const std::string& charset) {
  Converted out;
  gsize written = 0;
  GError* error = nullptr;
  const GText text(g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8",
                             charset.c_str(), &out.read, &written, &error));
  out.error.reset(error);
  if (text) out.text.assign(text.get(), written);
  return out;
}

}  // namespace

std::string charset_of(std::string_view content_type) {
  auto rest = content_type;
  const auto first = rest.find(';');
  // A header without parameters names no charset.
  if (first == std::string_view::npos) return "";
  rest.remove_prefix(first + 1);
  while (!rest.empty()) {
    const auto end = rest.find(';');
    const auto param = trim(rest.substr(0, end));
    // The last parameter has no trailing semicolon, so the rest is consumed whole.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const auto equals = param.find('=');
    if (equals == std::string_view::npos) continue;
    const auto name = trim(param.substr(0, equals));
    // The name matches case-insensitively, e.g. `text/html; Charset="ISO-8859-1"` yields
    // ISO-8859-1 once the quotes are removed.
    if (name.size() != 7 || g_ascii_strncasecmp(name.data(), "charset", 7) != 0) continue;
    auto value = trim(param.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return "";
}

std::string decode_text(std::string_view body, const std::string& charset) {
  if (charset.empty() || g_ascii_strcasecmp(charset.c_str(), "utf-8") == 0 ||
      g_ascii_strcasecmp(charset.c_str(), "utf8") == 0) {
    return valid_utf8(body);
  }
  std::string text;
  while (!body.empty()) {
    Converted part = convert(body, charset);
    if (!part.error) {
      // A character cut off at the end is left unread rather than reported.
      return part.read < body.size() ? text + part.text + std::string(kReplacement)
                                     : text + part.text;
    }
    // Only illegal or truncated sequences are skipped over.
    const bool bad_bytes =
        g_error_matches(part.error.get(), G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE) ||
        g_error_matches(part.error.get(), G_CONVERT_ERROR, G_CONVERT_ERROR_PARTIAL_INPUT);
    // A character set iconv does not know is read as UTF-8.
    if (!bad_bytes) return text + valid_utf8(body);
    // Keep what decoded before the bad bytes, replace one byte, go on after it.
    const auto good = body.substr(0, part.read);
    if (!good.empty()) {
      // The good prefix is converted a second time because a failed g_convert returns no text,
      // only how many bytes it read.
      Converted prefix = convert(good, charset);
      if (prefix.error) return text + valid_utf8(body);
      text += prefix.text;
    }
    text += kReplacement;
    // Skips the good bytes plus one bad byte; with `read` 3, decoding resumes at offset 4.
    body.remove_prefix(part.read + 1);
  }
  // Reached only when the skipped bad byte was the last one.
  return text;
}

}  // namespace tindral
