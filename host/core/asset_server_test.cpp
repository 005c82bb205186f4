/*
 * Exercises path resolution order, served bodies and headers, the empty-table 404, bare-page mode
 * and extension-based media types.
 */
#include "core/asset_server.h"

#include <gtest/gtest.h>

#include "core/app_config.h"
#include "core/content_types.h"

namespace tindral {
// The tests rely on this table holding /index.html, /about.html, /docs/index.html, /robots.txt and
// /assets/app.js.
AssetTable fixture_assets();
namespace {

// Returns the first header with exactly that name, or an empty string when there is none.
std::string header(const HttpResponse& r, const std::string& name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return "";
}

// Traces: /docs tries /docs and /docs.html before /docs/index.html. An empty path becomes / and so
// /index.html. Unknown paths, even under /assets, fall back to /index.html.
TEST(AssetTable, ResolvesExactThenHtmlThenFolderIndexThenStartPage) {
  const AssetTable table = fixture_assets();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/assets/app.js", "/assets/app.js"},
      {"/robots.txt", "/robots.txt"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/note/some-slug", "/index.html"},  // client-side route
      {"/assets/missing.js", "/index.html"},
      {"about.html", "/about.html"},  // a path without the leading slash
  };
  for (const auto& [request, expected] : cases) {
    const AssetEntry* entry = table.resolve(request);
    ASSERT_NE(entry, nullptr) << request;
    EXPECT_EQ(entry->path, expected) << request;
  }
}

TEST(AssetServer, ServesDecompressedBytesWithTypeAndPolicy) {
  const AssetServer server(fixture_assets(), false);
  // A client-side route gets the start page, decompressed, with type text/html.
  const HttpResponse page = server.serve("/note/abc123");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html");
  EXPECT_NE(page.body.find("<div id=\"root\">"), std::string::npos);
  EXPECT_EQ(header(page, "Content-Security-Policy"), kContentSecurityPolicy);

  const HttpResponse script = server.serve("/assets/app.js");
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_EQ(script.body,
            "document.getElementById(\"root\").textContent = \"fixture interface\";\n");
  EXPECT_EQ(header(script, "Content-Security-Policy"), kContentSecurityPolicy);
}

// An empty table with no blob has no /index.html to fall back on, so even the start page is 404,
// yet the policy header is still sent.
TEST(AssetServer, AnswersNotFoundWithoutAStartPage) {
  const AssetServer server(AssetTable({}, nullptr), false);
  const HttpResponse response = server.serve("/index.html");
  EXPECT_EQ(response.status, 404);
  EXPECT_FALSE(header(response, "Content-Security-Policy").empty());
}

// The script path also gets the HTML line, showing that the table is never consulted.
TEST(AssetServer, BarePageAnswersEveryPathWithOneLine) {
  const AssetServer server(fixture_assets(), true);
  for (const char* path : {"/", "/index.html", "/assets/app.js"}) {
    const HttpResponse response = server.serve(path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.content_type, "text/html");
    EXPECT_NE(response.body.find("bare page"), std::string::npos);
  }
}

// Uppercase .PNG still matches; a dot in a folder name, or no extension at all, gives
// application/octet-stream.
TEST(ContentTypes, MatchTheFilesOfTheInterface) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html"},
      {"/assets/index-abc.js", "text/javascript"},
      {"/assets/worker.mjs", "text/javascript"},
      {"/assets/index.css", "text/css"},
      {"/assets/harper_wasm_bg.wasm", "application/wasm"},
      {"/fonts/CompressaPRO-GX.woff2", "font/woff2"},
      {"/fonts/old.woff", "font/woff"},
      {"/favicon.svg", "image/svg+xml"},
      {"/manifest.json", "application/json"},
      {"/icons/32x32.png", "image/png"},
      {"/favicon.ico", "image/x-icon"},
      {"/sounds/click.mp3", "audio/mpeg"},
      {"/robots.txt", "text/plain"},
      {"/IMAGE.PNG", "image/png"},
      {"/LICENSE", "application/octet-stream"},
      {"/folder.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace tindral
