/*
 * Works out who sent a request from the connection's peer and its forwarding headers, decides
 * whether a cookie-setting call may go ahead, and holds fixed headers for web pages. client_of
 * walks X-Forwarded-For backwards through the listed proxies, and cookie_call_refusal checks the
 * body's type before the Origin.
 */
#include "request_context.h"

#include <algorithm>
#include <cctype>

namespace tindral {

namespace {

// Strips only spaces and tabs, from both ends; an all-blank input comes back empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The comma-separated items of a header, last first.
std::vector<std::string_view> items_last_first(std::string_view header) {
  std::vector<std::string_view> items;
  // Splits with rfind so the items come out last first; empty items, as from "a,,b" or a trailing
  // comma, are dropped, and an empty header gives an empty vector.
  while (true) {
    const auto comma = header.rfind(',');
    const auto item = trim(comma == std::string_view::npos ? header : header.substr(comma + 1));
    if (!item.empty()) items.push_back(item);
    if (comma == std::string_view::npos) return items;
    header = header.substr(0, comma);
  }
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_trusted(std::string_view address, const ProxySettings& settings) {
  return std::find(settings.trusted_proxies.begin(), settings.trusted_proxies.end(), address) !=
         settings.trusted_proxies.end();
}

bool is_json_type(std::string_view content_type) {
  // Parameters after a semicolon are ignored, so "Application/JSON; charset=utf-8" matches; with
  // no semicolon substr keeps the whole value.
  const auto semicolon = content_type.find(';');
  return equals_ignoring_case(trim(content_type.substr(0, semicolon)), "application/json");
}

}  // namespace

Client client_of(std::string_view peer, std::string_view forwarded_for,
                 std::string_view forwarded_proto, const ProxySettings& settings) {
  Client client{std::string(peer), settings.public_https};
  if (!is_trusted(peer, settings)) return client;
  for (const auto hop : items_last_first(forwarded_for)) {
    client.address = std::string(hop);
    if (!is_trusted(hop, settings)) break;
  }
  const auto proto = items_last_first(forwarded_proto);
  // Only the last scheme counts. It can turn https on but never turns public_https off.
  if (!proto.empty() && equals_ignoring_case(proto.front(), "https")) client.https = true;
  return client;
}

std::optional<ApiError> cookie_call_refusal(std::string_view content_type, bool has_body,
                                            std::string_view origin, std::string_view host,
                                            const std::vector<std::string>& allowed_origins) {
  // The body type is checked first, so a non-JSON body gets 415 even from an allowed origin; a
  // call without a body needs no content type.
  if (has_body && !is_json_type(content_type)) {
    return ApiError{415, "the body must be application/json"};
  }
  if (origin.empty()) return std::nullopt;  // not sent by a browser page
  if (std::find(allowed_origins.begin(), allowed_origins.end(), origin) != allowed_origins.end())
    return std::nullopt;
  // The service's own pages: the origin names the host the request was sent to.
  const auto scheme_end = origin.find("://");
  if (scheme_end != std::string_view::npos && !host.empty() &&
      equals_ignoring_case(origin.substr(scheme_end + 3), host)) {
    return std::nullopt;
  }
  return ApiError{403, "origin not allowed"};
}

const std::vector<std::pair<std::string, std::string>>& web_page_headers() {
  static const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Security-Policy", std::string(kWebContentSecurityPolicy)},
      {"X-Frame-Options", "DENY"},
      {"X-Content-Type-Options", "nosniff"},
  };
  return headers;
}

}  // namespace tindral
