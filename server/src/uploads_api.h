// POST /api/blob/upload: raw uploads and copies of images from other sites.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "blob_store.h"
#include "clock.h"
#include "rate_limiter.h"
#include "remote_fetch.h"
#include "reply.h"

namespace tindral {

using ImageFetcher = std::function<ApiResult<FetchedImage>(std::string_view url)>;

class UploadsApi {
 public:
  // `public_base` is the service's public address; blobs are at `public_base`/blob/<name>.
  UploadsApi(BlobStore& blobs, const Clock& clock, std::string public_base, ImageFetcher fetch,
             size_t copies_per_minute = 60);

  // The bytes of one image or audio file of an accepted type.
  Reply upload(std::string_view filename, std::string_view mimetype, std::string_view bytes);
  // `{ "url": … }`: copies an image from another site. Every copy request counts against the
  // caller's limit, refused ones included.
  Reply copy(const Caller& caller, std::string_view body);

 private:
  Reply stored(std::string_view bytes, const MediaType& type);

  BlobStore& blobs_;
  const Clock& clock_;
  std::string public_base_;
  ImageFetcher fetch_;
  RateLimiter copies_;
};

}  // namespace tindral
