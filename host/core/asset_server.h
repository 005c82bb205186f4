#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/asset_table.h"

namespace tindral {

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Answers requests on the application origin from the embedded assets. In bare-page mode it
// answers every path with a one-line page instead (used to measure the host's own cost).
class AssetServer {
 public:
  AssetServer(AssetTable table, bool bare_page) : table_(table), bare_page_(bare_page) {}

  HttpResponse serve(std::string_view path) const;

 private:
  AssetTable table_;
  bool bare_page_;
};

}  // namespace tindral
