// The image and audio types that uploads accept, with the file extension each is stored under.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tindral {

struct MediaType {
  std::string_view mime;       // as clients name it
  std::string_view extension;  // of the stored blob
  std::string_view served_as;  // Content-Type of the stored blob
  bool image;
};

// The accepted type named by `mime` (case-insensitive, parameters ignored).
std::optional<MediaType> find_media_type(std::string_view mime);

// The Content-Type to serve a stored extension with.
std::optional<std::string_view> content_type_for_extension(std::string_view extension);

}  // namespace tindral
