#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tindral {

// The URLs of the most recent request to open documents or "tindral:" links. The set stays
// until the next request replaces it, so a page that starts listening late still finds the
// links that launched the application.
class DeepLinks {
 public:
  // Keeps the "file:" and "tindral:" URLs among `uris` and, if any remain, makes them the
  // current set. Returns the kept URLs (empty: nothing to announce).
  std::vector<std::string> open(const std::vector<std::string>& uris);

  const std::optional<std::vector<std::string>>& current() const { return current_; }

 private:
  std::optional<std::vector<std::string>> current_;
};

}  // namespace tindral
