// Public uploads on disk, named by the digest of their bytes: "<64 hex>.<extension>".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "media_types.h"
#include "result.h"

namespace tindral {

struct StoredBlob {
  std::string path;  // on disk
  std::string_view content_type;
};

class BlobStore {
 public:
  explicit BlobStore(std::string dir);

  // Stores the bytes (once per content) and answers the blob's name.
  Result<std::string, std::string> put(std::string_view bytes, const MediaType& type);
  // nullopt for names this store never writes, or blobs it does not hold.
  std::optional<StoredBlob> find(std::string_view name) const;

 private:
  std::string dir_;
};

}  // namespace tindral
