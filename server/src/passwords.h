// Password hashing with argon2id (libsodium's crypto_pwhash_str).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tindral {

// nullopt when hashing fails (out of memory).
std::optional<std::string> hash_password(std::string_view password);
bool verify_password(std::string_view hash, std::string_view password);

}  // namespace tindral
