/*
 * Opens absolute, resolved paths one component at a time from the root with O_NOFOLLOW. names_of
 * splits and validates the path, and walk opens the chain of folders through open_folder_at, each
 * step replacing and so closing the previous descriptor. The callers then either open the last
 * name with the caller's flags or create and open every folder.
 */
#include "core/no_follow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tindral {
namespace fs = std::filesystem;
namespace {

enum class MissingFolders { kFail, kCreate };

// O_PATH gives a handle used only as an openat base; O_DIRECTORY with O_NOFOLLOW makes a link or a
// file in a folder's place fail.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names below the root; an empty list for a path that is not absolute and resolved.
std::vector<std::string> names_of(const fs::path& path, bool& valid) {
  std::vector<std::string> names;
  valid = path.is_absolute();
  for (const auto& part : path.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    // Still pushed, but it marks the whole path invalid, and callers check valid before using the
    // names.
    if (name == "..") valid = false;
    names.push_back(name);
  }
  return names;
}

Fd open_folder_at(const Fd& folder, const std::string& name, MissingFolders missing) {
  Fd next(::openat(folder.get(), name.c_str(), kFolderFlags));
  if (next.ok() || next.error() != ENOENT || missing == MissingFolders::kFail) return next;
  // EEXIST is tolerated so that a folder made meanwhile by someone else is then opened; Fd(-1)
  // records mkdirat's errno.
  if (::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return Fd(-1);
  return Fd(::openat(folder.get(), name.c_str(), kFolderFlags));
}

// Walks from the root through `count` names, each a folder that is not a link.
Fd walk(const std::vector<std::string>& names, std::size_t count, MissingFolders missing) {
  Fd folder(::open("/", kFolderFlags));
  for (std::size_t i = 0; i < count && folder.ok(); ++i) {
    folder = open_folder_at(folder, names[i], missing);
  }
  return folder;
}

}  // namespace

int Fd::close() {
  if (fd_ < 0) return 0;
  return ::close(std::exchange(fd_, -1));
}

Fd open_no_follow(const fs::path& path, int flags, mode_t mode) {
  bool valid = false;
  const auto names = names_of(path, valid);
  // A root-only path has no last name to open.
  if (!valid || names.empty()) return Fd::failed(EINVAL);
  const Fd folder = walk(names, names.size() - 1, MissingFolders::kFail);
  if (!folder.ok()) return Fd::failed(folder.error());
  return Fd(::openat(folder.get(), names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

Fd make_folders_no_follow(const fs::path& path) {
  bool valid = false;
  const auto names = names_of(path, valid);
  if (!valid || names.empty()) return Fd::failed(EINVAL);
  return walk(names, names.size(), MissingFolders::kCreate);
}

}  // namespace tindral
