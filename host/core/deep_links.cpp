/*
 * Filters incoming URIs down to file: and tindral: links and remembers the latest non-empty batch.
 */
#include "core/deep_links.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/app_config.h"

namespace tindral {
namespace {

bool has_scheme(std::string_view uri, std::string_view scheme) {
  if (uri.size() <= scheme.size() || uri[scheme.size()] != ':') return false;
  return std::equal(scheme.begin(), scheme.end(), uri.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::vector<std::string> DeepLinks::open(const std::vector<std::string>& uris) {
  std::vector<std::string> kept;
  std::copy_if(uris.begin(), uris.end(), std::back_inserter(kept), [](const std::string& uri) {
    return has_scheme(uri, "file") || has_scheme(uri, kDeepLinkScheme);
  });
  // A request whose URIs are all filtered out leaves the earlier set in place.
  if (!kept.empty()) current_ = kept;
  return kept;
}

}  // namespace tindral
