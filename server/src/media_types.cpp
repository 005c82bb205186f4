/*
 * Maps a client's MIME type to an accepted upload type using one fixed table. The table is
 * searched either by MIME name or by stored extension. Two MIME names, audio/wav and audio/x-wav,
 * share the "wav" extension and are both served as audio/wav.
 */
#include "media_types.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tindral {

namespace {

// Order matters for extension lookups, because the first row with a given extension wins. "wav"
// therefore resolves to the audio/wav row.
constexpr std::array<MediaType, 13> kTypes{{
    {"image/png", "png", "image/png", true},
    {"image/jpeg", "jpg", "image/jpeg", true},
    {"image/svg+xml", "svg", "image/svg+xml", true},
    {"image/gif", "gif", "image/gif", true},
    {"image/webp", "webp", "image/webp", true},
    {"audio/mpeg", "mp3", "audio/mpeg", false},
    {"audio/mp4", "m4a", "audio/mp4", false},
    {"audio/wav", "wav", "audio/wav", false},
    {"audio/x-wav", "wav", "audio/wav", false},
    {"audio/ogg", "ogg", "audio/ogg", false},
    {"audio/webm", "weba", "audio/webm", false},
    {"audio/aac", "aac", "audio/aac", false},
    {"audio/flac", "flac", "audio/flac", false},
}};

}  // namespace

std::optional<MediaType> find_media_type(std::string_view mime) {
  // Parameters and trailing spaces are dropped, then the rest is lowercased: "Image/PNG ; q=1"
  // becomes "image/png". Leading spaces are kept, and such a type does not match.
  mime = mime.substr(0, mime.find(';'));
  while (!mime.empty() && mime.back() == ' ') mime.remove_suffix(1);
  std::string lower(mime);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto it = std::find_if(kTypes.begin(), kTypes.end(),
                               [&](const MediaType& t) { return t.mime == lower; });
  if (it == kTypes.end()) return std::nullopt;
  return *it;
}

// The extension is compared exactly, so "PNG" finds nothing.
std::optional<std::string_view> content_type_for_extension(std::string_view extension) {
  const auto it = std::find_if(kTypes.begin(), kTypes.end(),
                               [&](const MediaType& t) { return t.extension == extension; });
  if (it == kTypes.end()) return std::nullopt;
  return it->served_as;
}

}  // namespace tindral
