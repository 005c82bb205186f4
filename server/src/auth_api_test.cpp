/*
 * Drives AuthApi end to end over a SQLite store, a fake clock and default account settings. The
 * tests check the cookie's form and lifetime, that the cookie's secret works for the session and
 * token endpoints, the Secure flag for https clients, that a ticket signs in once, and that
 * malformed bodies are refused.
 */
#include "auth_api.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "sqlite_store.h"
#include "test_support.h"

namespace tindral {
namespace {

using nlohmann::json;

// Answers the first Set-Cookie header, or "" when there is none.
std::string set_cookie(const Reply& reply) {
  for (const auto& [name, value] : reply.headers) {
    if (name == "Set-Cookie") return value;
  }
  return "";
}

class AuthApiTest : public ::testing::Test {
 protected:
  // Declaration order matters: the store needs the directory, accounts needs the store and clock,
  // and the API needs accounts.
  testing::TempDir dir;
  SqliteStore store{dir.file("auth.db")};
  testing::FakeClock clock;
  Accounts accounts{store, clock, TokenSigner(std::string(crypto_auth_KEYBYTES, 's')), {}};
  AuthApi api{accounts};
  Client client{"192.0.2.1", false};
};

TEST_F(AuthApiTest, SignUpSetsTheSessionCookieThatTokensAndSessionUse) {
  const Reply reply = api.sign_up(
      R"({"email":"ann@example.com","password":"correct horse","fullName":"Ann"})", client);
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["user"]["primaryEmail"], "ann@example.com");
  EXPECT_EQ(reply.body["user"]["fullName"], "Ann");
  const std::string cookie = set_cookie(reply);
  // 2592000 seconds is the default 30-day session.
  EXPECT_TRUE(cookie.ends_with("; Path=/; HttpOnly; SameSite=Lax; Max-Age=2592000")) << cookie;

  // Taking the cookie up to its first ';' yields "tdl_session=<secret>"; the leading theme cookie
  // checks that the parser skips other pairs.
  const std::string session =
      session_cookie_value("theme=dark; " + cookie.substr(0, cookie.find(';')));
  EXPECT_EQ(api.session(session).body["user"]["id"], reply.body["user"]["id"]);
  const Reply token = api.token(session);
  ASSERT_EQ(token.status, 200);
  EXPECT_EQ(accounts.token_user(token.body["token"].get<std::string>())->email, "ann@example.com");
  // The default token lifetime is 60 000 ms from the fake clock's current time.
  EXPECT_EQ(token.body["expiresAt"], format_iso_ms(clock.now_ms() + 60'000));

  const Reply out = api.sign_out(session, client);
  EXPECT_EQ(out.status, 204);
  EXPECT_NE(set_cookie(out).find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(api.session(session).status, 401);
  EXPECT_EQ(api.token(session).status, 401);
}

TEST_F(AuthApiTest, CookiesAreSecureForClientsOverHttps) {
  const Client https{"192.0.2.1", true};
  const Reply up = api.sign_up(R"({"email":"ann@example.com","password":"correct horse"})", https);
  ASSERT_EQ(up.status, 200);
  EXPECT_TRUE(set_cookie(up).ends_with("; Secure")) << set_cookie(up);
  const Reply in = api.sign_in(R"({"email":"ann@example.com","password":"correct horse"})", https);
  EXPECT_TRUE(set_cookie(in).ends_with("; Secure"));
  // Signing out with no session still sends a clearing cookie, and it keeps the Secure flag.
  EXPECT_TRUE(set_cookie(api.sign_out("", https)).ends_with("; Secure"));
}

TEST_F(AuthApiTest, TicketSignsInOnce) {
  const Reply up = api.sign_up(R"({"email":"ann@example.com","password":"correct horse"})", client);
  ASSERT_EQ(up.status, 200);
  // The Caller is built straight from the signed-up user's id.
  const Reply ticket = api.desktop_ticket(Caller{up.body["user"]["id"]});
  const std::string body = json{{"ticket", ticket.body["ticket"]}}.dump();
  const Reply first = api.sign_in_with_ticket(body, client);
  EXPECT_EQ(first.status, 200);
  EXPECT_FALSE(set_cookie(first).empty());
  EXPECT_EQ(api.sign_in_with_ticket(body, client).status, 401);
}

TEST_F(AuthApiTest, BadBodiesAreRefused) {
  // The cases are an empty body, truncated JSON, a missing password, a non-string e-mail and an
  // unknown member; each gives 400 on both endpoints.
  for (const char* body : {"", "{", R"({"email":"a@b.c"})", R"({"email":1,"password":"x"})",
                           R"({"email":"a@b.c","password":"correct horse","admin":true})"}) {
    EXPECT_EQ(api.sign_in(body, client).status, 400) << body;
    EXPECT_EQ(api.sign_up(body, client).status, 400) << body;
  }
  EXPECT_EQ(api.sign_in_with_ticket(R"({"ticket":5})", client).status, 400);
}

}  // namespace
}  // namespace tindral
