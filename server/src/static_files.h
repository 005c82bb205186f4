// Files served from a folder: the web build and the update feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tindral {

// The regular file under `root` that a URL path (relative to the folder, percent-encoded)
// names; nullopt when it is missing or would lie outside the folder.
std::optional<std::string> file_under(const std::string& root, std::string_view url_path);

// The Content-Type to serve a file with, by its extension.
std::string_view content_type_for_file(std::string_view path);

}  // namespace tindral
