#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tindral {

// One embedded file: its Brotli-compressed bytes live at `offset` in the blob.
struct AssetEntry {
  std::string_view path;  // absolute, e.g. "/index.html"
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;
};

// The files compiled into the executable, sorted by path.
class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> sorted_entries, const unsigned char* blob)
      : entries_(sorted_entries), blob_(blob) {}

  const AssetEntry* find(std::string_view path) const;

  // The file answering a request path: the exact path, then with ".html", then the folder's
  // "index.html", and finally "/index.html" so that client-side routes load the single page.
  // Null only when the table has no "/index.html" either.
  const AssetEntry* resolve(std::string_view request_path) const;

  Result<std::string> contents(const AssetEntry& entry) const;

 private:
  std::span<const AssetEntry> entries_;
  const unsigned char* blob_;
};

}  // namespace tindral
