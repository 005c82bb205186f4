/*
 * Turns each fully read HttpRequest into an HttpResponse by matching it against a route table
 * built once in the Router constructor. handle works out whether the Host names the auth host and
 * whether the Origin is an allowed cross-origin caller. route then answers preflights, keeps the
 * auth host to /v1/ paths, runs the first route whose path and method match, and otherwise falls
 * back to a 405 with an Allow list or to static files. Handlers wrapped by authed or cookie_call
 * check the bearer token or the cookie-call rules before calling the services, and from_reply
 * turns their Reply into a JSON response.
 */
#include "http_app.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <functional>

#include "http_server.h"
#include "static_files.h"

namespace tindral {

namespace {

constexpr char kJson[] = "application/json; charset=utf-8";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A 204 keeps only the reply's headers, with no Content-Type and no body. Otherwise a stream comes
// first, then pre-serialized raw_json, and only then is the JSON body dumped.
HttpResponse from_reply(Reply reply) {
  HttpResponse response;
  response.status = reply.status;
  response.headers = std::move(reply.headers);
  if (reply.status == 204) return response;
  response.headers.emplace_back("Content-Type", kJson);
  if (reply.stream) {
    response.stream = std::move(reply.stream);
  } else {
    response.body = reply.raw_json ? std::move(*reply.raw_json) : reply.body.dump();
  }
  return response;
}

HttpResponse error(int status, std::string_view message) { return json_error(status, message); }

// "bytes=FIRST-LAST", "bytes=FIRST-" or "bytes=-SUFFIX" against a file of `size` bytes, as
// [first, last]; nullopt for anything else, several ranges included.
std::optional<std::pair<uint64_t, uint64_t>> single_range(std::string_view header, uint64_t size) {
  constexpr std::string_view kUnit = "bytes=";
  // A zero-byte file can satisfy no range, and refusing it here also keeps size - 1 below from
  // wrapping around.
  if (!starts_with(header, kUnit) || size == 0) return std::nullopt;
  header.remove_prefix(kUnit.size());
  const auto dash = header.find('-');
  // The dash is required in every form, and any comma means several ranges, which are refused
  // whole rather than partly served.
  if (dash == std::string_view::npos || header.find(',') != std::string_view::npos) {
    return std::nullopt;
  }
  // Accepts only a full run of decimal digits: empty text, a sign, trailing characters or a value
  // past uint64_t all give nullopt.
  auto number = [](std::string_view text) -> std::optional<uint64_t> {
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  const auto first = number(header.substr(0, dash));
  const auto last = number(header.substr(dash + 1));
  // No first number means the suffix form, the last N bytes clamped to the file: on 1000 bytes
  // "bytes=-200" gives [800, 999] and "bytes=-5000" gives [0, 999]. A zero suffix selects nothing
  // and is refused.
  if (!first) {
    if (!last || *last == 0) return std::nullopt;
    return std::pair{size - std::min(*last, size), size - 1};
  }
  // A start at or past the end, or an end before the start, cannot be satisfied. An open or
  // overlong end is clamped to the last byte, so on 1000 bytes "bytes=900-" gives [900, 999] and
  // "bytes=500-2000" gives [500, 999].
  if (*first >= size || (last && *last < *first)) return std::nullopt;
  return std::pair{*first, std::min(last.value_or(size - 1), size - 1)};
}

}  // namespace

// s_ is a copy of the Services struct, whose members are references, so the services themselves
// must outlive the router.
class HttpApp::Router {
 public:
  // route() takes the first matching entry in insertion order, so an earlier route with the same
  // method and path would shadow a later one.
  Router(const Services& services, HttpSettings settings)
      : s_(services), settings_(std::move(settings)) {
    auth_routes();
    notes_routes();
    other_routes();
  }

  // Only the upload path gets the larger limit; every other path, unknown ones included, gets
  // max_body_bytes.
  size_t body_limit(std::string_view path) const {
    return path == "/api/blob/upload" ? settings_.max_upload_bytes : settings_.max_body_bytes;
  }

  HttpResponse handle(const HttpRequest& req) const {
    // The Host is reduced to its lower-cased name without port and compared exactly with
    // auth_host.
    const bool auth = host_name(req.header("Host")) == settings_.auth_host;
    const std::string origin = req.header("Origin");
    // CORS headers go only to a listed Origin and never to /blob/ paths, which set their own
    // wildcard Access-Control-Allow-Origin in blob().
    const bool cors = !origin.empty() && origin_allowed(origin) && !starts_with(req.path, "/blob/");
    HttpResponse response = route(req, auth, cors);
    if (cors) {
      response.headers.emplace_back("Access-Control-Allow-Origin", origin);
      response.headers.emplace_back("Vary", "Origin");
      // Credentials are allowed only on the auth host, whose routes read the session cookie.
      if (auth) response.headers.emplace_back("Access-Control-Allow-Credentials", "true");
    }
    return response;
  }

 private:
  using Handler = std::function<HttpResponse(const HttpRequest&, std::string_view param)>;
  using UserHandler = std::function<Reply(const HttpRequest&, std::string_view, const Caller&)>;
  using CookieHandler = std::function<Reply(const HttpRequest&, const Client&)>;

  struct Route {
    std::string method;
    std::string path;    // the whole path, or the part before the parameter
    bool param = false;  // one more path segment follows, handed to the handler
    Handler handler;

    // Exact routes match the whole path and hand over an empty parameter. Parameter routes need
    // the prefix plus one non-empty segment without a further slash: with "/api/notes/", the path
    // "/api/notes/abc" yields "abc", while "/api/notes/" and "/api/notes/a/b" do not match.
    std::optional<std::string_view> match(std::string_view request_path) const {
      if (!param) {
        if (request_path != path) return std::nullopt;
        return std::string_view();
      }
      if (!starts_with(request_path, path)) return std::nullopt;
      const auto rest = request_path.substr(path.size());
      if (rest.empty() || rest.find('/') != std::string_view::npos) return std::nullopt;
      return rest;
    }
  };

  // Plain string comparison: scheme, host and port must all equal a listed origin, with no
  // wildcards.
  bool origin_allowed(const std::string& origin) const {
    return std::find(settings_.allowed_origins.begin(), settings_.allowed_origins.end(), origin) !=
           settings_.allowed_origins.end();
  }

  HttpResponse route(const HttpRequest& req, bool auth, bool cors) const {
    // Preflights are answered before the table is searched, so no route needs an OPTIONS entry. A
    // preflight from an unlisted origin gets 403.
    if (req.method == "OPTIONS") {
      if (!cors) return error(403, "origin not allowed");
      HttpResponse preflight;
      preflight.status = 204;
      preflight.headers = {{"Access-Control-Allow-Methods",
                            auth ? "GET, POST, OPTIONS" : "GET, POST, PUT, PATCH, DELETE, OPTIONS"},
                           {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                           {"Access-Control-Max-Age", "600"}};
      return preflight;
    }
    // The auth host serves only the sign-in front-end. The API host serves it too, so the web
    // build's pages can sign in on their own origin (a cookie of the auth host would belong to
    // another site there).
    if (auth && !starts_with(req.path, "/v1/")) return error(404, "not found");
    // Collects, once each, the methods of routes whose path matches but whose method differs, for
    // the Allow header of a 405.
    std::string allowed;
    for (const Route& r : routes_) {
      const auto param = r.match(req.path);
      if (!param) continue;
      if (r.method == req.method) return r.handler(req, *param);
      if (allowed.find(r.method) == std::string::npos) {
        allowed += (allowed.empty() ? "" : ", ") + r.method;
      }
    }
    if (!allowed.empty()) {
      HttpResponse refused = error(405, "method not allowed");
      refused.headers.emplace_back("Allow", allowed);
      return refused;
    }
    // Only GET falls through to files; other methods on unrouted paths get 404.
    if (req.method == "GET") return static_file(req.path);
    return error(404, "not found");
  }

  void add(std::string method, std::string path, bool param, Handler handler) {
    routes_.push_back({std::move(method), std::move(path), param, std::move(handler)});
  }

  // Runs `handler` for the user of the request's bearer token; 401 without a valid one.
  Handler authed(UserHandler handler) const {
    // Only a header starting with exactly "Bearer " is looked up, and everything after that prefix
    // is passed on as the token.
    return [this, handler = std::move(handler)](const HttpRequest& req, std::string_view param) {
      const std::string header = req.header("Authorization");
      constexpr std::string_view kBearer = "Bearer ";
      const auto user =
          starts_with(header, kBearer)
              ? s_.accounts.token_user(std::string_view(header).substr(kBearer.size()))
              : std::nullopt;
      if (!user) return error(401, "missing or expired token");
      return from_reply(handler(req, param, Caller{user->id}));
    };
  }

  // A call that sets or clears the session cookie: refused unless JSON from a trusted origin.
  Handler cookie_call(CookieHandler handler) const {
    return [this, handler = std::move(handler)](const HttpRequest& req, std::string_view) {
      // On refusal the wrapped handler never runs. Otherwise the client is derived from the socket
      // peer and the forwarding headers according to the proxy settings.
      const auto refusal =
          cookie_call_refusal(req.header("Content-Type"), !req.body.empty(), req.header("Origin"),
                              req.header("Host"), settings_.allowed_origins);
      if (refusal) return error(refusal->status, refusal->message);
      return from_reply(handler(req, client_of(req.peer, req.header("X-Forwarded-For"),
                                               req.header("X-Forwarded-Proto"), settings_.proxy)));
    };
  }

  // Used both by cookie_call routes and by the session and token routes below, which are not
  // wrapped in cookie_call and so skip its content-type and origin checks.
  static std::string session_of(const HttpRequest& req) {
    return session_cookie_value(req.header("Cookie"));
  }

  void auth_routes() {
    add("POST", "/v1/sign_up", false, cookie_call([this](const auto& req, const Client& client) {
          return s_.auth.sign_up(req.body, client);
        }));
    add("POST", "/v1/sign_in", false, cookie_call([this](const auto& req, const Client& client) {
          return s_.auth.sign_in(req.body, client);
        }));
    add("POST", "/v1/sign_in/ticket", false,
        cookie_call([this](const auto& req, const Client& client) {
          return s_.auth.sign_in_with_ticket(req.body, client);
        }));
    add("POST", "/v1/sign_out", false, cookie_call([this](const auto& req, const Client& client) {
          return s_.auth.sign_out(session_of(req), client);
        }));
    add("GET", "/v1/session", false, [this](const HttpRequest& req, std::string_view) {
      return from_reply(s_.auth.session(session_of(req)));
    });
    add("POST", "/v1/tokens", false, [this](const HttpRequest& req, std::string_view) {
      return from_reply(s_.auth.token(session_of(req)));
    });
  }

  void notes_routes() {
    add("GET", "/api/notes", false,
        authed([this](const auto&, auto, const Caller& caller) { return s_.notes.list(caller); }));
    add("POST", "/api/notes", false, authed([this](const auto& req, auto, const Caller& caller) {
          return s_.notes.create(caller, req.body);
        }));
    // PATCH and DELETE share the "/api/notes/" prefix and take the note id as their parameter. GET
    // and POST on "/api/notes" are separate exact routes.
    add("PATCH", "/api/notes/", true,
        authed([this](const auto& req, std::string_view id, const Caller& caller) {
          return s_.notes.update(caller, id, req.body);
        }));
    add("DELETE", "/api/notes/", true,
        authed([this](const auto&, std::string_view id, const Caller& caller) {
          return s_.notes.remove(caller, id);
        }));
    add("GET", "/api/keys", false, authed([this](const auto&, auto, const Caller& caller) {
          return s_.notes.get_key_record(caller);
        }));
    add("PUT", "/api/keys", false, authed([this](const auto& req, auto, const Caller& caller) {
          return s_.notes.put_key_record(caller, req.body);
        }));
    add("POST", "/api/keys", false, authed([this](const auto& req, auto, const Caller& caller) {
          // Any action value other than "desktop-signin-token" is answered with 400.
          if (req.param("action") != "desktop-signin-token") {
            return error_reply({400, "unknown action"});
          }
          return s_.auth.desktop_ticket(caller);
        }));
  }

  void other_routes() {
    add("POST", "/api/blob/upload", false,
        authed([this](const auto& req, auto, const Caller& caller) {
          // A JSON body goes to uploads.copy together with the caller. Any other body is uploaded
          // raw, named and typed by the filename and mimetype query parameters, and the caller is
          // not passed on.
          if (starts_with(req.header("Content-Type"), "application/json")) {
            return s_.uploads.copy(caller, req.body);
          }
          return s_.uploads.upload(req.param("filename"), req.param("mimetype"), req.body);
        }));
    add("GET", "/api/cms/settings", false,
        authed([](const auto&, auto, const Caller&) { return cms_settings(); }));
    add("POST", "/api/feedback", false, authed([this](const auto& req, auto, const Caller& caller) {
          return s_.feedback.submit(caller, req.body);
        }));
    // Not wrapped in authed, so the status is answered to anyone who presents an identifier.
    add("GET", "/api/feedback/", true, [this](const HttpRequest&, std::string_view identifier) {
      return from_reply(s_.feedback.status(identifier));
    });
    add("GET", "/blob/", true, [this](const HttpRequest& req, std::string_view name) {
      return blob(name, req.header("Range"));
    });
  }

  // Without a Range header the listener sends the whole file by path. With one, the single range
  // is read into memory and answered with 206.
  HttpResponse blob(std::string_view name, const std::string& range) const {
    const auto found = s_.blobs.find(name);
    if (!found) return error(404, "not found");
    HttpResponse response;
    response.headers = {
        {"Content-Type", std::string(found->content_type)},
        {"X-Content-Type-Options", "nosniff"},
        // An SVG opened on its own must not run script or load anything.
        {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"},
        {"Cache-Control", "public, max-age=31536000, immutable"},
        {"Access-Control-Allow-Origin", "*"},
        {"Accept-Ranges", "bytes"}};
    if (range.empty()) {
      response.file = found->path;
      return response;
    }
    // One range is served (players seek in audio this way); anything else is refused plainly.
    std::error_code ec;
    // A size error and an unsatisfiable range both end in 416; Content-Range then gives the size,
    // or 0 if the size could not be read.
    const uint64_t size = std::filesystem::file_size(found->path, ec);
    const auto span = ec ? std::nullopt : single_range(range, size);
    if (!span) {
      HttpResponse refused = error(416, "only one satisfiable byte range is served");
      refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(ec ? 0 : size));
      return refused;
    }
    // For "bytes=100-199" on a 1000-byte file, 100 bytes are read from offset 100 and
    // Content-Range becomes "bytes 100-199/1000".
    const auto [first, last] = *span;
    std::ifstream in(found->path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(first));
    response.body.resize(last - first + 1);
    in.read(response.body.data(), static_cast<std::streamsize>(response.body.size()));
    // A short read, for example from a file that shrank after its size was taken, leaves the
    // stream failed and gives 500.
    if (!in) return error(500, "could not read the blob");
    response.status = 206;
    response.headers.emplace_back(
        "Content-Range",
        "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    return response;
  }

  HttpResponse static_file(const std::string& path) const {
    std::optional<std::string> file;
    constexpr std::string_view kUpdates = "/updates/";
    // Paths under /updates/ come only from updates_dir. Other paths come from web_root unless they
    // fall under the API or blob prefixes, and /updates/ never reaches web_root even when
    // updates_dir is unset.
    if (settings_.updates_dir && starts_with(path, kUpdates)) {
      file = file_under(*settings_.updates_dir, std::string_view(path).substr(kUpdates.size()));
    } else if (settings_.web_root && !starts_with(path, "/api/") && path != "/api" &&
               !starts_with(path, "/blob/") && !starts_with(path, kUpdates)) {
      file = file_under(*settings_.web_root, path);
      // The web build routes in the page, so unknown page paths get its index.html.
      if (!file) file = file_under(*settings_.web_root, "index.html");
    }
    if (!file) return error(404, "not found");
    HttpResponse response;
    response.headers = web_page_headers();
    response.headers.emplace_back("Content-Type", std::string(content_type_for_file(*file)));
    response.file = std::move(file);
    return response;
  }

  Services s_;
  HttpSettings settings_;
  std::vector<Route> routes_;
};

// "Example.COM:8080" gives "example.com", "[::1]:443" gives "[::1]", and an unclosed "[::1" is
// kept whole.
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

// Router is complete only in this file, so HttpApp holds it through unique_ptr and defines its
// destructor here.
HttpApp::HttpApp(const Services& services, HttpSettings settings)
    : router_(std::make_unique<Router>(services, std::move(settings))) {}

HttpApp::~HttpApp() = default;

HttpResponse HttpApp::handle(const HttpRequest& request) const { return router_->handle(request); }

size_t HttpApp::body_limit(std::string_view path) const { return router_->body_limit(path); }

}  // namespace tindral
