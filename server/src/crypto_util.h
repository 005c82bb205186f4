// Random values, digests and encodings, all from libsodium.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tindral {

// Initialises libsodium; false when the library cannot be used.
bool crypto_init();

std::string random_bytes(size_t count);

// 32 random bytes as unpadded base64url: session ids, tickets.
std::string random_secret_text();

// `count` characters of lower-case base 36.
std::string random_base36(size_t count);

// A 32-byte BLAKE2b digest, as raw bytes; secrets are stored only in this form.
std::string digest(std::string_view data);
std::string to_hex(std::string_view bytes);

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);

// Standard alphabet with "=" padding.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tindral
