// Short-lived bearer tokens: "<payload>.<tag>", both base64url, where the payload names the user
// and the expiry and the tag is an HMAC-SHA-512-256 (crypto_auth) under the service's secret.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tindral {

class TokenSigner {
 public:
  // `secret` must hold crypto_auth_KEYBYTES bytes.
  explicit TokenSigner(std::string secret);

  std::string issue(std::string_view user_id, int64_t expires_ms) const;
  // The user id of a well-formed, correctly signed and unexpired token.
  std::optional<std::string> verify(std::string_view token, int64_t now_ms) const;

 private:
  std::string tag(std::string_view payload) const;
  std::string secret_;
};

// Reads the signing secret from `path`, creating it (mode 0600) with random bytes on first use.
Result<std::string, std::string> load_or_create_secret(const std::string& path);

}  // namespace tindral
