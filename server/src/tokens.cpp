/*
 * Issues and checks signed tokens, and keeps the signing secret in a file. A token is the
 * base64url of a JSON object with sub and exp, then a dot, then the base64url of a libsodium
 * crypto_auth tag over that encoded payload. verify checks the tag before decoding anything, then
 * requires both claims and an expiry later than now. load_or_create_secret supplies the key that
 * TokenSigner signs with.
 */
#include "tokens.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "crypto_util.h"

namespace tindral {

// crypto_auth reads crypto_auth_KEYBYTES bytes of the secret, so it must be at least that long;
// load_or_create_secret returns exactly that many.
TokenSigner::TokenSigner(std::string secret) : secret_(std::move(secret)) {}

std::string TokenSigner::tag(std::string_view payload) const {
  std::string out(crypto_auth_BYTES, '\0');
  crypto_auth(reinterpret_cast<unsigned char*>(out.data()),
              reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
              reinterpret_cast<const unsigned char*>(secret_.data()));
  return out;
}

std::string TokenSigner::issue(std::string_view user_id, int64_t expires_ms) const {
  const std::string payload =
      base64url_encode(nlohmann::json{{"sub", user_id}, {"exp", expires_ms}}.dump());
  return payload + "." + base64url_encode(tag(payload));
}

std::optional<std::string> TokenSigner::verify(std::string_view token, int64_t now_ms) const {
  // The length cap bounds the work spent on an input before its tag is checked.
  if (token.size() > 1024) return std::nullopt;
  // base64url output holds no dots, so the first dot separates the payload from the tag.
  const auto dot = token.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto payload = token.substr(0, dot);
  const auto mac = base64url_decode(token.substr(dot + 1));
  if (!mac || mac->size() != crypto_auth_BYTES) return std::nullopt;
  if (crypto_auth_verify(reinterpret_cast<const unsigned char*>(mac->data()),
                         reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                         reinterpret_cast<const unsigned char*>(secret_.data())) != 0) {
    return std::nullopt;
  }
  const auto text = base64url_decode(payload);
  if (!text) return std::nullopt;
  // With exceptions off, text that does not parse yields a discarded value, which fails the
  // is_object test.
  const auto claims = nlohmann::json::parse(*text, nullptr, false);
  if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string() ||
      !claims.contains("exp") || !claims["exp"].is_number_integer()) {
    return std::nullopt;
  }
  // A token is dead from its exp millisecond on, so an exp equal to now_ms is refused.
  if (claims["exp"].get<int64_t>() <= now_ms) return std::nullopt;
  return claims["sub"].get<std::string>();
}

Result<std::string, std::string> load_or_create_secret(const std::string& path) {
  // O_EXCL lets only one caller create the file, and only its owner may read or write it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const std::string secret = random_bytes(crypto_auth_KEYBYTES);
    const bool written =
        ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
      ::unlink(path.c_str());
      return Failure{"cannot write " + path};
    }
    return secret;
  }
  // Any open failure other than an existing file is reported with the errno text.
  if (errno != EEXIST) return Failure{"cannot create " + path + ": " + std::strerror(errno)};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 077) != 0) {
    return Failure{path + " must be readable by its owner only (chmod 600)"};
  }
  std::ifstream in(path, std::ios::binary);
  std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (secret.size() != crypto_auth_KEYBYTES) return Failure{path + " is not a signing secret"};
  return secret;
}

}  // namespace tindral
