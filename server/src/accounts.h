// The sign-in service: accounts, sessions, bearer tokens and desktop sign-in tickets.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "clock.h"
#include "result.h"
#include "sign_in_throttle.h"
#include "store.h"
#include "tokens.h"

namespace tindral {

struct AccountSettings {
  int64_t token_ttl_ms = 60'000;
  int64_t session_ttl_ms = 30LL * 24 * 3600 * 1000;
  int64_t ticket_ttl_ms = 5 * 60'000;
  SignInThrottleSettings sign_in_throttle;
};

struct IssuedToken {
  std::string token;
  int64_t expires_ms;
};

// The name shown for a user: the full name, else the e-mail address.
std::string display_name(const User& user);

// Lower-cased and trimmed; nullopt unless it looks like one address.
std::optional<std::string> normalize_email(std::string_view email);

class Accounts {
 public:
  Accounts(Store& store, const Clock& clock, TokenSigner signer, AccountSettings settings);

  ApiResult<User> sign_up(std::string_view email, std::string_view password,
                          std::string_view full_name);
  // 401 for a wrong e-mail or password; 429 while the client address must wait after failures
  // for that e-mail, or after too many failures of its own.
  ApiResult<User> sign_in(std::string_view email, std::string_view password,
                          std::string_view client_address);

  // A new session for the user; answers the secret to put in the cookie.
  std::string start_session(const User& user);
  std::optional<User> session_user(std::string_view session_secret);
  void end_session(std::string_view session_secret);

  IssuedToken issue_token(const User& user);
  // The user behind a valid bearer token.
  std::optional<User> token_user(std::string_view token);

  std::string issue_ticket(std::string_view user_id);
  // Each ticket signs in once, before it expires.
  std::optional<User> redeem_ticket(std::string_view ticket);

  int64_t session_ttl_ms() const { return settings_.session_ttl_ms; }

 private:
  Store& store_;
  const Clock& clock_;
  TokenSigner signer_;
  AccountSettings settings_;
  SignInThrottle sign_in_throttle_;
  // Verified against for unknown e-mails, so both take as long; made on first need.
  std::once_flag dummy_once_;
  std::string dummy_hash_;
};

}  // namespace tindral
