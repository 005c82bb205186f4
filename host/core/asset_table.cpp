/*
 * Looks up embedded files by binary search over the sorted entries, maps request paths to a file
 * by a fixed fallback order, and Brotli-decompresses an entry's bytes from the blob.
 */
#include "core/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

namespace tindral {

// lower_bound needs the entries sorted by the byte order of their paths; a near miss is rejected
// by the equality check.
const AssetEntry* AssetTable::find(std::string_view path) const {
  const auto it =
      std::lower_bound(entries_.begin(), entries_.end(), path,
                       [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == entries_.end() || it->path != path) return nullptr;
  return &*it;
}

const AssetEntry* AssetTable::resolve(std::string_view request_path) const {
  std::string path(request_path);
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  // After the insertion the path is never empty; both /docs and /docs/ yield /docs/index.html.
  const std::string folder_index = path.back() == '/' ? path + "index.html" : path + "/index.html";
  const std::array<std::string, 4> candidates{path, path + ".html", folder_index, "/index.html"};
  for (const auto& candidate : candidates) {
    if (const auto* entry = find(candidate)) return entry;
  }
  return nullptr;
}

Result<std::string> AssetTable::contents(const AssetEntry& entry) const {
  std::string out(entry.size, '\0');
  std::size_t decoded_size = out.size();
  const auto status =
      BrotliDecoderDecompress(entry.compressed_size, blob_ + entry.offset, &decoded_size,
                              reinterpret_cast<std::uint8_t*>(out.data()));
  // A buffer that is too small makes Brotli fail; the size check catches output shorter than
  // declared.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.size) {
    return Error{"corrupt embedded asset: " + std::string(entry.path)};
  }
  return out;
}

}  // namespace tindral
