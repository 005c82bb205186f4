/*
 * Parses minisign public keys and checks minisign signatures with libsodium. Both entry points
 * accept the text of a file or its base64, which file_text tells apart. They then split it with
 * lines into trimmed non-blank lines, so index 1 is the second non-blank line, the base64 payload,
 * and for signatures index 2 is the trusted comment and index 3 its signature. Each payload is
 * base64-decoded and its fixed layout read by offset: two algorithm bytes, an 8-byte key id, then
 * the key or signature.
 */
#include "core/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace tindral {
namespace {

// Strips spaces, tabs, CR and LF from both ends; empty or all-whitespace text gives an empty
// string.
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Decodes padded standard base64 with no whitespace inside, since no ignore set is passed, and
// gives nullopt when libsodium rejects it. The buffer is sized to the input, which is never
// shorter than the decoded bytes.
std::optional<std::vector<std::uint8_t>> base64(std::string_view text) {
  const std::string clean = trim(text);
  std::vector<std::uint8_t> out(clean.size());
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), clean.data(), clean.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The <= lets a last line without a newline be read; a trailing newline yields an empty piece
  // that is dropped.
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    const auto line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (!trim(line).empty()) out.push_back(trim(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// A minisign file's text: as given, or decoded from base64 when it does not read as one.
std::string file_text(std::string_view text) {
  // Anything that is neither a file nor decodable is returned unchanged, so the caller's
  // line-count checks reject it.
  if (text.find("untrusted comment:") != std::string_view::npos) return std::string(text);
  if (auto decoded = base64(text)) return std::string(decoded->begin(), decoded->end());
  return std::string(text);
}

}  // namespace

Result<MinisignKey> parse_minisign_key(std::string_view text) {
  if (sodium_init() < 0) return Error{"libsodium could not start"};
  std::string line = trim(text);
  // A bare key line starts with RW; anything else, or text with a comment header, is read as a
  // file and its second non-blank line is used.
  if (line.find("untrusted comment:") != std::string::npos || !line.starts_with("RW")) {
    const auto file = lines(file_text(text));
    if (file.size() < 2) return Error{"invalid minisign public key"};
    line = file[1];
  }
  const auto bytes = base64(line);
  // 42 bytes: algorithm 'E','d', the key id at offsets 2 to 9, and the Ed25519 key at offsets 10
  // to 41.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return Error{"invalid minisign public key"};
  }
  MinisignKey key{};
  std::copy_n(bytes->begin() + 2, 8, key.id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

Status verify_minisign(std::string_view data, std::string_view signature, const MinisignKey& key) {
  if (sodium_init() < 0) return Error{"libsodium could not start"};
  const auto file = lines(file_text(signature));
  if (file.size() < 4 || !file[2].starts_with("trusted comment: ")) {
    return Error{"invalid signature file"};
  }
  const auto sig = base64(file[1]);
  const auto global = base64(file[3]);
  // The signature line decodes to 2 algorithm bytes, an 8-byte id and a 64-byte signature (74
  // bytes). The global signature is a bare 64 bytes.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) {
    return Error{"invalid signature file"};
  }
  // 'ED' means the data was hashed with BLAKE2b-512 before signing; 'Ed' means the raw data was
  // signed.
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) {
    return Error{"unsupported signature algorithm"};
  }
  // Checked before any signature so that a wrong key gets its own error instead of a failed
  // verification.
  if (!std::equal(key.id.begin(), key.id.end(), sig->begin() + 2)) {
    return Error{"signature was made with another key"};
  }
  const std::uint8_t* signed_bytes = sig->data() + 10;
  bool valid = false;
  if (prehashed) {
    // crypto_generichash_BYTES_MAX is 64, the BLAKE2b-512 size, and the hash is unkeyed.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), nullptr, 0);
    valid = crypto_sign_verify_detached(signed_bytes, digest.data(), digest.size(),
                                        key.key.data()) == 0;
  } else {
    valid = crypto_sign_verify_detached(signed_bytes,
                                        reinterpret_cast<const std::uint8_t*>(data.data()),
                                        data.size(), key.key.data()) == 0;
  }
  if (!valid) return Error{"signature does not verify"};
  // The trusted comment is signed together with the signature.
  const std::string comment = file[2].substr(std::string_view("trusted comment: ").size());
  // The global signature covers the 64 signature bytes followed by the comment text without its
  // prefix.
  std::vector<std::uint8_t> global_message(signed_bytes, signed_bytes + 64);
  global_message.insert(global_message.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0) {
    return Error{"trusted comment signature does not verify"};
  }
  return ok_status();
}

}  // namespace tindral
