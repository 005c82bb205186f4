/*
 * Exercises UploadsApi against a real BlobStore in a temporary directory and a FakeClock. A fake
 * fetcher serves a GIF for one URL, refuses every other URL with 400, and counts its calls. The
 * tests cover content-addressed storage, the refusals of upload, and the per-user copy limit over
 * one minute.
 */
#include "uploads_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace tindral {
namespace {

class UploadsApiTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  BlobStore blobs{dir.path().string()};
  testing::FakeClock clock;
  int fetches = 0;
  UploadsApi api{
      blobs, clock, "http://127.0.0.1:8787", [this](std::string_view url) {
        ++fetches;
        if (url == "https://example.com/a.gif") {
          return ApiResult<FetchedImage>(FetchedImage{"GIF89a", *find_media_type("image/gif")});
        }
        return ApiResult<FetchedImage>(api_error(400, "refused"));
      }};
};

TEST_F(UploadsApiTest, StoresUnderTheDigestOfTheBytes) {
  // The name includes a space and a non-ASCII character, both of which valid_filename allows.
  const Reply first = api.upload("My photo é.png", "image/png", "png-bytes");
  ASSERT_EQ(first.status, 200) << first.body.dump();
  const std::string url = first.body["url"];
  EXPECT_EQ(first.body["original"], url);
  EXPECT_TRUE(url.starts_with("http://127.0.0.1:8787/blob/")) << url;
  EXPECT_TRUE(url.ends_with(".png")) << url;

  // Same bytes, same address; the stored file holds them.
  EXPECT_EQ(api.upload("other.png", "image/png", "png-bytes").body["url"], url);
  // The blob name is everything after the last slash of the returned URL.
  const auto stored = blobs.find(url.substr(url.rfind('/') + 1));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->content_type, "image/png");
  std::ifstream in(stored->path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "png-bytes");

  EXPECT_TRUE(
      api.upload("a.wav", "audio/x-wav", "RIFF").body["url"].get<std::string>().ends_with(".wav"));
}

TEST_F(UploadsApiTest, RefusesBadNamesTypesAndEmptyBodies) {
  const struct {
    const char* filename;
    const char* mimetype;
    const char* bytes;
    int status;
  } cases[] = {
      {"", "image/png", "x", 400},
      {"../x.png", "image/png", "x", 400},
      {"a\nb.png", "image/png", "x", 400},
      {"a.html", "text/html", "x", 415},
      {"a.pdf", "application/pdf", "x", 415},
      {"a.png", "", "x", 415},
      {"a.png", "image/png", "", 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(api.upload(c.filename, c.mimetype, c.bytes).status, c.status) << c.filename;
  }
  // No refused upload may leave a file in the store's directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

TEST_F(UploadsApiTest, CopiesAreLimitedPerUserAndRefusedOnesCount) {
  const Caller ann{"user_a"};
  const Reply copied = api.copy(ann, R"({"url":"https://example.com/a.gif"})");
  ASSERT_EQ(copied.status, 200);
  EXPECT_TRUE(copied.body["url"].get<std::string>().ends_with(".gif"));
  // A non-string url and an unknown field are refused before fetching, yet both still count.
  EXPECT_EQ(api.copy(ann, R"({"url":5})").status, 400);
  EXPECT_EQ(api.copy(ann, R"({"url":"https://example.com/a.gif","x":1})").status, 400);
  // The first three calls made one fetch; this loop adds 57 requests that each reach the fetcher,
  // for 60 requests and 58 fetches.
  for (int i = 3; i < 60; ++i) {
    EXPECT_EQ(api.copy(ann, R"({"url":"http://10.0.0.1/a.png"})").status, 400);
  }
  // The 61st request is refused with 429 before the fetcher runs, so fetches stays at 58.
  EXPECT_EQ(api.copy(ann, R"({"url":"https://example.com/a.gif"})").status, 429);
  EXPECT_EQ(fetches, 58);
  // user_b has an allowance separate from user_a's.
  EXPECT_EQ(api.copy(Caller{"user_b"}, R"({"url":"https://example.com/a.gif"})").status, 200);
  clock.advance(60'000);
  // Once a full 60'000 ms have passed, user_a may copy again.
  EXPECT_EQ(api.copy(ann, R"({"url":"https://example.com/a.gif"})").status, 200);
}

}  // namespace
}  // namespace tindral
