/*
 * Wraps libsodium calls so that byte buffers come back as std::string. crypto_init must succeed
 * before the random, digest and encoding helpers are used, as libsodium requires. The base64url
 * and standard base64 variants share one encoder and one strict decoder.
 */
#include "crypto_util.h"

#include <sodium.h>

#include <vector>

namespace tindral {

bool crypto_init() { return sodium_init() >= 0; }

std::string random_bytes(size_t count) {
  std::string out(count, '\0');
  randombytes_buf(out.data(), out.size());
  return out;
}

// 32 bytes encode to 43 base64url characters without padding.
std::string random_secret_text() { return base64url_encode(random_bytes(32)); }

std::string random_base36(size_t count) {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  out.reserve(count);
  // randombytes_uniform makes each of the 36 characters equally likely, with no modulo bias.
  for (size_t i = 0; i < count; ++i) out.push_back(kAlphabet[randombytes_uniform(36)]);
  return out;
}

std::string digest(std::string_view data) {
  std::string out(crypto_generichash_BYTES, '\0');
  // The digest is unkeyed; crypto_generichash_BYTES is 32.
  crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                     reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
  return out;
}

std::string to_hex(std::string_view bytes) {
  // One extra byte holds the NUL that sodium_bin2hex writes; it is dropped afterwards.
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                 bytes.size());
  out.pop_back();
  return out;
}

namespace {

std::string encode(std::string_view bytes, int variant) {
  // The encoded length includes a terminating NUL, hence the resize below.
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> decode(std::string_view text, int variant) {
  // Every 4 characters decode to at most 3 bytes, and the extra 3 cover an unpadded tail: 43
  // characters get 33 bytes of room, enough for 32.
  std::vector<unsigned char> buf(text.size() / 4 * 3 + 3);
  size_t len = 0;
  const char* end = nullptr;
  // Decoding stops at the first character it cannot use, so requiring `end` to reach the end of
  // the text rejects trailing junk.
  if (sodium_base642bin(buf.data(), buf.size(), text.data(), text.size(), nullptr, &len, &end,
                        variant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(buf.data()), len);
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> base64url_decode(std::string_view text) {
  return decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> base64_decode(std::string_view text) {
  return decode(text, sodium_base64_VARIANT_ORIGINAL);
}

}  // namespace tindral
