#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tindral {

// An Ed25519 public key in minisign's format.
struct MinisignKey {
  std::array<std::uint8_t, 8> id;
  std::array<std::uint8_t, 32> key;
};

// Reads a public key given as minisign's base64 key line, as the whole ".pub" file, or as the
// base64 of that file.
Result<MinisignKey> parse_minisign_key(std::string_view text);

// Checks a ".minisig" signature (the file's text, or the base64 of it) of `data`: the key id,
// the signature of the data (plain or pre-hashed with BLAKE2b-512) and the signature of the
// trusted comment. Fails with the reason.
Status verify_minisign(std::string_view data, std::string_view signature, const MinisignKey& key);

}  // namespace tindral
