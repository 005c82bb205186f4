/*
 * Table-driven tests of client_of, cookie_call_refusal and the web page headers, each case naming
 * its inputs and the expected outcome.
 */
#include "request_context.h"

#include <gtest/gtest.h>

#include "core/app_config.h"

namespace tindral {
namespace {

TEST(ClientOfTest, ForwardedHeadersCountOnlyFromTrustedProxies) {
  const ProxySettings proxies{{"10.0.0.2", "10.0.0.3"}, false};
  // One row per case: the connection's peer, both forwarded headers, and the address and https
  // flag client_of must produce.
  const struct {
    const char* peer;
    const char* forwarded_for;
    const char* proto;
    const char* address;
    bool https;
  } cases[] = {
      {"203.0.113.9", "198.51.100.1", "https", "203.0.113.9", false},  // not a proxy: ignored
      {"10.0.0.2", "198.51.100.1", "https", "198.51.100.1", true},
      // A client's own forged entries come first; the last hop before the proxies counts.
      {"10.0.0.2", "1.2.3.4, 198.51.100.1, 10.0.0.3", "http", "198.51.100.1", false},
      {"10.0.0.2", "", "", "10.0.0.2", false},
      {"10.0.0.2", "198.51.100.1", "http, HTTPS", "198.51.100.1", true},
  };
  // The streamed messages name the inputs, so a failing row can be told apart from the others.
  for (const auto& c : cases) {
    const Client client = client_of(c.peer, c.forwarded_for, c.proto, proxies);
    EXPECT_EQ(client.address, c.address) << c.peer << " " << c.forwarded_for;
    EXPECT_EQ(client.https, c.https) << c.peer << " " << c.proto;
  }
  // With no forwarding headers and no listed proxies, public_https alone makes the client https.
  EXPECT_TRUE(client_of("203.0.113.9", "", "", {{}, true}).https);
}

TEST(CookieCallRefusalTest, OnlyJsonFromAllowedOrOwnOrigins) {
  const std::vector<std::string> allowed = {"tindral-app://app"};
  // Rows pair a content type, a body flag and an Origin with the expected status, where 0 means no
  // refusal.
  const struct {
    const char* type;
    bool has_body;
    const char* origin;
    int status;  // 0: allowed
  } cases[] = {
      {"application/json", true, "", 0},
      {"Application/JSON; charset=utf-8", true, "tindral-app://app", 0},
      {"application/json", true, "http://notes.example.com:8787", 0},  // the service's own page
      {"application/json", true, "https://NOTES.example.com:8787", 0},
      {"", false, "", 0},  // sign-out has no body
      {"text/plain", true, "", 415},
      {"application/x-www-form-urlencoded", true, "tindral-app://app", 415},
      {"", true, "", 415},
      {"application/json", true, "https://evil.example", 403},
      {"application/json", true, "null", 403},
      {"", false, "https://evil.example", 403},
  };
  for (const auto& c : cases) {
    // Every row uses the same Host, so the "own page" rows pass only because their origin, minus
    // the scheme, matches it.
    const auto refusal =
        cookie_call_refusal(c.type, c.has_body, c.origin, "notes.example.com:8787", allowed);
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.type << " " << c.origin;
  }
}

TEST(WebPageHeadersTest, TheDesktopPolicyWithoutFraming) {
  // Ties the web policy to kContentSecurityPolicy: it must be exactly that text with
  // frame-ancestors 'none' appended.
  EXPECT_EQ(kWebContentSecurityPolicy,
            std::string(kContentSecurityPolicy) + "; frame-ancestors 'none'");
  const auto& headers = web_page_headers();
  EXPECT_NE(std::find(headers.begin(), headers.end(),
                      std::pair<std::string, std::string>{"X-Frame-Options", "DENY"}),
            headers.end());
}

}  // namespace
}  // namespace tindral
