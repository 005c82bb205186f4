#include "net/clerk_proxy.h"

#include <glib.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>

#include "core/app_paths.h"
#include "net/charset.h"
#include "net/cookie_file.h"

namespace tindral {
namespace {

// Headers of the page that are never forwarded: the client sets its own host, length,
// connection and encoding, the cookie store supplies the cookies and the origin is ours.
const std::set<std::string, std::less<>> kRequestHeadersDropped = {
    "host", "origin", "referer", "cookie", "connection", "content-length", "accept-encoding"};

// Headers of the answer the page never sees: cookies stay in the store, and the body it gets
// is already whole and decoded.
const std::set<std::string, std::less<>> kAnswerHeadersDropped = {
    "set-cookie", "transfer-encoding", "content-encoding", "content-length"};

constexpr long kMaxRedirects = 10;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return g_ascii_tolower(static_cast<char>(c)); });
  return out;
}

// An HTTP token: a method or a header name.
bool is_token(std::string_view text) {
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return g_ascii_isalnum(static_cast<char>(c)) ||
           kSymbols.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// What a header value may carry: no control characters other than tab.
bool is_field_value(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; });
}

// Tab or visible ASCII only: anything else is left out of the answer.
bool is_visible_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

std::string url_part(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return "";
  const CurlText owned(text);
  return owned.get();
}

Result<CurlUrl> parse_url(const std::string& url, const char* base = nullptr) {
  CurlUrl parsed(curl_url());
  if (!parsed) return Error{"out of memory"};
  if (base != nullptr && curl_url_set(parsed.get(), CURLUPART_URL, base, 0) != CURLUE_OK) {
    return Error{"invalid url: " + std::string(base)};
  }
  // With a base set, a relative address is resolved against it.
  if (const CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
      rc != CURLUE_OK) {
    return Error{"invalid url: " + std::string(curl_url_strerror(rc))};
  }
  return parsed;
}

UrlOrigin origin_of(CURLU* url) {
  return {lower(url_part(url, CURLUPART_SCHEME)), lower(url_part(url, CURLUPART_HOST)),
          url_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// The request's address, parsed; only addresses of the sign-in origin (scheme, host and port)
// are accepted, so the command cannot fetch anything else for a page.
Result<CurlUrl> allowed_url(const std::string& url, const UrlOrigin& allowed) {
  auto parsed = parse_url(url);
  if (!parsed) return parsed;
  if (origin_of(parsed.value().get()) != allowed) return Error{"url not allowed: " + url};
  return parsed;
}

// Redirects are followed only within the sign-in origin. Each answer head is checked as it
// ends, before the client acts on its Location: one that leads elsewhere ends the transfer.
struct RedirectGuard {
  CURL* handle;
  const UrlOrigin* allowed;
  std::string refused;  // the address of a refused redirect
};

std::size_t check_redirect(char* data, std::size_t size, std::size_t count, void* guard_ptr) {
  auto* guard = static_cast<RedirectGuard*>(guard_ptr);
  const std::string_view line(data, size * count);
  if (line != "\r\n" && line != "\n") return size * count;  // not the end of a head
  long status = 0;
  curl_easy_getinfo(guard->handle, CURLINFO_RESPONSE_CODE, &status);
  curl_header* location = nullptr;
  if (status < 300 || status > 399 ||
      curl_easy_header(guard->handle, "location", 0, CURLH_HEADER, -1, &location) != CURLHE_OK) {
    return size * count;
  }
  const char* current = nullptr;
  curl_easy_getinfo(guard->handle, CURLINFO_EFFECTIVE_URL, &current);
  const auto target = parse_url(location->value, current);
  if (target && origin_of(target.value().get()) == *guard->allowed) return size * count;
  guard->refused = target ? url_part(target.value().get(), CURLUPART_URL) : location->value;
  return 0;  // ends the transfer with a write error
}

// The page's headers as the client's header lines, plus the origin and the suppression of
// the client's own defaults that the page did not ask for.
Result<CurlList> header_lines(const HeaderList& headers, const std::string& origin) {
  CurlList lines;
  bool has_content_type = false;
  bool has_expect = false;
  for (const auto& [name, value] : headers) {
    const std::string key = lower(name);
    if (kRequestHeadersDropped.contains(key)) continue;
    if (!is_token(name)) return Error{"invalid header name: " + name};
    if (!is_field_value(value)) return Error{"invalid header value for " + name};
    has_content_type = has_content_type || key == "content-type";
    has_expect = has_expect || key == "expect";
    // "Name;" is how the client sends a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    if (!append(lines, line.c_str())) return Error{"out of memory"};
  }
  std::vector<std::string> extra = {"Origin: " + origin};
  if (!has_content_type) extra.emplace_back("Content-Type:");  // no form type for bodies
  if (!has_expect) extra.emplace_back("Expect:");              // send bodies straight away
  for (const auto& line : extra) {
    if (!append(lines, line.c_str())) return Error{"out of memory"};
  }
  return lines;
}

HeaderList answer_headers(CURL* handle) {
  HeaderList headers;
  curl_header* previous = nullptr;
  // Request -1: the headers of the last answer, after any redirects.
  while (curl_header* header = curl_easy_nextheader(handle, CURLH_HEADER, -1, previous)) {
    previous = header;
    std::string name = lower(header->name);
    const std::string_view value = header->value != nullptr ? header->value : "";
    if (kAnswerHeadersDropped.contains(name) || !is_visible_ascii(value)) continue;
    headers.emplace_back(std::move(name), std::string(value));
  }
  return headers;
}

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

bool has_no_body(long status) { return status == 204 || status == 205 || status == 304; }

std::once_flag curl_initialised;

}  // namespace

ClerkProxy::ClerkProxy(ClerkSettings settings, UrlOrigin auth_origin)
    : settings_(std::move(settings)), auth_origin_(std::move(auth_origin)) {}

Result<std::unique_ptr<ClerkProxy>> ClerkProxy::create(ClerkSettings settings) {
  std::call_once(curl_initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const auto auth_url = parse_url(settings.auth_origin);
  UrlOrigin auth_origin = auth_url ? origin_of(auth_url.value().get()) : UrlOrigin{};
  if (auth_origin.scheme != "http" && auth_origin.scheme != "https") {
    return Error{"invalid sign-in origin: " + settings.auth_origin};
  }
  (void)make_private_folder(settings.cookie_file.parent_path());

  std::unique_ptr<ClerkProxy> proxy(new ClerkProxy(std::move(settings), std::move(auth_origin)));
  proxy->share_.reset(curl_share_init());
  CURLSH* share = proxy->share_.get();
  if (share == nullptr ||
      curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &ClerkProxy::lock_store) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &ClerkProxy::unlock_store) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_USERDATA, proxy.get()) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK ||
      !proxy->new_handle()) {
    return Error{"failed to build Clerk proxy HTTP client"};
  }
  proxy->load_cookies();
  return proxy;
}

void ClerkProxy::lock_store(CURL*, curl_lock_data, curl_lock_access, void* self) {
  static_cast<ClerkProxy*>(self)->store_lock_.lock();
}

void ClerkProxy::unlock_store(CURL*, curl_lock_data, void* self) {
  static_cast<ClerkProxy*>(self)->store_lock_.unlock();
}

// A client handle on the shared cookie store, with the cookie engine on.
CurlEasy ClerkProxy::new_handle() const {
  CurlEasy handle(curl_easy_init());
  if (!handle || curl_easy_setopt(handle.get(), CURLOPT_SHARE, share_.get()) != CURLE_OK ||
      curl_easy_setopt(handle.get(), CURLOPT_COOKIEFILE, "") != CURLE_OK) {
    return nullptr;
  }
  return handle;
}

void ClerkProxy::load_cookies() {
  std::ifstream file(settings_.cookie_file, std::ios::binary);
  if (!file) return;
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto lines = read_cookie_file(text, std::time(nullptr));
  if (!lines) return;  // a damaged file costs the stored session, nothing more
  const CurlEasy handle = new_handle();
  for (const auto& line : lines.value()) {
    curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, line.c_str());
  }
}

// Writes the whole store while holding its lock, so the file is always one snapshot. The
// file is private to the user and replaced in one step; a failed write is skipped.
void ClerkProxy::save_cookies(CURL* handle) {
  const std::lock_guard hold(store_lock_);
  curl_slist* listed = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &listed) != CURLE_OK) return;
  const CurlList owned(listed);
  std::vector<std::string> lines;
  for (const curl_slist* item = listed; item != nullptr; item = item->next) {
    lines.emplace_back(item->data);
  }
  const std::string text = cookie_file_text(lines, std::time(nullptr));
  GError* error = nullptr;
  if (!g_file_set_contents_full(settings_.cookie_file.c_str(), text.data(),
                                static_cast<gssize>(text.size()), G_FILE_SET_CONTENTS_CONSISTENT,
                                0600, &error)) {
    g_error_free(error);
  }
}

Result<ProxyResponse> ClerkProxy::fetch(const ProxyRequest& request) {
  if (!is_token(request.method)) return Error{"invalid HTTP method"};
  auto url = allowed_url(request.url, auth_origin_);
  if (!url) return Error{url.error()};
  auto headers = header_lines(request.headers, settings_.origin);
  if (!headers) return Error{headers.error()};
  CurlEasy handle = new_handle();
  if (!handle) return Error{"failed to start the request"};
  CURL* h = handle.get();

  std::string raw_body;
  char error_text[CURL_ERROR_SIZE] = {};
  RedirectGuard guard{h, &auth_origin_, {}};
  curl_easy_setopt(h, CURLOPT_CURLU, url.value().get());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.value().get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, auth_origin_.scheme.c_str());
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, auth_origin_.scheme.c_str());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &check_redirect);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &guard);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // every encoding the client decodes
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &raw_body);
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    if (request.method != "POST") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  } else if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  if (const CURLcode rc = curl_easy_perform(h); rc != CURLE_OK) {
    if (!guard.refused.empty()) return Error{"redirect not allowed: " + guard.refused};
    return Error{error_text[0] != '\0' ? error_text : curl_easy_strerror(rc)};
  }

  ProxyResponse response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.headers = answer_headers(h);
  if (!has_no_body(response.status)) {
    const char* content_type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type);
    response.body = decode_text(raw_body, charset_of(content_type != nullptr ? content_type : ""));
  }
  save_cookies(h);
  return response;
}

}  // namespace tindral
