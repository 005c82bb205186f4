// The HTTP/1.1 listener: an event-driven connection loop (Boost.Beast over Asio) in front of a
// pool of worker threads that run the handler. Open connections cost memory, not threads, so
// thousands may idle; slow headers and bodies time out; every body limit holds while the body
// streams in, before any handler sees the request; framing is strict (conflicting lengths and
// unknown transfer codings are refused) and pipelined requests are answered in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http_types.h"

namespace tindral {

struct HttpServerSettings {
  // The largest body a request to this path may carry; 413 beyond it.
  std::function<size_t(std::string_view path)> body_limit = [](std::string_view) {
    return size_t{8} << 20;
  };
  size_t header_limit = 16 * 1024;
  // From the end of one answer (or the connection's start) to the end of the next request's
  // headers: covers idle keep-alive and headers sent slowly.
  std::chrono::milliseconds header_timeout{15'000};
  std::chrono::milliseconds body_timeout{120'000};  // the whole body
  std::chrono::milliseconds write_timeout{60'000};  // each piece of an answer
  unsigned workers = 8;                             // threads that run handlers
};

using HttpHandler = std::function<HttpResponse(HttpRequest&)>;

// The JSON error answer the listener and the routes share.
HttpResponse json_error(int status, std::string_view message);

class HttpServer {
 public:
  HttpServer(HttpHandler handler, HttpServerSettings settings);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on the address; port 0 picks a free one. Answers the bound port, or nullopt.
  std::optional<int> bind(const std::string& host, int port);
  // Serves until stop(); the calling thread runs the connection loop.
  void run();
  // Safe from any thread, also before run().
  void stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tindral
