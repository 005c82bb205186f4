/*
 * Tests the `clerk_fetch` command end to end against a loopback server whose /v1/session route
 * sets a cookie and returns JSON, and checks the settings built from paths and environment. Each
 * call goes through a real Dispatcher and spins the default GLib main context until the reply
 * arrives, so the hop from worker to main thread is exercised.
 */
#include "net/clerk_service.h"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "core/temp_dir.h"
#include "net/test_auth_server.h"

namespace tindral {
namespace {

using ::testing::HasSubstr;

class ClerkServiceTest : public ::testing::Test {
 protected:
  ClerkServiceTest() {
    // The route is added before start(), and the server starts before registration so that the
    // auth origin given to the proxy carries the bound port.
    server_.routes().Get("/v1/session", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "tdl_session=abc; Path=/; Max-Age=60");
      response.set_content(R"({"user":null})", "application/json");
    });
    server_.start();
    const Status registered = register_clerk_service(
        dispatcher_, {dir_.path() / "clerk-cookies.json", server_.url(""), "tindral-app://app"});
    EXPECT_TRUE(registered.ok());
  }

  // Dispatches one call and runs the main context until it is answered; records the thread
  // the answer came on.
  Result<Json> call(const Json& args) {
    std::optional<Result<Json>> answer;
    dispatcher_.dispatch({{"cmd", "clerk_fetch"}, {"args", args}}, "main", [&](Result<Json> r) {
      answered_on_ = std::this_thread::get_id();
      answer = std::move(r);
    });
    while (!answer) g_main_context_iteration(nullptr, TRUE);
    return *answer;
  }

  TempDir dir_;
  TestAuthServer server_;
  Dispatcher dispatcher_;
  std::thread::id answered_on_;
};

TEST_F(ClerkServiceTest, AnswersOnTheCallingThreadWithStatusHeadersAndBody) {
  const auto answer = call({{"method", "GET"},
                            {"url", server_.url("/v1/session")},
                            {"headers", Json::array({Json::array({"Accept", "*/*"})})},
                            {"body", nullptr}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The answer must arrive on the test's own thread, not the worker's.
  EXPECT_EQ(answered_on_, std::this_thread::get_id());
  EXPECT_EQ(answer.value()["status"], 200);
  EXPECT_EQ(answer.value()["body"], R"({"user":null})");
  EXPECT_THAT(answer.value()["headers"].dump(),
              HasSubstr(R"(["content-type","application/json"])"));
  // The route's Set-Cookie header must not appear among the returned headers.
  EXPECT_THAT(answer.value()["headers"].dump(), testing::Not(HasSubstr("set-cookie")));
  // The cookie had Max-Age=60, so it is persistent and the cookie file must exist after the call.
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "clerk-cookies.json"));
}

TEST_F(ClerkServiceTest, BadArgumentsAndRefusedRequestsAreErrors) {
  const std::string url = server_.url("/v1/session");
  const struct {
    Json args;
    std::string error;
  } cases[] = {
      {{{"url", url}}, "missing argument: method"},
      {{{"method", "GET"}}, "missing argument: url"},
      {{{"method", "GET"}, {"url", url}, {"headers", "Accept: */*"}}, "invalid argument: headers"},
      {{{"method", "GET"}, {"url", url}, {"headers", {{"Accept"}}}}, "invalid argument: headers"},
      {{{"method", "POST"}, {"url", url}, {"body", 5}}, "invalid argument: body"},
      {{{"method", "GET"}, {"url", server_.url("/v1/session", "127.0.0.1")}}, "url not allowed"},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.args);
    // The dumped arguments name the case that wrongly succeeded; ASSERT stops at the first such
    // case.
    ASSERT_FALSE(answer.ok()) << c.args.dump();
    EXPECT_THAT(answer.error(), HasSubstr(c.error)) << c.args.dump();
  }
}

TEST(ClerkSettingsTest, TheSignInOriginComesFromTheEnvironmentOrTheBuild) {
  const HostPaths paths{"/home/u", "/home/u/.local/share/com.tindral.desktop", "/home/u/.cache"};
  // An environment lookup that finds nothing.
  const auto none = [](const char*) { return std::optional<std::string>(); };
  const auto set = [](const char* name) {
    return std::string(name) == "TINDRAL_AUTH_ORIGIN"
               ? std::optional<std::string>("https://auth.example:8443")
               : std::nullopt;
  };
  const ClerkSettings built = clerk_settings(paths, none);
  EXPECT_EQ(built.cookie_file, paths.app_data / "clerk-cookies.json");
  // With no variable set, the build default applies.
  EXPECT_EQ(built.auth_origin, "http://auth.localhost:8787");
  EXPECT_EQ(built.origin, "tindral-app://app");
  EXPECT_EQ(clerk_settings(paths, set).auth_origin, "https://auth.example:8443");
}

}  // namespace
}  // namespace tindral
