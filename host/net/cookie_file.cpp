/*
 * Converts cookies between the libcurl engine's tab-separated lines and a file of one JSON object
 * per line. Writing parses each engine line into a Cookie and keeps it only if its expiry is after
 * `now`. Reading parses each nonblank JSON line, rejects the whole text at the first malformed
 * one, and turns unexpired cookies back into engine lines. Both directions drop expired cookies
 * and session cookies (expiry 0), so a round trip returns only the persistent ones that are still
 * valid.
 */
#include "net/cookie_file.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

namespace tindral {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// One cookie as the engine lists it: domain, subdomain flag, path, secure flag, expiry, name
// and value, separated by tabs; "#HttpOnly_" before the domain marks an HttpOnly cookie.
struct Cookie {
  std::string domain;
  bool include_subdomains = false;
  std::string path;
  bool secure = false;
  bool http_only = false;
  std::int64_t expires = 0;  // epoch seconds; 0 for a session cookie
  std::string name;
  std::string value;
};

std::optional<Cookie> parse_engine_line(std::string_view line) {
  std::vector<std::string_view> fields;
  // Exactly six tabs are split off and the seventh field is the rest of the line, so a value
  // containing tabs stays whole; fewer than six tabs rejects the line.
  for (int i = 0; i < 6; ++i) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  fields.push_back(line);
  Cookie cookie;
  std::string_view domain = fields[0];
  if (domain.starts_with(kHttpOnlyPrefix)) {
    cookie.http_only = true;
    domain.remove_prefix(kHttpOnlyPrefix.size());
  }
  cookie.domain = domain;
  // Only the exact text "TRUE" sets a flag; any other text reads as false.
  cookie.include_subdomains = fields[1] == "TRUE";
  cookie.path = fields[2];
  cookie.secure = fields[3] == "TRUE";
  try {
    // stoll accepts leading digits, so "12abc" gives 12; text that is not numeric or is out of
    // range throws, and the line is skipped.
    cookie.expires = std::stoll(std::string(fields[4]));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  cookie.name = fields[5];
  cookie.value = fields[6];
  return cookie;
}

std::string engine_line(const Cookie& c) {
  auto flag = [](bool on) { return on ? "TRUE" : "FALSE"; };
  std::ostringstream line;
  line << (c.http_only ? kHttpOnlyPrefix : "") << c.domain << '\t' << flag(c.include_subdomains)
       << '\t' << c.path << '\t' << flag(c.secure) << '\t' << c.expires << '\t' << c.name << '\t'
       << c.value;
  return line.str();
}

Json to_json(const Cookie& c) {
  return {{"domain", c.domain},      {"includeSubdomains", c.include_subdomains},
          {"path", c.path},          {"secure", c.secure},
          {"httpOnly", c.http_only}, {"expires", c.expires},
          {"name", c.name},          {"value", c.value}};
}

// A text field may not hold what would split the engine's line.
bool plain_field(const std::string& text) {
  return text.find_first_of("\t\r\n") == std::string::npos;
}

std::optional<Cookie> from_json(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  try {
    // at() throws on a missing key and get<> on a wrong type; both are caught below as a malformed
    // cookie, e.g. "expires":"soon".
    Cookie c{j.at("domain").get<std::string>(), j.at("includeSubdomains").get<bool>(),
             j.at("path").get<std::string>(),   j.at("secure").get<bool>(),
             j.at("httpOnly").get<bool>(),      j.at("expires").get<std::int64_t>(),
             j.at("name").get<std::string>(),   j.at("value").get<std::string>()};
    for (const auto* text : {&c.domain, &c.path, &c.name, &c.value}) {
      if (!plain_field(*text)) return std::nullopt;
    }
    // An empty domain or name is rejected; an empty path or value is allowed.
    if (c.domain.empty() || c.name.empty()) return std::nullopt;
    return c;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string cookie_file_text(const std::vector<std::string>& engine_lines, std::int64_t now) {
  std::string text;
  for (const auto& line : engine_lines) {
    const auto cookie = parse_engine_line(line);
    if (!cookie || cookie->expires <= now) continue;
    // Compact output, one object per line; invalid UTF-8 in a field is replaced instead of
    // throwing.
    text += to_json(*cookie).dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
  }
  return text;
}

Result<std::vector<std::string>> read_cookie_file(std::string_view text, std::int64_t now) {
  std::vector<std::string> lines;
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline is consumed whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // Whitespace-only lines, a lone "\r" among them, are skipped but still counted, so the error's
    // line number matches the file.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    // Parsing without exceptions gives a discarded value for bad JSON, which from_json rejects
    // because it is not an object.
    const auto cookie = from_json(Json::parse(line, nullptr, false));
    if (!cookie) return Error{"malformed cookie on line " + std::to_string(number)};
    // An expiry equal to `now` counts as expired, as on the writing side.
    if (cookie->expires > now) lines.push_back(engine_line(*cookie));
  }
  return lines;
}

}  // namespace tindral
