// Fetching an image from another site for the copy form of uploads, with libcurl.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "address_policy.h"
#include "media_types.h"
#include "result.h"

namespace tindral {

struct FetchLimits {
  size_t max_bytes = 10 * 1024 * 1024;
  long timeout_ms = 15'000;
  long max_redirects = 3;
};

struct FetchedImage {
  std::string bytes;
  MediaType type;
};

// Only http and https; every address connected to, redirects included, must pass `allow`;
// the answer must be 2xx with an accepted image type and at most `max_bytes` long.
ApiResult<FetchedImage> fetch_image(std::string_view url, const FetchLimits& limits,
                                    const AddressPolicy& allow);

}  // namespace tindral
