// The route table: host split between the API and the sign-in front-end, CORS, body limits,
// static files, and JSON errors for everything under /api/ and /v1/. It answers requests the
// listener has read whole; it knows nothing of connections.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts.h"
#include "auth_api.h"
#include "blob_store.h"
#include "feedback_api.h"
#include "http_types.h"
#include "notes_api.h"
#include "request_context.h"
#include "uploads_api.h"

namespace tindral {

struct HttpSettings {
  std::string auth_host = "auth.localhost";
  std::vector<std::string> allowed_origins;
  size_t max_body_bytes = 8 * 1024 * 1024;
  size_t max_upload_bytes = 32 * 1024 * 1024;
  std::optional<std::string> web_root;
  std::optional<std::string> updates_dir;
  ProxySettings proxy;
};

struct Services {
  Accounts& accounts;
  AuthApi& auth;
  NotesApi& notes;
  UploadsApi& uploads;
  FeedbackApi& feedback;
  const BlobStore& blobs;
};

// The host name of a Host header value: no port, lower-cased, IPv6 brackets kept.
std::string host_name(std::string_view host_header);

class HttpApp {
 public:
  HttpApp(const Services& services, HttpSettings settings);
  ~HttpApp();
  HttpApp(const HttpApp&) = delete;
  HttpApp& operator=(const HttpApp&) = delete;

  HttpResponse handle(const HttpRequest& request) const;
  // The largest body a request to the path may carry.
  size_t body_limit(std::string_view path) const;

 private:
  class Router;
  std::unique_ptr<Router> router_;
};

}  // namespace tindral
