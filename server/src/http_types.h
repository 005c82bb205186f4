// A request and an answer as the route table sees them, apart from the HTTP library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reply.h"

namespace tindral {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string path;   // as sent, without the query
  std::string query;  // after '?', as sent
  HeaderList headers;
  std::string body;
  std::string peer;  // the connection's remote address

  // The first value of a header (names compare without case), or "".
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
  // A query parameter, percent-decoded, or "".
  std::string param(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  HeaderList headers;  // Content-Type among them
  std::string body;
  BodyWriter stream;                // when set, the body is written by it, chunked
  std::optional<std::string> file;  // when set, the body is this file on disk
};

// "%41b+c" -> "Ab c" for query values; nullopt for a malformed escape.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);

}  // namespace tindral
