// The reference row of the server benchmark: the service's listener with a handler that only
// answers a constant, so the figures show what the routes and the store cost on top of it.
//
// usage: tindral-http-reference   (prints "listening on http://127.0.0.1:PORT", serves until
// killed)
#include <iostream>

#include "http_server.h"

int main() {
  tindral::HttpServer server(
      [](tindral::HttpRequest&) {
        tindral::HttpResponse response;
        response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
        response.body = R"({"ok":true})";
        return response;
      },
      {});
  const auto port = server.bind("127.0.0.1", 0);
  if (!port) return 1;
  std::cout << "listening on http://127.0.0.1:" << *port << std::endl;
  server.run();
}
