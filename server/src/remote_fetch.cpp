/*
 * Downloads one image over http or https with a libcurl easy handle. A Transfer shared by two
 * callbacks carries the limits and the outcome: open_socket checks each address against the policy
 * before a socket is opened, and write_body checks status and content type at the first body
 * chunk, then appends within the size limit. fetch_image sets the options, runs the transfer and
 * maps the flags and curl's result code to a single API error or the fetched bytes.
 */
#include "remote_fetch.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace tindral {

namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// The flags record why a callback stopped the transfer, since curl reports only its own result
// code; `type` also marks that the first chunk was already checked.
struct Transfer {
  CURL* curl = nullptr;
  const FetchLimits* limits = nullptr;
  const AddressPolicy* allow = nullptr;
  std::string body;
  bool refused_address = false;
  bool too_large = false;
  bool not_image = false;
  bool bad_status = false;
  std::optional<MediaType> type;
};

// Called for every connection curl opens, redirects included, so each address reached passes
// through the policy.
curl_socket_t open_socket(void* clientp, curlsocktype, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(clientp);
  if (!(*t->allow)(&address->addr)) {
    t->refused_address = true;
    // Curl then fails the transfer; the flag lets fetch_image report the refused address instead
    // of a connection error.
    return CURL_SOCKET_BAD;
  }
  // SOCK_CLOEXEC keeps the socket from passing into a program started with exec.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

size_t write_body(char* data, size_t size, size_t count, void* userp) {
  auto* t = static_cast<Transfer*>(userp);
  const size_t length = size * count;
  if (!t->type) {
    // Checked at the first byte of the final answer, before anything is kept.
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
      t->bad_status = true;
      // Returning fewer bytes than were given makes curl abort the transfer with a write error.
      return 0;
    }
    const char* content_type = nullptr;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_TYPE, &content_type);
    const auto type = find_media_type(content_type ? content_type : "");
    if (!type || !type->image) {
      t->not_image = true;
      return 0;
    }
    t->type = type;
  }
  // The limit counts all chunks together: with 1024 allowed, a 4096-byte answer is stopped at the
  // chunk that crosses it.
  if (t->body.size() + length > t->limits->max_bytes) {
    t->too_large = true;
    return 0;
  }
  t->body.append(data, length);
  return length;
}

// Parses with curl's own URL parser, so the scheme is judged as curl will read it; anything it
// cannot parse is refused.
bool http_url(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  const std::string text(url);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  char* raw = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, CurlStringDeleter> scheme(raw);
  const std::string_view s(scheme.get());
  return s == "http" || s == "https";
}

}  // namespace

ApiResult<FetchedImage> fetch_image(std::string_view url, const FetchLimits& limits,
                                    const AddressPolicy& allow) {
  // A URL longer than 4096 characters is refused before parsing, and no connection is made for any
  // refusal here.
  if (url.size() > 4096 || !http_url(url))
    return api_error(400, "url must be an http or https address");
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return api_error(500, "cannot start the download");
  Transfer t;
  t.curl = curl.get();
  t.limits = &limits;
  t.allow = &allow;
  const std::string text(url);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, text.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects stay limited to http and https, like the first request.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.max_redirects);
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // a proxy would hide the address actually reached
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.timeout_ms);
  // Connecting gets at most 5 seconds, less when the whole timeout is shorter.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(limits.timeout_ms, 5000L));
  // Lets curl refuse an answer whose announced length is already too large, before any body
  // arrives.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Tindral-Rehost/1");
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, open_socket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

  // Checked first because a refused socket also shows up in rc as a connection failure.
  if (t.refused_address) return api_error(400, "url points to an address that is not public");
  if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) return api_error(413, "image is too large");
  if (rc == CURLE_OPERATION_TIMEDOUT) return api_error(504, "the image download timed out");
  if (rc == CURLE_TOO_MANY_REDIRECTS) return api_error(502, "too many redirects");
  // A non-2xx final answer with an empty body never reaches write_body, so the status is checked
  // here as well.
  if (t.bad_status || (rc == CURLE_OK && (status < 200 || status > 299))) {
    return api_error(502, "the image host answered " + std::to_string(status));
  }
  // A refused content type also ends with a write error; it is left for the 415 below.
  if (rc != CURLE_OK && !t.not_image) {
    return api_error(502, std::string("could not download the image: ") + curl_easy_strerror(rc));
  }
  // Also reached by a 2xx answer with no body, since write_body never ran and no type was set.
  if (!t.type) return api_error(415, "url does not point to a PNG, JPEG, SVG, GIF or WebP image");
  return FetchedImage{std::move(t.body), *t.type};
}

}  // namespace tindral
