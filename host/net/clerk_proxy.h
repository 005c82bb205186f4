#pragma once

// The sign-in proxy: performs the interface's requests to the sign-in front end with a cookie
// store that belongs to the host and is saved to a file after every completed call, so the
// session outlives the process.

#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "net/curl_handles.h"

namespace tindral {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ProxyRequest {
  std::string method;
  std::string url;
  HeaderList headers;               // in the page's order
  std::optional<std::string> body;  // none: the request carries no body
};

struct ProxyResponse {
  long status = 0;
  HeaderList headers;  // lower-case names, repeated headers as separate pairs
  std::string body;    // UTF-8
};

struct ClerkSettings {
  std::filesystem::path cookie_file;
  std::string auth_origin;  // the only origin requests may go to, e.g. "https://auth.example"
  std::string origin;       // sent as the Origin of every request
};

// Scheme, host and port of an address, lower-cased, the port spelled out even when it is the
// scheme's default.
struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const UrlOrigin&) const = default;
};

class ClerkProxy {
 public:
  // Creates the cookie file's folder, private to the user (a failure is ignored), and loads
  // the persistent cookies; a missing or malformed file starts an empty store. Fails when the
  // sign-in origin is not an http or https address.
  static Result<std::unique_ptr<ClerkProxy>> create(ClerkSettings settings);

  ClerkProxy(const ClerkProxy&) = delete;
  ClerkProxy& operator=(const ClerkProxy&) = delete;

  // Performs one request and saves the cookie file once the answer is complete. Safe to call
  // from several threads at once.
  Result<ProxyResponse> fetch(const ProxyRequest& request);

 private:
  ClerkProxy(ClerkSettings settings, UrlOrigin auth_origin);

  static void lock_store(CURL*, curl_lock_data, curl_lock_access, void* self);
  static void unlock_store(CURL*, curl_lock_data, void* self);

  CurlEasy new_handle() const;
  void load_cookies();
  void save_cookies(CURL* handle);

  ClerkSettings settings_;
  UrlOrigin auth_origin_;
  // The one lock of the cookie store: libcurl takes it around every read and update of the
  // shared cookies, and a save holds it while it lists them and writes the file. Recursive,
  // because listing the cookies takes it again on the same thread.
  std::recursive_mutex store_lock_;
  CurlShare share_;
};

}  // namespace tindral
