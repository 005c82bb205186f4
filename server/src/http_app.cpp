#include "http_app.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace tindral {

using nlohmann::json;

namespace {

constexpr char kJson[] = "application/json; charset=utf-8";
constexpr size_t kWorkers = 32;

void send(httplib::Response& res, Reply reply) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  if (reply.status == 204) return;
  if (reply.stream) {
    res.set_chunked_content_provider(
        kJson, [stream = std::move(reply.stream)](size_t, httplib::DataSink& sink) {
          stream([&sink](std::string_view piece) {
            return piece.empty() || sink.write(piece.data(), piece.size());
          });
          sink.done();
          return true;
        });
    return;
  }
  res.body = reply.raw_json ? *reply.raw_json : reply.body.dump();
  res.set_header("Content-Type", kJson);
}

void send_error(httplib::Response& res, int status, std::string message) {
  send(res, error_reply({status, std::move(message)}));
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

const char* status_text(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 401:
      return "not signed in";
    case 404:
      return "not found";
    case 405:
      return "method not allowed";
    case 413:
      return "request body too large";
    case 414:
      return "request address too long";
    case 415:
      return "unsupported media type";
    default:
      return status >= 500 ? "internal error" : "request failed";
  }
}

}  // namespace

class HttpApp::Router {
 public:
  Router(httplib::Server& server, const Services& services, HttpSettings settings)
      : server_(server), s_(services), settings_(std::move(settings)) {}

  void install() {
    server_.set_payload_max_length(std::max(settings_.max_body_bytes, settings_.max_upload_bytes));
    server_.set_keep_alive_max_count(1000);
    // httplib holds a worker for each open connection until it idles out, so the pool must be
    // larger than the connections clients keep open at once (browsers: 6 per origin).
    server_.new_task_queue = [] {
      return std::make_unique<httplib::ThreadPool>(kWorkers).release();
    };
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return pre_route(req, res);
    });
    // httplib calls this for every answer of 400 and above; ours already carry a JSON body.
    server_.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          res.set_content(json{{"error", status_text(res.status)}}.dump(), kJson);
          return httplib::Server::HandlerResponse::Handled;
        }));
    server_.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
          try {
            std::rethrow_exception(ep);
          } catch (const std::exception& e) {
            std::cerr << "tindral-server: " << req.method << " " << req.path
                      << " failed: " << e.what() << "\n";
          } catch (...) {
            std::cerr << "tindral-server: " << req.method << " " << req.path << " failed\n";
          }
          send_error(res, 500, "internal error");
        });
    // Files of the web build and the feed; the page fallback sets the same headers itself.
    server_.set_file_request_handler([](const httplib::Request&, httplib::Response& res) {
      for (const auto& [name, value] : web_page_headers()) res.set_header(name, value);
    });
    if (settings_.updates_dir) server_.set_mount_point("/updates", *settings_.updates_dir);
    if (settings_.web_root) server_.set_mount_point("/", *settings_.web_root);
    auth_routes();
    notes_routes();
    other_routes();
    fallback_routes();
  }

 private:
  using Handler = std::function<Reply(const httplib::Request&, const Caller&)>;

  bool is_auth_host(const httplib::Request& req) const {
    return host_name(req.get_header_value("Host")) == settings_.auth_host;
  }

  bool origin_allowed(const std::string& origin) const {
    return std::find(settings_.allowed_origins.begin(), settings_.allowed_origins.end(), origin) !=
           settings_.allowed_origins.end();
  }

  httplib::Server::HandlerResponse pre_route(const httplib::Request& req, httplib::Response& res) {
    using HR = httplib::Server::HandlerResponse;
    const bool auth = is_auth_host(req);
    const std::string origin = req.get_header_value("Origin");
    const bool cors = !origin.empty() && origin_allowed(origin) && !starts_with(req.path, "/blob/");
    if (cors) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
      if (auth) res.set_header("Access-Control-Allow-Credentials", "true");
    }
    if (req.method == "OPTIONS") {
      if (!cors) {
        send_error(res, 403, "origin not allowed");
        return HR::Handled;
      }
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods",
                     auth ? "GET, POST, OPTIONS" : "GET, POST, PUT, PATCH, DELETE, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      res.set_header("Access-Control-Max-Age", "600");
      return HR::Handled;
    }
    // The auth host serves only the sign-in front-end. The API host serves it too, so the web
    // build's pages can sign in on their own origin (a cookie of the auth host would belong to
    // another site there).
    if (auth && !starts_with(req.path, "/v1/")) {
      send_error(res, 404, "not found");
      return HR::Handled;
    }
    if (req.has_header("Content-Length")) {
      const auto length = req.get_header_value<uint64_t>("Content-Length");
      if (length > limit_for(req)) {
        send_error(res, 413, "request body too large");
        res.set_header("Connection", "close");
        return HR::Handled;
      }
    }
    return HR::Unhandled;
  }

  size_t limit_for(const httplib::Request& req) const {
    return req.path == "/api/blob/upload" ? settings_.max_upload_bytes : settings_.max_body_bytes;
  }

  // Runs `handler` for the user of the request's bearer token; 401 without a valid one.
  httplib::Server::Handler authed(Handler handler) {
    return
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
          if (req.body.size() > limit_for(req))
            return send_error(res, 413, "request body too large");
          const std::string header = req.get_header_value("Authorization");
          constexpr std::string_view kBearer = "Bearer ";
          const auto user =
              starts_with(header, kBearer)
                  ? s_.accounts.token_user(std::string_view(header).substr(kBearer.size()))
                  : std::nullopt;
          if (!user) return send_error(res, 401, "missing or expired token");
          send(res, handler(req, Caller{user->id}));
        };
  }

  static std::string session_of(const httplib::Request& req) {
    return session_cookie_value(req.get_header_value("Cookie"));
  }

  Client client(const httplib::Request& req) const {
    return client_of(req.remote_addr, req.get_header_value("X-Forwarded-For"),
                     req.get_header_value("X-Forwarded-Proto"), settings_.proxy);
  }

  using CookieHandler = std::function<Reply(const httplib::Request&, const Client&)>;

  // A call that sets or clears the session cookie: refused unless JSON from a trusted origin.
  httplib::Server::Handler cookie_call(CookieHandler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& req,
                                                httplib::Response& res) {
      const auto refusal = cookie_call_refusal(
          req.get_header_value("Content-Type"), !req.body.empty(), req.get_header_value("Origin"),
          req.get_header_value("Host"), settings_.allowed_origins);
      send(res, refusal ? error_reply(*refusal) : handler(req, client(req)));
    };
  }

  void auth_routes() {
    server_.Post("/v1/sign_up", cookie_call([this](const auto& req, const Client& client) {
                   return s_.auth.sign_up(req.body, client);
                 }));
    server_.Post("/v1/sign_in", cookie_call([this](const auto& req, const Client& client) {
                   return s_.auth.sign_in(req.body, client);
                 }));
    server_.Post("/v1/sign_in/ticket", cookie_call([this](const auto& req, const Client& client) {
                   return s_.auth.sign_in_with_ticket(req.body, client);
                 }));
    server_.Post("/v1/sign_out", cookie_call([this](const auto& req, const Client& client) {
                   return s_.auth.sign_out(session_of(req), client);
                 }));
    server_.Get("/v1/session", [this](const httplib::Request& req, httplib::Response& res) {
      send(res, s_.auth.session(session_of(req)));
    });
    server_.Post("/v1/tokens", [this](const httplib::Request& req, httplib::Response& res) {
      send(res, s_.auth.token(session_of(req)));
    });
  }

  void notes_routes() {
    server_.Get("/api/notes", authed([this](const auto&, const Caller& caller) {
                  return s_.notes.list(caller);
                }));
    server_.Post("/api/notes", authed([this](const httplib::Request& req, const Caller& caller) {
                   return s_.notes.create(caller, req.body);
                 }));
    server_.Patch("/api/notes/(.+)",
                  authed([this](const httplib::Request& req, const Caller& caller) {
                    return s_.notes.update(caller, req.matches[1].str(), req.body);
                  }));
    server_.Delete("/api/notes/(.+)",
                   authed([this](const httplib::Request& req, const Caller& caller) {
                     return s_.notes.remove(caller, req.matches[1].str());
                   }));
    server_.Get("/api/keys", authed([this](const auto&, const Caller& caller) {
                  return s_.notes.get_key_record(caller);
                }));
    server_.Put("/api/keys", authed([this](const httplib::Request& req, const Caller& caller) {
                  return s_.notes.put_key_record(caller, req.body);
                }));
    server_.Post("/api/keys", authed([this](const httplib::Request& req, const Caller& caller) {
                   if (req.get_param_value("action") != "desktop-signin-token") {
                     return error_reply({400, "unknown action"});
                   }
                   return s_.auth.desktop_ticket(caller);
                 }));
  }

  void other_routes() {
    server_.Post("/api/blob/upload",
                 authed([this](const httplib::Request& req, const Caller& caller) {
                   const std::string type = req.get_header_value("Content-Type");
                   if (starts_with(type, "application/json"))
                     return s_.uploads.copy(caller, req.body);
                   return s_.uploads.upload(req.get_param_value("filename"),
                                            req.get_param_value("mimetype"), req.body);
                 }));
    server_.Get("/api/cms/settings",
                authed([](const auto&, const Caller&) { return cms_settings(); }));
    server_.Post("/api/feedback", authed([this](const httplib::Request& req, const Caller& caller) {
                   return s_.feedback.submit(caller, req.body);
                 }));
    server_.Get("/api/feedback/([^/]+)",
                [this](const httplib::Request& req, httplib::Response& res) {
                  send(res, s_.feedback.status(req.matches[1].str()));
                });
    server_.Get("/blob/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
      serve_blob(req.matches[1].str(), res);
    });
  }

  void serve_blob(const std::string& name, httplib::Response& res) const {
    const auto blob = s_.blobs.find(name);
    if (!blob) return send_error(res, 404, "not found");
    std::ifstream in(blob->path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_header("X-Content-Type-Options", "nosniff");
    // An SVG opened on its own must not run script or load anything.
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.set_header("Access-Control-Allow-Origin", "*");
    res.body = std::move(bytes);
    res.set_header("Content-Type", std::string(blob->content_type));
  }

  void fallback_routes() {
    // The web build routes in the page, so unknown page paths get its index.html.
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      const bool page = !starts_with(req.path, "/api/") && !starts_with(req.path, "/updates/") &&
                        !starts_with(req.path, "/blob/") && req.path != "/api";
      const auto index = settings_.web_root
                             ? std::filesystem::path(*settings_.web_root) / "index.html"
                             : std::filesystem::path();
      std::error_code ec;
      if (!page || index.empty() || !std::filesystem::is_regular_file(index, ec)) {
        return send_error(res, 404, "not found");
      }
      std::ifstream in(index, std::ios::binary);
      for (const auto& [name, value] : web_page_headers()) res.set_header(name, value);
      res.set_content(
          std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
          "text/html; charset=utf-8");
    });
  }

  httplib::Server& server_;
  Services s_;
  HttpSettings settings_;
};

std::string host_name(std::string_view host) {
  std::string_view name = host;
  if (starts_with(host, "[")) {
    const auto close = host.find(']');
    name = host.substr(0, close == std::string_view::npos ? host.size() : close + 1);
  } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
  }
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

HttpApp::HttpApp(httplib::Server& server, const Services& services, HttpSettings settings)
    : router_(std::make_unique<Router>(server, services, std::move(settings))) {
  router_->install();
}

HttpApp::~HttpApp() = default;

}  // namespace tindral
