/*
 * Handles accounts against a Store. Sign-up checks and hashes credentials, and sign-in verifies
 * them behind a throttle keyed on the e-mail and client address. Sessions and tickets give the
 * caller a random secret, while the store keeps only its digest with an expiry taken from the
 * settings. Tokens are issued and checked by the TokenSigner. E-mails pass through normalize_email
 * first, so stored and looked-up addresses are lowercase.
 */
#include "accounts.h"

#include <algorithm>
#include <cctype>

#include "crypto_util.h"
#include "passwords.h"

namespace tindral {

namespace {

constexpr size_t kMinPasswordLength = 8;
constexpr size_t kMaxPasswordLength = 1024;
constexpr size_t kMaxNameLength = 200;

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string display_name(const User& user) {
  return user.fullName.empty() ? user.email : user.fullName;
}

std::optional<std::string> normalize_email(std::string_view email) {
  email = trim(email);
  const auto at = email.find('@');
  // This rejects more than 254 characters, a leading '@', no '@', a second '@' and an empty
  // domain. For example, "a@b@c" fails because find and rfind differ.
  if (email.size() > 254 || at == 0 || at == std::string_view::npos || at != email.rfind('@') ||
      at + 1 == email.size()) {
    return std::nullopt;
  }
  std::string out;
  for (const char c : email) {
    const auto u = static_cast<unsigned char>(c);
    // Control characters, space and DEL reject the whole address. Other bytes are lowercased one
    // at a time.
    if (u <= 0x20 || u == 0x7f) return std::nullopt;
    out.push_back(static_cast<char>(std::tolower(u)));
  }
  return out;
}

Accounts::Accounts(Store& store, const Clock& clock, TokenSigner signer, AccountSettings settings)
    : store_(store),
      clock_(clock),
      signer_(std::move(signer)),
      settings_(settings),
      sign_in_throttle_(settings.sign_in_throttle) {}

ApiResult<User> Accounts::sign_up(std::string_view email, std::string_view password,
                                  std::string_view full_name) {
  const auto normalized = normalize_email(email);
  if (!normalized) return api_error(400, "invalid e-mail address");
  if (password.size() < kMinPasswordLength) {
    return api_error(400, "password must have at least 8 characters");
  }
  if (password.size() > kMaxPasswordLength) return api_error(400, "password is too long");
  // The length limit applies to the trimmed name, which is also the name stored.
  full_name = trim(full_name);
  if (full_name.size() > kMaxNameLength) return api_error(400, "full name is too long");
  const auto hash = hash_password(password);
  if (!hash) return api_error(500, "could not hash the password");
  User user{"user_" + random_base36(24), *normalized, std::string(full_name), *hash};
  auto created = store_.create_user(user);
  // Every failed create is answered with 409 as an address already in use.
  if (!created) return api_error(409, "an account with this e-mail address already exists");
  return user;
}

ApiResult<User> Accounts::sign_in(std::string_view email, std::string_view password,
                                  std::string_view client_address) {
  const auto normalized = normalize_email(email);
  if (!normalized) return api_error(400, "invalid e-mail address");
  const int64_t now = clock_.now_ms();
  if (const int64_t wait = sign_in_throttle_.wait_ms(*normalized, client_address, now); wait > 0) {
    // The wait is rounded up to whole seconds, so 1001 ms reads as 2 s.
    return api_error(429, "too many failed sign-ins; try again in " +
                              std::to_string((wait + 999) / 1000) + " s");
  }
  const auto user = store_.find_user_by_email(*normalized);
  if (!user) {
    // An unknown address is still checked against a hash of a random secret, made once. A missing
    // account then costs a password check like a wrong password does.
    std::call_once(dummy_once_,
                   [this] { dummy_hash_ = hash_password(random_secret_text()).value_or(""); });
  }
  // Passwords over 1024 characters are never verified. They fail like a wrong password and count
  // toward the throttle.
  const bool verified = password.size() <= kMaxPasswordLength &&
                        verify_password(user ? user->passwordHash : dummy_hash_, password);
  if (!user || !verified) {
    sign_in_throttle_.record_failure(*normalized, client_address, now);
    return api_error(401, "wrong e-mail address or password");
  }
  sign_in_throttle_.record_success(*normalized, client_address);
  return *user;
}

std::string Accounts::start_session(const User& user) {
  const std::string secret = random_secret_text();
  const int64_t now = clock_.now_ms();
  // Each new session or ticket clears out the expired ones, so they never pile up.
  store_.purge_expired(now);
  // Only the digest is stored, so the returned secret is the one way to name this session.
  store_.create_session(digest(secret), user.id, now + settings_.session_ttl_ms);
  return secret;
}

std::optional<User> Accounts::session_user(std::string_view session_secret) {
  if (session_secret.empty()) return std::nullopt;
  const auto user_id = store_.session_user(digest(session_secret), clock_.now_ms());
  return user_id ? store_.find_user(*user_id) : std::nullopt;
}

void Accounts::end_session(std::string_view session_secret) {
  store_.delete_session(digest(session_secret));
}

IssuedToken Accounts::issue_token(const User& user) {
  const int64_t expires = clock_.now_ms() + settings_.token_ttl_ms;
  return {signer_.issue(user.id, expires), expires};
}

std::optional<User> Accounts::token_user(std::string_view token) {
  const auto user_id = signer_.verify(token, clock_.now_ms());
  return user_id ? store_.find_user(*user_id) : std::nullopt;
}

std::string Accounts::issue_ticket(std::string_view user_id) {
  const std::string ticket = random_secret_text();
  const int64_t now = clock_.now_ms();
  store_.purge_expired(now);
  store_.create_ticket(digest(ticket), user_id, now + settings_.ticket_ttl_ms);
  return ticket;
}

std::optional<User> Accounts::redeem_ticket(std::string_view ticket) {
  // Empty tickets and tickets over 256 characters are refused before hashing or touching the
  // store.
  if (ticket.empty() || ticket.size() > 256) return std::nullopt;
  const auto user_id = store_.redeem_ticket(digest(ticket), clock_.now_ms());
  return user_id ? store_.find_user(*user_id) : std::nullopt;
}

}  // namespace tindral
