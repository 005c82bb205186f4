/*
 * Tests the sign-in proxy against two loopback servers. The first is the sign-in origin, with
 * routes that echo a request, set cookies, answer in Latin-1 or with 204, chain redirects or
 * redirect off the origin. The second listens under the same host name on another port, and the
 * proxy must never reach it. Each test builds a proxy over a cookie file in a temporary folder. It
 * checks what the server received, read from the echo route's JSON answer, along with the answer
 * the page gets and the saved cookie file.
 */
#include "net/clerk_proxy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/temp_dir.h"
#include "net/test_auth_server.h"

namespace tindral {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;
using Json = nlohmann::json;

// Answers with what it received: method, headers and body.
void echo(const httplib::Request& request, httplib::Response& response) {
  // Header names become JSON keys, so a name sent twice keeps only its last value.
  Json headers = Json::object();
  for (const auto& [name, value] : request.headers) headers[name] = value;
  Json seen = {{"method", request.method}, {"headers", headers}, {"body", request.body}};
  response.set_content(seen.dump(), "application/json");
}

class ClerkProxyTest : public ::testing::Test {
 protected:
  ClerkProxyTest() {
    auto& routes = server_.routes();
    routes.Get("/echo", echo).Post("/echo", echo).Put("/echo", echo).Delete("/echo", echo);
    routes.Get("/set-cookies", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "kept=k1; Path=/; Max-Age=3600; HttpOnly");
      response.set_header("Set-Cookie", "session=s1; Path=/");
      response.set_header("X-Trace", "yes");
      response.set_header("X-Name", "Caf\xC3\xA9");  // not plain ASCII: left out
      response.set_content("{}", "application/json");
    });
    // Sets a persistent cookie named after the path segment, so concurrent callers can each add a
    // different one.
    routes.Get(R"(/set/(\w+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_header("Set-Cookie", request.matches[1].str() + "=v; Path=/; Max-Age=3600");
    });
    routes.Get("/latin1", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("caf\xE9 cr\xE8me", "text/plain; charset=ISO-8859-1");
    });
    routes.Get("/empty",
               [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    // /hop/N answers only after N redirects, each to /hop/N-1, so N is exactly the number of
    // redirects followed.
    routes.Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      const int left = std::stoi(request.matches[1]);
      if (left == 0) {
        response.set_content("arrived", "text/plain");
      } else {
        response.set_redirect("/hop/" + std::to_string(left - 1));
      }
    });
    // Each target leaves the sign-in origin in one way: another port, https on the same port, an
    // IP address for the host name, or a scheme-relative address to the other port.
    routes.Get(
        R"(/away/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
          const std::string where = request.matches[1].str();
          const std::string port = std::to_string(server_.port());
          const std::map<std::string, std::string> targets = {
              {"port", other_.url("/set-cookies")},
              {"scheme", "https://auth.localhost:" + port + "/set-cookies"},
              {"host", server_.url("/set-cookies", "127.0.0.1")},
              {"relative", "//auth.localhost:" + std::to_string(other_.port()) + "/set-cookies"},
          };
          response.set_redirect(targets.at(where));
        });
    server_.start();
    // Another loopback service under the same host name: the proxy must never reach it.
    other_.routes().Get("/set-cookies", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "planted=p1; Path=/; Max-Age=3600");
      response.set_content("secret of another port", "text/plain");
    });
    other_.start();
  }

  // The auth origin is the first server's address; the Origin value is what every forwarded
  // request must carry instead of the page's.
  ClerkSettings settings() const {
    return {dir_.path() / "clerk-cookies.json", server_.url(""), "tindral-app://app"};
  }

  std::unique_ptr<ClerkProxy> make_proxy() {
    auto proxy = ClerkProxy::create(settings());
    // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions
    // returning void.
    EXPECT_TRUE(proxy.ok());
    return std::move(proxy).value();
  }

  Result<ProxyResponse> get(ClerkProxy& proxy, const std::string& path, HeaderList headers = {}) {
    return proxy.fetch({"GET", server_.url(path), std::move(headers), std::nullopt});
  }

  // The headers and body the server received, from the echo route's answer.
  static Json echoed(const Result<ProxyResponse>& response) {
    EXPECT_TRUE(response.ok()) << (response.ok() ? "" : response.error());
    // On failure an empty object is returned, so later lookups fall back to their defaults instead
    // of throwing on a body that is not JSON.
    return response.ok() ? Json::parse(response.value().body) : Json::object();
  }

  std::string file_text() const {
    // A missing file reads as "".
    std::ifstream file(settings().cookie_file);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  TempDir dir_;
  TestAuthServer server_;
  TestAuthServer other_;
};

// Every dropped header is sent with a foreign value to prove the page's value is not what arrives;
// Authorization is the control that must pass through.
TEST_F(ClerkProxyTest, ForwardsThePageHeadersExceptTheForbiddenOnesAndSetsTheOrigin) {
  auto proxy = make_proxy();
  Json seen = echoed(get(*proxy, "/echo",
                         {{"Cookie", "stolen=1"},
                          {"Origin", "https://elsewhere.example"},
                          {"Host", "elsewhere.example"},
                          {"REFERER", "https://elsewhere.example/page"},
                          {"Connection", "upgrade"},
                          {"Content-Length", "99"},
                          {"Accept-Encoding", "identity"},
                          {"Authorization", "Bearer t1"}}));
  const Json headers = seen.value("headers", Json::object());
  ASSERT_TRUE(headers.contains("Origin")) << seen.dump();
  EXPECT_EQ(headers.value("Origin", ""), "tindral-app://app");
  EXPECT_EQ(headers.value("Host", ""), server_.url("").substr(7));
  EXPECT_EQ(headers.value("Authorization", ""), "Bearer t1");
  EXPECT_FALSE(headers.contains("Cookie"));
  EXPECT_FALSE(headers.contains("Referer"));
  // The client asks for its own encodings, so the page's "identity" must not survive.
  EXPECT_NE(headers.value("Accept-Encoding", ""), "identity");
  EXPECT_NE(headers.value("Connection", ""), "upgrade");
}

TEST_F(ClerkProxyTest, MethodsAndBodies) {
  auto proxy = make_proxy();
  // A DELETE with no body must carry neither body length nor chunking.
  Json deleted = echoed(proxy->fetch({"DELETE", server_.url("/echo"), {}, std::nullopt}));
  EXPECT_EQ(deleted["method"], "DELETE");
  EXPECT_EQ(deleted["body"], "");
  EXPECT_FALSE(deleted["headers"].contains("Content-Length"));
  EXPECT_FALSE(deleted["headers"].contains("Transfer-Encoding"));

  Json posted = echoed(proxy->fetch(
      {"POST", server_.url("/echo"), {{"Content-Type", "application/json"}}, R"({"a":1})"}));
  EXPECT_EQ(posted["method"], "POST");
  EXPECT_EQ(posted["body"], R"({"a":1})");
  EXPECT_EQ(posted["headers"]["Content-Type"], "application/json");

  // Without a type from the page, none is made up.
  Json put = echoed(proxy->fetch({"PUT", server_.url("/echo"), {}, "plain"}));
  EXPECT_EQ(put["method"], "PUT");
  EXPECT_EQ(put["body"], "plain");
  // header_lines adds an empty "Content-Type:" line when the page sets none, which keeps the
  // client from adding a form type.
  EXPECT_FALSE(put["headers"].contains("Content-Type"));
}

// Answer headers arrive with lower-case names; Set-Cookie and Content-Length are removed, and
// X-Name is dropped because its value is not visible ASCII.
TEST_F(ClerkProxyTest, CookiesAreStoredAndSentButNeverShownToThePage) {
  auto proxy = make_proxy();
  const auto answer = get(*proxy, "/set-cookies");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value().status, 200);
  EXPECT_THAT(answer.value().headers, Contains(Pair("x-trace", "yes")));
  EXPECT_THAT(answer.value().headers, Contains(Pair("content-type", "application/json")));
  for (const auto& [name, value] : answer.value().headers) {
    EXPECT_NE(name, "set-cookie");
    EXPECT_NE(name, "content-length");
    EXPECT_NE(name, "x-name");
  }
  // A second call sends both cookies from the shared store even though the page never saw them.
  Json seen = echoed(get(*proxy, "/echo"));
  const std::string cookies = seen["headers"].value("Cookie", "");
  EXPECT_THAT(cookies, HasSubstr("kept=k1"));
  EXPECT_THAT(cookies, HasSubstr("session=s1"));
}

// Only the cookie with Max-Age is written to the file; the session cookie lives in memory and is
// gone after a restart.
TEST_F(ClerkProxyTest, APersistentCookieOutlivesARestartAndASessionCookieDoesNot) {
  ASSERT_TRUE(get(*make_proxy(), "/set-cookies").ok());

  struct stat info {};
  ASSERT_EQ(::stat(settings().cookie_file.c_str(), &info), 0);
  // The mode comes from the 0600 passed to g_file_set_contents_full.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  EXPECT_THAT(file_text(), HasSubstr("k1"));
  EXPECT_THAT(file_text(), Not(HasSubstr("s1")));

  auto restarted = make_proxy();
  const std::string cookies = echoed(get(*restarted, "/echo"))["headers"].value("Cookie", "");
  // Exact equality proves the session cookie was not restored.
  EXPECT_EQ(cookies, "kept=k1");
}

// Appending garbage makes read_cookie_file fail, so load_cookies returns leaving the store empty.
TEST_F(ClerkProxyTest, AMalformedCookieFileStartsEmptyAndIsRewrittenByTheNextCall) {
  ASSERT_TRUE(get(*make_proxy(), "/set-cookies").ok());
  {
    std::ofstream file(settings().cookie_file, std::ios::app);
    file << "{not json\n";
  }
  auto restarted = make_proxy();
  EXPECT_FALSE(echoed(get(*restarted, "/echo"))["headers"].contains("Cookie"));
  EXPECT_EQ(file_text(), "");  // the call saved the (empty) store over the damaged file

  ASSERT_TRUE(get(*restarted, "/set-cookies").ok());
  EXPECT_THAT(file_text(), HasSubstr("k1"));
}

// The body is read in the charset named by the Content-Type and handed back as UTF-8.
TEST_F(ClerkProxyTest, AnswerBodiesAreDecodedText) {
  auto proxy = make_proxy();
  const auto latin1 = get(*proxy, "/latin1");
  ASSERT_TRUE(latin1.ok()) << latin1.error();
  EXPECT_EQ(latin1.value().body, "caf\xC3\xA9 cr\xC3\xA8me");

  const auto empty = get(*proxy, "/empty");
  ASSERT_TRUE(empty.ok()) << empty.error();
  // has_no_body skips decoding for 204, so the body stays empty.
  EXPECT_EQ(empty.value().status, 204);
  EXPECT_EQ(empty.value().body, "");
}

// Ten hops equal kMaxRedirects and succeed; eleven exceed CURLOPT_MAXREDIRS and the client's error
// text names redirects.
TEST_F(ClerkProxyTest, FollowsUpToTenRedirects) {
  auto proxy = make_proxy();
  const auto ten = get(*proxy, "/hop/10");
  ASSERT_TRUE(ten.ok()) << ten.error();
  EXPECT_EQ(ten.value().body, "arrived");

  const auto eleven = get(*proxy, "/hop/11");
  ASSERT_FALSE(eleven.ok());
  EXPECT_THAT(eleven.error(), HasSubstr("redirects"));
}

// Each case fails a check made before curl_easy_perform: origin mismatch (IP, other port, https,
// default port 80, lookalike host, other schemes), an address with no base, a method or header
// name that is not a token, or a CR LF in a value.
TEST_F(ClerkProxyTest, RefusesRequestsItMustNotMake) {
  auto proxy = make_proxy();
  const std::string port = std::to_string(server_.port());
  const struct {
    ProxyRequest request;
    std::string error;
  } cases[] = {
      {{"GET", server_.url("/echo", "127.0.0.1"), {}, std::nullopt}, "url not allowed"},
      {{"GET", other_.url("/set-cookies"), {}, std::nullopt}, "url not allowed"},
      {{"GET", "https://auth.localhost:" + port + "/echo", {}, std::nullopt}, "url not allowed"},
      {{"GET", "http://auth.localhost/echo", {}, std::nullopt}, "url not allowed"},  // port 80
      {{"GET", server_.url("/echo", "auth.localhost.example.com"), {}, std::nullopt},
       "url not allowed"},
      {{"GET", "ftp://auth.localhost/echo", {}, std::nullopt}, "url not allowed"},
      {{"GET", "file:///etc/passwd", {}, std::nullopt}, "url not allowed"},
      {{"GET", "/v1/session", {}, std::nullopt}, "invalid url"},
      {{"GE T", server_.url("/echo"), {}, std::nullopt}, "invalid HTTP method"},
      {{"GET", server_.url("/echo"), {{"X-A", "1\r\nX-Injected: 1"}}, std::nullopt},
       "invalid header value for X-A"},
      {{"GET", server_.url("/echo"), {{"X A", "1"}}, std::nullopt}, "invalid header name: X A"},
  };
  for (const auto& c : cases) {
    const auto answer = proxy->fetch(c.request);
    ASSERT_FALSE(answer.ok()) << c.request.url;
    EXPECT_THAT(answer.error(), HasSubstr(c.error)) << c.request.url;
  }
  // Neither server may see any request, which proves every refusal happens before the client
  // connects.
  EXPECT_THAT(server_.seen(), IsEmpty());
  EXPECT_THAT(other_.seen(), IsEmpty());
}

// check_redirect refuses at the end of the redirect's head, before the client follows its
// Location.
TEST_F(ClerkProxyTest, RedirectsLeavingTheSignInOriginAreRefusedBeforeTheyAreFollowed) {
  auto proxy = make_proxy();
  for (const std::string where : {"port", "scheme", "host", "relative"}) {
    const auto answer = get(*proxy, "/away/" + where);
    ASSERT_FALSE(answer.ok()) << where << ": " << answer.value().body;
    EXPECT_THAT(answer.error(), HasSubstr("redirect not allowed")) << where;
  }
  EXPECT_THAT(other_.seen(), IsEmpty());
  // One request per case reaches the first server, the one that answered with the redirect.
  EXPECT_EQ(server_.seen().size(), 4u);  // only the redirecting requests; nothing followed
  // The other server's cookie is never stored, because its answer is never fetched and a failed
  // call saves nothing.
  EXPECT_THAT(file_text(), Not(HasSubstr("planted")));
}

// Each origin fails either in parsing or in the scheme check, and both give the same message.
TEST_F(ClerkProxyTest, TheSignInOriginMustBeAnHttpAddress) {
  for (const std::string origin : {"auth.localhost", "ftp://auth.localhost", "file:///tmp", ""}) {
    ClerkSettings bad = settings();
    bad.auth_origin = origin;
    const auto proxy = ClerkProxy::create(bad);
    ASSERT_FALSE(proxy.ok()) << origin;
    EXPECT_EQ(proxy.error(), "invalid sign-in origin: " + origin);
  }
}

TEST_F(ClerkProxyTest, ATransportFailureIsAnErrorAndSavesNothing) {
  auto proxy = make_proxy();
  const auto answer = proxy->fetch({"GET", "http://auth.localhost:1/", {}, std::nullopt});
  ASSERT_FALSE(answer.ok());
  EXPECT_FALSE(answer.error().empty());
  // A failed fetch returns before save_cookies, so no cookie file is created.
  EXPECT_FALSE(std::filesystem::exists(settings().cookie_file));
}

// Six threads each add a cookie at once; libcurl locks the shared store through lock_store, and
// each save holds the same lock while it lists and writes.
TEST_F(ClerkProxyTest, ConcurrentCallsShareOneStoreAndLeaveACompleteFile) {
  auto proxy = make_proxy();
  std::vector<std::thread> callers;
  for (int i = 0; i < 6; ++i) {
    callers.emplace_back([&, i] { EXPECT_TRUE(get(*proxy, "/set/c" + std::to_string(i)).ok()); });
  }
  for (auto& caller : callers) caller.join();
  const std::string text = file_text();
  // The test expects one line per cookie, so a file interleaved from two saves or missing a cookie
  // fails.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
  const std::string cookies = echoed(get(*proxy, "/echo"))["headers"].value("Cookie", "");
  // Every thread's cookie must be in the one shared store.
  for (int i = 0; i < 6; ++i) EXPECT_THAT(cookies, HasSubstr("c" + std::to_string(i) + "=v"));
}

}  // namespace
}  // namespace tindral
