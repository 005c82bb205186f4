#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tindral {

// Resolves an absolute path as the kernel would follow it: "." and ".." folded and every
// symbolic link among the existing components followed (dangling ones too). Components past
// the deepest existing folder are appended as written.
Result<std::filesystem::path> resolve_path(const std::filesystem::path& path);

// The part of the file system the interface may touch: everything below the home folder, and
// below the application data folder when that lives elsewhere ($XDG_DATA_HOME outside home).
class PathScope {
 public:
  explicit PathScope(const std::vector<std::filesystem::path>& roots);

  // The resolved path when it lies strictly inside a root; otherwise
  // "path not allowed: <path>".
  Result<std::filesystem::path> check(std::string_view path) const;

  // Like check, but a symbolic link in the last place is kept rather than followed: the path
  // names the entry itself (what removing it should remove).
  Result<std::filesystem::path> check_entry(std::string_view path) const;

 private:
  bool allowed(const std::filesystem::path& resolved) const;

  std::vector<std::filesystem::path> roots_;
};

}  // namespace tindral
