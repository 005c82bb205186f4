// Wires the endpoints into an httplib::Server: host split between the API and the sign-in
// front-end, CORS, body limits, static files and JSON errors for everything under /api/.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts.h"
#include "auth_api.h"
#include "blob_store.h"
#include "feedback_api.h"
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

// Installs the routes on construction; the server's handlers use it, so it must outlive them.
class HttpApp {
 public:
  HttpApp(httplib::Server& server, const Services& services, HttpSettings settings);
  ~HttpApp();
  HttpApp(const HttpApp&) = delete;
  HttpApp& operator=(const HttpApp&) = delete;

 private:
  class Router;
  std::unique_ptr<Router> router_;
};

}  // namespace tindral
