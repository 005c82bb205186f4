/*
 * Runs fetch_image against a local httplib server on loopback, with one route per outcome: an
 * image, an HTML page, an oversized image, a 404, a slow answer and a redirect to any given URL.
 * Each case names the status it expects, with 200 standing for success, and a policy that decides
 * which addresses may be reached.
 */
#include "remote_fetch.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>

#include <thread>

namespace tindral {
namespace {

// A local image host. Loopback is not public, so each test passes a policy of its own.
class ImageHost {
 public:
  ImageHost() {
    server_.Get("/cat.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("\x89PNG-bytes", "image/png");
    });
    server_.Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html></html>", "text/html");
    });
    server_.Get("/big.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "image/png");
    });
    server_.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("gone", "image/png");
    });
    server_.Get("/slow.png", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      res.set_content("late", "image/png");
    });
    server_.Get("/hop", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(req.get_param_value("to"));
    });
    // Binds a free loopback port before the listen thread starts, so url() knows the port at once.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ImageHost() {
    // stop() lets listen_after_bind return, so the join after it can finish.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

int port_of(const sockaddr* address) {
  // Reads the address as IPv4, which holds because every test URL names 127.0.0.1.
  return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
}

TEST(RemoteFetch, DownloadsAnAcceptedImage) {
  ImageHost host;
  const auto allow_all = [](const sockaddr*) { return true; };
  const auto image = fetch_image(host.url("/cat.png"), {}, allow_all);
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->bytes, "\x89PNG-bytes");
  EXPECT_EQ(image->type.extension, "png");
}

TEST(RemoteFetch, RefusesWhatItMustNotStore) {
  ImageHost host;
  const auto allow_all = [](const sockaddr*) { return true; };
  // Only the host's own port passes, so a redirect elsewhere reaches a refused address.
  const int port = host.port();
  const auto only_host = [port](const sockaddr* a) { return port_of(a) == port; };
  FetchLimits small;
  small.max_bytes = 1024;
  small.timeout_ms = 500;
  // In order: loopback refused by the public-address policy; a redirect to port 1 refused by
  // only_host; a redirect back to the host's own port allowed; HTML answered 415; 4096 bytes over
  // a 1024 limit answered 413; a 404 mapped to 502; a 1500 ms answer past a 500 ms timeout
  // answered 504; file, ftp and a non-URL refused as 400.
  const struct {
    std::string url;
    FetchLimits limits;
    AddressPolicy policy;
    int status;
  } cases[] = {
      {host.url("/cat.png"), {}, is_public_address, 400},  // loopback
      {host.url("/hop?to=http://127.0.0.1:1/cat.png"), {}, only_host, 400},
      {host.url("/hop?to=" + host.url("/cat.png")), {}, only_host, 200},
      {host.url("/page"), {}, allow_all, 415},
      {host.url("/big.png"), small, allow_all, 413},
      {host.url("/missing.png"), {}, allow_all, 502},
      {host.url("/slow.png"), small, allow_all, 504},
      {"file:///etc/passwd", {}, allow_all, 400},
      {"ftp://example.com/a.png", {}, allow_all, 400},
      {"not a url", {}, allow_all, 400},
  };
  for (const auto& c : cases) {
    const auto result = fetch_image(c.url, c.limits, c.policy);
    // A success is compared as 200, so every case shares one check.
    EXPECT_EQ(result.ok() ? 200 : result.error().status, c.status) << c.url;
  }
}

}  // namespace
}  // namespace tindral
