// What the service learns about a request's sender beyond its body: the client's address and
// scheme (through trusted proxies), whether a browser call that sets the session cookie may
// be trusted, and the headers that protect pages of the web build.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace tindral {

struct ProxySettings {
  // Peers whose X-Forwarded-For and X-Forwarded-Proto are believed; no one's by default.
  std::vector<std::string> trusted_proxies;
  // The service is reached over https whatever the connection says (an https public URL).
  bool public_https = false;
};

struct Client {
  std::string address;
  bool https = false;  // the browser reached the service over https: cookies get Secure
};

// The client behind the connection from `peer`: a trusted proxy's forwarded address (the last
// hop that is not itself a trusted proxy) and scheme, else the peer itself.
Client client_of(std::string_view peer, std::string_view forwarded_for,
                 std::string_view forwarded_proto, const ProxySettings& settings);

// Why a call that sets or clears the session cookie is refused, if it is: a body must be
// JSON (415 otherwise: a form or text/plain post is what another site can send without the
// browser asking first), and a browser's Origin must be an allowed one or the service's own
// (403 otherwise).
std::optional<ApiError> cookie_call_refusal(std::string_view content_type, bool has_body,
                                            std::string_view origin, std::string_view host,
                                            const std::vector<std::string>& allowed_origins);

// The content policy of the web build's pages: the desktop build's, and no framing by others.
inline constexpr std::string_view kWebContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: http: https:; "
    "media-src 'self' data: blob: http: https:; font-src 'self' data:; "
    "connect-src 'self' http: https: ws: wss:; "
    "frame-src 'self' https://www.youtube-nocookie.com https://www.youtube.com; "
    "worker-src 'self' blob:; frame-ancestors 'none'";

// The headers every file of the web build and the update feed is sent with.
const std::vector<std::pair<std::string, std::string>>& web_page_headers();

}  // namespace tindral
