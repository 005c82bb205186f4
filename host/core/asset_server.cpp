/*
 * Serves embedded assets through the table's path resolution and attaches the content security
 * policy to every response, errors included.
 */
#include "core/asset_server.h"

#include "core/app_config.h"
#include "core/content_types.h"

namespace tindral {
namespace {

HttpResponse with_policy(HttpResponse response) {
  response.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
  return response;
}

// Error answers carry plain text and still get the policy header.
HttpResponse plain(int status, std::string text) {
  return with_policy({status, "text/plain", std::move(text), {}});
}

}  // namespace

HttpResponse AssetServer::serve(std::string_view path) const {
  if (bare_page_) {
    return with_policy({200,
                        "text/html",
                        "<!doctype html><title>Tindral</title><p id=\"root\">bare page</p>\n",
                        {}});
  }
  // Null here only when the table lacks /index.html, so the answer is 404.
  const AssetEntry* entry = table_.resolve(path);
  if (entry == nullptr) return plain(404, "not found");
  auto contents = table_.contents(*entry);
  // A decompression failure answers 500 with the error text as the body.
  if (!contents) return plain(500, contents.error());
  return with_policy(
      {200, std::string(content_type_for(entry->path)), std::move(contents).value(), {}});
}

}  // namespace tindral
