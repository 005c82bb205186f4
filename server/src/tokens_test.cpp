/*
 * Checks TokenSigner and load_or_create_secret. A token verifies only before its expiry, only
 * under the secret that issued it, and only with its own tag. The secret file is created with
 * owner-only permissions and reused on later calls, and it is refused when its mode or length is
 * wrong.
 */
#include "tokens.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <fstream>

#include "test_support.h"

namespace tindral {
namespace {

// Filled with 'k' only to meet TokenSigner's length rule of crypto_auth_KEYBYTES bytes.
const std::string kSecret(crypto_auth_KEYBYTES, 'k');

TEST(Tokens, VerifyAcceptsOnlyUntamperedUnexpiredTokensOfThisSecret) {
  const TokenSigner signer(kSecret);
  const std::string token = signer.issue("user_a", 2000);
  EXPECT_EQ(signer.verify(token, 1999), "user_a");
  // Expiry is exclusive: when now_ms equals expires_ms, the token is already refused.
  EXPECT_FALSE(signer.verify(token, 2000).has_value());

  const TokenSigner other(std::string(crypto_auth_KEYBYTES, 'x'));
  EXPECT_FALSE(other.verify(token, 0).has_value());

  // A payload naming another user under the old tag.
  const std::string forged =
      signer.issue("user_b", 2000).substr(0, token.find('.')) + token.substr(token.find('.'));
  // Joins user_b's payload to user_a's dot and tag; the tag was made over a different payload, so
  // verification fails.
  EXPECT_FALSE(signer.verify(forged, 0).has_value());
  // Empty, a lone dot, no dot, an extra trailing character and a missing leading character must
  // all be refused.
  for (const std::string bad :
       {std::string(""), std::string("."), std::string("abc"), token + "A", token.substr(1)}) {
    EXPECT_FALSE(signer.verify(bad, 0).has_value()) << bad;
  }
}

TEST(Tokens, SecretIsCreatedOwnerOnlyAndReused) {
  testing::TempDir dir;
  const std::string path = dir.file("token-secret");
  const auto first = load_or_create_secret(path);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->size(), crypto_auth_KEYBYTES);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(load_or_create_secret(path).value(), *first);

  // Mode 0644 lets others read the secret, so loading it must fail.
  chmod(path.c_str(), 0644);
  EXPECT_FALSE(load_or_create_secret(path).ok());
  chmod(path.c_str(), 0600);
  // Five bytes is not crypto_auth_KEYBYTES, so loading fails.
  std::ofstream(path, std::ios::trunc) << "short";
  EXPECT_FALSE(load_or_create_secret(path).ok());
}

}  // namespace
}  // namespace tindral
