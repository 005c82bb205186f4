#pragma once

// A loopback HTTP server standing in for the sign-in front end (tests only). It records every
// request it answers; routes are added before start().

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tindral {

class TestAuthServer {
 public:
  TestAuthServer() {
    server_.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      const std::lock_guard hold(lock_);
      seen_.push_back(request);
    });
  }
  TestAuthServer(const TestAuthServer&) = delete;
  TestAuthServer& operator=(const TestAuthServer&) = delete;
  ~TestAuthServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Server& routes() { return server_; }

  // Listens on a free loopback port; connections queue until the loop accepts them.
  void start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only ends a loop that is already running.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // An address of this server under the sign-in host name, which resolves to loopback.
  std::string url(const std::string& path, const std::string& host = "auth.localhost") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

  int port() const { return port_; }

  std::vector<httplib::Request> seen() const {
    const std::lock_guard hold(lock_);
    return seen_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex lock_;
  std::vector<httplib::Request> seen_;
};

}  // namespace tindral
