/*
 * Stores uploads under the hex of a 32-byte digest of their bytes plus the type's extension, so
 * identical content shares one file. Bytes go to a randomly named temporary file in the same
 * directory and are then renamed into place, so a blob appears under its final name only once
 * fully written. find accepts only names of exactly that shape, with a known extension.
 */
#include "blob_store.h"

#include <filesystem>
#include <fstream>

#include "crypto_util.h"

namespace tindral {

namespace fs = std::filesystem;

BlobStore::BlobStore(std::string dir) : dir_(std::move(dir)) {}

Result<std::string, std::string> BlobStore::put(std::string_view bytes, const MediaType& type) {
  const std::string name = to_hex(digest(bytes)) + "." + std::string(type.extension);
  const fs::path target = fs::path(dir_) / name;
  std::error_code ec;
  // Content already held is not written again; an error while checking counts as not held.
  if (fs::exists(target, ec)) return name;
  const fs::path temp = fs::path(dir_) / (".upload-" + random_base36(16));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      return Failure{std::string("cannot write the upload")};
    }
  }
  // The rename stays within one directory, so the temporary file and the target are on the same
  // file system.
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return Failure{std::string("cannot store the upload")};
  }
  return name;
}

std::optional<StoredBlob> BlobStore::find(std::string_view name) const {
  const auto dot = name.find('.');
  // The dot must sit right after 64 characters, which also makes name.substr(65) safe: "<64
  // hex>.png" gives the extension "png".
  if (dot != 64) return std::nullopt;
  for (size_t i = 0; i < 64; ++i) {
    const char c = name[i];
    // Only lower-case hex is allowed, so the name part can hold no path separators.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  const auto type = content_type_for_extension(name.substr(65));
  if (!type) return std::nullopt;
  std::string path = (fs::path(dir_) / std::string(name)).string();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return StoredBlob{std::move(path), *type};
}

}  // namespace tindral
