/*
 * Tests key parsing and signature checks against fixed minisign outputs. key() parses kPublicLine
 * and serves as the reference key, so every comparison and verification relies on it parsing.
 */
#include "core/minisign.h"

#include <gtest/gtest.h>

namespace tindral {
namespace {

// A key pair made with the minisign tool; only its public half and two signatures of
// "package bytes\n" are kept here.
constexpr const char* kPublicLine = "RWR2b3CXA7p37eiut+N4BEdoOVvpK5dRgm0v5mHxdr0rrBtLzS3uTW3s";
// Must parse to the same id and key as kPublicLine.
constexpr const char* kPublicFileBase64 =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRUQ3N0JBMDM5NzcwNkY3NgpSV1IyYjNDWEE3cDM3ZW"
    "l1dCtONEJFZG9PVnZwSzVkUmdtMHY1bUh4ZHIwcnJCdEx6UzN1VFczcwo=";
constexpr const char* kData = "package bytes\n";
// Used as the pre-hashed case, with kLegacy as the plain one. Both carry the same trusted comment,
// so the global signature check runs for each.
constexpr const char* kPrehashed =
    "untrusted comment: signature from minisign secret key\n"
    "RUR2b3CXA7p37T1cY3vVXjyAr6iTlMtfHjhitp59Dtd+j4VEhCObNGw7zFqm+UZoRH8CzV1ExW7WhTuqx/"
    "EuVr67wSJvQUlKcw4=\n"
    "trusted comment: tindral 0.2.0\n"
    "6VBw4NmwNcvDhr9UEptxwo4tHFIOist4Kbwo5fmxWRN1cItcXkTGPtHZpRUcjfr430FP+HTyk9T298ucz0fQAQ==\n";
constexpr const char* kLegacy =
    "untrusted comment: signature from minisign secret key\n"
    "RWR2b3CXA7p37Z2HwN9czVXM6TIXn4Rj/C7JUioSZ5JVqw9fInktAu5G9rdb6w8v5WXsHvvf3q/"
    "EruPBjUnQJDj+iHzjfyXR8go=\n"
    "trusted comment: tindral 0.2.0\n"
    "06uNq4zKyB9Nr+W3MzykUE8btsXnYtrYAVVQ12atDS8EXa8yijC13Yb2sGgjkrAuU6pFd4eqlTSLifPGj7/7Dg==\n";

MinisignKey key() { return parse_minisign_key(kPublicLine).value(); }

TEST(MinisignKey, ReadsTheKeyLineTheFileAndItsBase64) {
  const auto from_file_base64 = parse_minisign_key(kPublicFileBase64);
  ASSERT_TRUE(from_file_base64.ok()) << from_file_base64.error();
  EXPECT_EQ(from_file_base64.value().key, key().key);
  EXPECT_EQ(from_file_base64.value().id, key().id);
  // Each must fail: empty text, a truncated key line, text that is not base64, and a base64 string
  // that does not hold a valid key file.
  for (const char* bad : {"", "RWQ", "not a key", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKeHl6Cg=="}) {
    EXPECT_FALSE(parse_minisign_key(bad).ok()) << bad;
  }
}

TEST(VerifyMinisign, AcceptsPrehashedAndLegacySignaturesOfTheData) {
  for (const char* signature : {kPrehashed, kLegacy}) {
    const Status status = verify_minisign(kData, signature, key());
    EXPECT_TRUE(status.ok()) << status.error();
  }
}

// Each change trips a different check, so the exact message shows which step refused it.
TEST(VerifyMinisign, RefusesTamperedDataCommentsAndOtherKeys) {
  EXPECT_EQ(verify_minisign("package bytes!\n", kPrehashed, key()).error(),
            "signature does not verify");
  EXPECT_EQ(verify_minisign("", kLegacy, key()).error(), "signature does not verify");

  std::string comment(kPrehashed);
  // Only the trusted comment changes, so the data signature still passes and the global signature
  // fails.
  comment.replace(comment.find("0.2.0"), 5, "9.9.9");
  EXPECT_EQ(verify_minisign(kData, comment, key()).error(),
            "trusted comment signature does not verify");

  MinisignKey other = key();
  other.id[0] ^= 1;
  EXPECT_EQ(verify_minisign(kData, kPrehashed, other).error(),
            "signature was made with another key");
  other = key();
  // The id still matches but the key bits differ, so a signature fails; which message comes back
  // is not pinned.
  other.key[5] ^= 1;
  EXPECT_FALSE(verify_minisign(kData, kPrehashed, other).ok());

  // A single line is fewer than the four a signature file needs.
  EXPECT_EQ(verify_minisign(kData, "garbage", key()).error(), "invalid signature file");
}

}  // namespace
}  // namespace tindral
