/*
 * Checks that only unexpired persistent cookies are written, that they read back as the same
 * engine lines, and that any malformed line makes the whole file unusable.
 */
#include "net/cookie_file.h"

#include <gtest/gtest.h>

namespace tindral {
namespace {

// A fixed clock; the first cookie below expires 3600 seconds later, at 1800003600.
constexpr std::int64_t kNow = 1'800'000'000;

TEST(CookieFileTest, KeepsOnlyUnexpiredPersistentCookiesAndReadsThemBack) {
  const std::vector<std::string> engine = {
      "#HttpOnly_auth.localhost\tFALSE\t/\tFALSE\t1800003600\ttdl_session\tabc",
      ".example.com\tTRUE\t/app\tTRUE\t1900000000\tpref\ta=b c",
      "auth.localhost\tFALSE\t/\tFALSE\t0\tsession_only\tx",
      "auth.localhost\tFALSE\t/\tFALSE\t1700000000\told\ty",
  };
  const std::string text = cookie_file_text(engine, kNow);
  // The session cookie (expiry 0) and the one that expired at 1700000000 are dropped, which leaves
  // two lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

  const auto read = read_cookie_file(text, kNow);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), (std::vector<std::string>{engine[0], engine[1]}));

  // A day later the first one has expired and is not loaded.
  const auto later = read_cookie_file(text, 1'800'003'600);
  ASSERT_TRUE(later.ok());
  EXPECT_EQ(later.value(), std::vector<std::string>{engine[1]});
}

TEST(CookieFileTest, ANonCookieLineMakesTheFileUnusable) {
  const std::string good =
      R"({"domain":"auth.localhost","includeSubdomains":false,"path":"/","secure":false,)"
      R"("httpOnly":true,"expires":1900000000,"name":"a","value":"1"})";
  // Blank lines after a good cookie are skipped.
  ASSERT_TRUE(read_cookie_file(good + "\n\n", kNow).ok());
  // Each bad line fails for a different reason: not JSON, not an object, missing fields, a wrong
  // type, a tab inside a value.
  const std::string bad[] = {
      "{not json",
      "[]",
      R"({"domain":"auth.localhost"})",
      R"({"domain":"auth.localhost","includeSubdomains":false,"path":"/","secure":false,)"
      R"("httpOnly":true,"expires":"soon","name":"a","value":"1"})",
      R"({"domain":"auth.localhost","includeSubdomains":false,"path":"/","secure":false,)"
      R"("httpOnly":true,"expires":1900000000,"name":"a","value":"1\tX"})",
  };
  for (const auto& line : bad) {
    EXPECT_FALSE(read_cookie_file(good + "\n" + line + "\n", kNow).ok()) << line;
  }
}

}  // namespace
}  // namespace tindral
