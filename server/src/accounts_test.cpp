/*
 * Runs Accounts against a real SQLite store in a temporary directory and a fake clock, so expiry
 * is tested by moving the clock instead of waiting. The tests cover sign-up validation and
 * case-insensitive e-mail uniqueness, the per-address wait after failed sign-ins, and the
 * lifetimes of bearer tokens, sessions and single-use tickets.
 */
#include "accounts.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "sqlite_store.h"
#include "test_support.h"

namespace tindral {
namespace {

class AccountsTest : public ::testing::Test {
 protected:
  AccountsTest() {
    // The ticket lifetime is shortened to one second before Accounts is built, because Accounts
    // takes the settings by value at construction; a later one-minute advance then surely expires
    // a ticket.
    settings.ticket_ttl_ms = 1000;
    // A fixed key of crypto_auth_KEYBYTES bytes keeps token signing the same from run to run.
    accounts = std::make_unique<Accounts>(
        store, clock, TokenSigner(std::string(crypto_auth_KEYBYTES, 's')), settings);
  }

  // Members are initialised in declaration order, so the directory exists before the store opens
  // its file inside it.
  testing::TempDir dir;
  SqliteStore store{dir.file("accounts.db")};
  testing::FakeClock clock;
  AccountSettings settings;
  std::unique_ptr<Accounts> accounts;
};

TEST_F(AccountsTest, SignUpValidatesAndKeepsEmailsUnique) {
  // The spaces and capitals check that the address is trimmed and lower-cased and the name is
  // trimmed.
  auto ann = accounts->sign_up(" Ann@Example.com ", "correct horse", "  Ann Example ");
  ASSERT_TRUE(ann.ok()) << ann.error().message;
  EXPECT_EQ(ann->email, "ann@example.com");
  EXPECT_EQ(ann->fullName, "Ann Example");
  EXPECT_NE(ann->passwordHash.find("$argon2id$"), std::string::npos);

  const struct {
    const char* email;
    const char* password;
    int status;
  } cases[] = {
      {"ANN@example.com", "another password", 409},
      {"not-an-address", "correct horse", 400},
      {"a@b@c", "correct horse", 400},
      {"a b@example.com", "correct horse", 400},
      {"new@example.com", "short", 400},
  };
  // Each case breaks one rule: the same address in other case gives 409; malformed addresses and a
  // five-character password give 400.
  for (const auto& c : cases) {
    const auto result = accounts->sign_up(c.email, c.password, "");
    ASSERT_FALSE(result.ok()) << c.email;
    EXPECT_EQ(result.error().status, c.status) << c.email;
  }
}

TEST_F(AccountsTest, FailedSignInsSlowTheGuessingAddressButNotTheOwner) {
  ASSERT_TRUE(accounts->sign_up("ann@example.com", "correct horse", "").ok());
  EXPECT_TRUE(accounts->sign_in("ANN@example.com", "correct horse", "192.0.2.1").ok());
  // Up to free_failures wrong passwords from one address answer 401; the next try from that
  // address answers 429 even with the right password.
  const size_t free = settings.sign_in_throttle.free_failures;
  for (size_t i = 0; i < free; ++i) {
    EXPECT_EQ(accounts->sign_in("ann@example.com", "wrong", "203.0.113.9").error().status, 401);
  }
  // The guessing address waits, even with the right password; the owner's does not.
  EXPECT_EQ(accounts->sign_in("ann@example.com", "correct horse", "203.0.113.9").error().status,
            429);
  // The throttle counts per client address, so the owner's address still signs in.
  EXPECT_TRUE(accounts->sign_in("ann@example.com", "correct horse", "192.0.2.1").ok());
  // Advancing exactly first_wait_ms is enough to end the wait.
  clock.advance(settings.sign_in_throttle.first_wait_ms);
  EXPECT_TRUE(accounts->sign_in("ann@example.com", "correct horse", "203.0.113.9").ok());
}

TEST_F(AccountsTest, TokensSessionsAndTicketsExpire) {
  auto ann = accounts->sign_up("ann@example.com", "correct horse", "Ann");
  ASSERT_TRUE(ann.ok());
  const auto token = accounts->issue_token(*ann);
  // With default settings the token expires 60 000 ms after issue.
  EXPECT_EQ(token.expires_ms, clock.now_ms() + 60'000);
  EXPECT_EQ(accounts->token_user(token.token)->id, ann->id);

  const std::string session = accounts->start_session(*ann);
  EXPECT_EQ(accounts->session_user(session)->id, ann->id);
  EXPECT_FALSE(accounts->session_user("forged").has_value());

  const std::string ticket = accounts->issue_ticket(ann->id);
  const std::string late_ticket = accounts->issue_ticket(ann->id);
  // Redeeming the same ticket a second time fails.
  EXPECT_EQ(accounts->redeem_ticket(ticket)->id, ann->id);
  EXPECT_FALSE(accounts->redeem_ticket(ticket).has_value());

  // After 60 000 ms the token has reached its expiry and the one-second ticket is long past, but
  // the 30-day session is still live.
  clock.advance(60'000);
  EXPECT_FALSE(accounts->token_user(token.token).has_value());
  EXPECT_FALSE(accounts->redeem_ticket(late_ticket).has_value());
  EXPECT_TRUE(accounts->session_user(session).has_value());
  accounts->end_session(session);
  EXPECT_FALSE(accounts->session_user(session).has_value());
}

}  // namespace
}  // namespace tindral
