/*
 * Resolves absolute paths component by component from a work queue, following links as the kernel
 * would. PathScope uses the result to decide whether a path lies strictly below one of its
 * resolved roots. check resolves the whole path; check_entry resolves only the parent, so a link
 * in the last place is kept.
 */
#include "core/path_scope.h"

#include <algorithm>
#include <deque>
#include <string>
#include <system_error>

namespace tindral {
namespace fs = std::filesystem;
namespace {

// Bounds link expansions so that link loops end with an error.
constexpr int kMaxSymlinks = 40;

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Queues a path's components (without its root) in front of what is still to be walked.
void push_front_components(std::deque<fs::path>& pending, const fs::path& path) {
  const fs::path relative = path.relative_path();
  pending.insert(pending.begin(), relative.begin(), relative.end());
}

bool strictly_inside(const fs::path& path, const fs::path& folder) {
  const auto [folder_end, path_it] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  // Compared by component, so a sibling sharing a name prefix does not match. Equal paths fail
  // because no component follows the folder.
  return folder_end == folder.end() && path_it != path.end();
}

}  // namespace

Result<fs::path> resolve_path(const fs::path& path) {
  if (!path.is_absolute()) return Error{"not an absolute path: " + path.string()};
  fs::path result = "/";
  std::deque<fs::path> pending;
  push_front_components(pending, path);
  bool missing = false;  // true once `result` names something that does not exist
  int links = 0;
  while (!pending.empty()) {
    const fs::path component = pending.front();
    pending.pop_front();
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      result = result.parent_path();
      // At the root, the parent is the root itself. Going up can leave a missing folder:
      // home/missing/.. is home again, which exists.
      missing = !exists_no_follow(result);
      continue;
    }
    fs::path next = result / component;
    // Once something is missing, later components cannot be links and are appended unchecked.
    if (!missing) {
      std::error_code ec;
      const auto status = fs::symlink_status(next, ec);
      if (fs::is_symlink(status)) {
        if (++links > kMaxSymlinks) return Error{"too many symbolic links: " + path.string()};
        const fs::path target = fs::read_symlink(next, ec);
        if (ec) return Error{"cannot read symbolic link: " + next.string()};
        // The target's components replace the link and are walked next. A relative target
        // continues from the link's folder, which result still holds.
        push_front_components(pending, target);
        if (target.is_absolute()) result = "/";
        continue;
      }
      missing = !fs::exists(status);
    }
    result = std::move(next);
  }
  return result;
}

PathScope::PathScope(const std::vector<fs::path>& roots) {
  for (const auto& root : roots) {
    auto resolved = resolve_path(root);
    // A root that cannot be resolved, such as a relative one, is kept lexically normalized.
    roots_.push_back(resolved ? resolved.value() : root.lexically_normal());
  }
}

bool PathScope::allowed(const fs::path& resolved) const {
  return std::any_of(roots_.begin(), roots_.end(),
                     [&](const fs::path& root) { return strictly_inside(resolved, root); });
}

Result<fs::path> PathScope::check(std::string_view path) const {
  const Error refused{"path not allowed: " + std::string(path)};
  // Every refusal carries the same message, whatever step failed.
  if (path.empty() || path.find('\0') != std::string_view::npos) return refused;
  auto resolved = resolve_path(fs::path(path));
  if (!resolved || !allowed(resolved.value())) return refused;
  return resolved;
}

Result<fs::path> PathScope::check_entry(std::string_view path) const {
  const fs::path requested(path);
  const fs::path name = requested.filename();
  // With no real last name (trailing slash, '.', '..') there is no entry to keep, so the full
  // check applies.
  if (name.empty() || name == "." || name == "..") return check(path);
  const Error refused{"path not allowed: " + std::string(path)};
  auto folder = resolve_path(requested.parent_path());
  if (!folder) return refused;
  // The name is appended unresolved, so a link in this place names itself.
  fs::path entry = folder.value() / name;
  if (!allowed(entry)) return refused;
  return entry;
}

}  // namespace tindral
