/*
 * Tests version comparison, feed reading and the refusal path of install_package. The feed tests
 * cover the flat and per-platform shapes, an unchanged version and malformed bodies; the install
 * test runs a rejected package against a real temporary directory.
 */
#include "core/updater.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/temp_dir.h"

namespace tindral {
namespace {

TEST(IsNewerVersion, ComparesNumericParts) {
  EXPECT_TRUE(is_newer_version("0.1.14", "0.1.13"));
  EXPECT_TRUE(is_newer_version("0.10.0", "0.9.9"));
  // The leading v is dropped and the first part decides.
  EXPECT_TRUE(is_newer_version("v1.0", "0.99.99"));
  EXPECT_FALSE(is_newer_version("0.1.13", "0.1.13"));
  // Missing parts count as zero, so these are equal, not newer.
  EXPECT_FALSE(is_newer_version("0.1", "0.1.0"));
  // Parts compare as numbers: 2 is less than 13.
  EXPECT_FALSE(is_newer_version("0.1.2", "0.1.13"));
}

TEST(ReadUpdateFeed, ReadsFlatAndPerPlatformFeeds) {
  const auto flat = read_update_feed(
      R"({"version":"0.2.0","notes":"Faster","pub_date":"2026-12-01T00:00:00Z",
          "url":"https://x/pkg","signature":"sig"})",
      "0.1.13");
  ASSERT_TRUE(flat.ok()) << flat.error();
  ASSERT_TRUE(flat.value().has_value());
  EXPECT_EQ(flat.value()->version, "0.2.0");
  EXPECT_EQ(flat.value()->notes, "Faster");
  EXPECT_EQ(flat.value()->url, "https://x/pkg");

  const auto platforms = read_update_feed(
      R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})", "0.1.13");
  ASSERT_TRUE(platforms.ok());
  EXPECT_EQ(platforms.value()->signature, "s");
  EXPECT_FALSE(platforms.value()->notes.has_value());

  // An equal version is a success with no update.
  const auto same = read_update_feed(R"({"version":"0.1.13","url":"u","signature":"s"})", "0.1.13");
  ASSERT_TRUE(same.ok());
  EXPECT_FALSE(same.value().has_value());
}

TEST(ReadUpdateFeed, ExplainsBadFeeds) {
  EXPECT_EQ(read_update_feed("<!doctype html><html></html>", "0.1.13")
                .error()
                .rfind("error decoding response body", 0),
            0u);
  // In order: no version, a newer version with no signature, and a platforms object without this
  // platform's entry.
  EXPECT_FALSE(read_update_feed(R"({"url":"u"})", "0.1.13").ok());
  EXPECT_FALSE(read_update_feed(R"({"version":"0.2.0","url":"u"})", "0.1.13").ok());
  EXPECT_FALSE(
      read_update_feed(R"({"version":"0.2.0","platforms":{"darwin-aarch64":{}}})", "0.1.13").ok());
}

// Reads a whole file as binary.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(InstallPackage, NeverWritesAPackageThatDoesNotVerify) {
  TempDir dir;
  const auto target = dir.path() / "tindral";
  std::ofstream(target) << "old program";
  const MinisignKey key{};  // matches no signature
  const Status refused = install_package("new program", "garbage", key, target);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("update package refused: ", 0), 0u);
  // The old content is unchanged and the directory holds only the target, so no temporary file was
  // left behind.
  EXPECT_EQ(read(target), "old program");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace tindral
