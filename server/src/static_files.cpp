/*
 * Maps request paths onto files inside a served folder and picks the Content-Type to send them
 * with. file_under decodes the path, rebuilds it from its plain components and resolves links with
 * canonical. It accepts the result only if it is a regular file still inside the folder.
 * content_type_for_file goes by the end of the name.
 */
#include "static_files.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "http_types.h"

namespace tindral {

namespace fs = std::filesystem;

std::optional<std::string> file_under(const std::string& root, std::string_view url_path) {
  const auto decoded = percent_decode(url_path, false);
  if (!decoded || decoded->find('\0') != std::string::npos ||
      decoded->find('\\') != std::string::npos) {
    return std::nullopt;
  }
  fs::path relative;
  for (const auto& part : fs::path(*decoded)) {
    // A parent step is refused, not resolved; empty, "." and root parts are dropped, so "/a//b"
    // becomes "a/b" and, once joined, cannot replace the base.
    if (part == "..") return std::nullopt;
    if (part.empty() || part == "." || part == "/") continue;
    relative /= part;
  }
  // A path that names only the folder itself is refused.
  if (relative.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  const fs::path file = fs::canonical(base / relative, ec);
  if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
  // A link inside the folder must not lead out of it.
  const auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (end != base.end()) return std::nullopt;
  return file.string();
}

std::string_view content_type_for_file(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
  }};
  for (const auto& [extension, type] : kTypes) {
    // The match is on a case-sensitive suffix; a name ending in none of these, such as "A.PNG",
    // gets application/octet-stream.
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace tindral
