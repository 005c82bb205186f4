/*
 * Registers the fs.* commands and the path.* commands. Each fs.* command is wrapped by scoped, so
 * its "path" argument passes the PathScope check before any work is done; the path.* commands
 * report the host's folders. The operations open folders and files through open_no_follow, or
 * openat with O_NOFOLLOW, and then act on names relative to the opened folder descriptor. Writes
 * go to a temporary file beside the target, which is then renamed over it. Listings, stats and
 * removals inspect entries with AT_SYMLINK_NOFOLLOW or through an O_PATH descriptor. I/O failures
 * become an Error that joins the operation, the path and strerror. The scope and paths are
 * captured by reference and must outlive the dispatcher.
 */
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/no_follow.h"
#include "core/services.h"

namespace tindral {
namespace fs = std::filesystem;
namespace {

// For example, io_error("cannot read", "/h/b.md", ENOENT) gives "cannot read /h/b.md: No such file
// or directory", the text the tests match.
Error io_error(const std::string& what, const fs::path& path, int err) {
  return Error{what + " " + path.string() + ": " + std::strerror(err)};
}

// write may accept fewer bytes than asked. The loop therefore advances by what was written, and
// retries a call interrupted by a signal, until every byte is out.
Status write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{std::strerror(errno)};
    done += static_cast<std::size_t>(n);
  }
  return ok_status();
}

// umask can only be read by setting it, so it is set to 0 and put back. With mask 022 the result
// is 0666 & ~022 = 0644, the mode a plain new file would get.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// A fresh file beside the target, opened for writing: ".<name>.<six random letters>".
Result<std::pair<Fd, std::string>> create_temporary(const Fd& folder, const std::string& name) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Each draw picks six of 36 symbols. A name that already exists fails with EEXIST and only leads
  // to another draw, up to 100 tries before EEXIST is reported. Any other open error ends the loop
  // at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = "." + name + ".";
    for (int i = 0; i < 6; ++i) {
      temp += kLetters[g_random_int_range(0, static_cast<gint32>(kLetters.size()))];
    }
    // O_EXCL refuses an existing name, and O_NOFOLLOW refuses a link placed there. Mode 0600 keeps
    // the half-written file private until fchmod sets its final mode.
    Fd fd(::openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0600));
    if (fd.ok()) return std::pair{std::move(fd), std::move(temp)};
    if (fd.error() != EEXIST) return Error{std::strerror(fd.error())};
  }
  return Error{std::strerror(EEXIST)};
}

// Writes to a temporary file in the same folder, flushes it to disk and renames it over the
// target, so a crash leaves either the old contents or the new ones, never a torn file. The
// folder is opened once, without following links, and every step works inside it.
Result<Json> write_atomically(const fs::path& target, const std::string& contents) {
  // A missing parent folder fails here, before anything is created; the test for "none/x.md"
  // relies on this.
  const Fd folder = open_no_follow(target.parent_path(), O_RDONLY | O_DIRECTORY);
  if (!folder.ok()) return io_error("cannot write", target, folder.error());
  const std::string name = target.filename().string();
  auto created = create_temporary(folder, name);
  if (!created) return Error{"cannot write " + target.string() + ": " + created.error()};
  auto& [fd, temp] = created.value();
  // Every failure after the temporary file exists goes through discard, which unlinks it so no
  // ".name.xxxxxx" file is left in the folder.
  auto discard = [&](Error e) -> Result<Json> {
    ::unlinkat(folder.get(), temp.c_str(), 0);
    return e;
  };
  // A regular file being replaced keeps its permission bits, so 0640 stays 0640. A new name, or a
  // name held by a link or folder, gets the umask-derived mode instead.
  struct stat existing {};
  const bool replaces_file =
      ::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode);
  const mode_t mode = replaces_file ? (existing.st_mode & 07777) : new_file_mode();
  if (::fchmod(fd.get(), mode) != 0) return discard(io_error("cannot write", target, errno));
  if (auto written = write_all(fd.get(), contents); !written) {
    return discard(Error{"cannot write " + target.string() + ": " + written.error()});
  }
  // The data is flushed before the rename, so the name never points at unwritten contents. A
  // failing close counts as a failed write.
  if (::fsync(fd.get()) != 0 || fd.close() != 0) {
    return discard(io_error("cannot write", target, errno));
  }
  // The rename swaps the new file in within the same folder descriptor. The folder fsync after it
  // makes the rename itself durable, and a failure of that fsync is not reported.
  if (::renameat(folder.get(), temp.c_str(), folder.get(), name.c_str()) != 0) {
    return discard(io_error("cannot write", target, errno));
  }
  ::fsync(folder.get());
  return Json(nullptr);
}

Result<Json> read_text(const fs::path& path) {
  const Fd fd = open_no_follow(path, O_RDONLY);
  if (!fd.ok()) return io_error("cannot read", path, fd.error());
  std::string text;
  char buffer[65536];
  // Reads in 64 KiB chunks until read returns 0. The bytes go into the JSON string exactly as
  // read.
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return io_error("cannot read", path, errno);  // EISDIR for a folder
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return Json(std::move(text));
}

Json epoch_ms(const statx_timestamp& t) {
  // Sub-millisecond parts are truncated. For example, tv_sec 1 and tv_nsec 2'500'000 give 1000 + 2
  // = 1002.
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// What an opened file is; a link opened with O_PATH reports itself.
bool stat_of(const Fd& fd, unsigned int mask, struct statx& st) {
  // An empty name with AT_EMPTY_PATH makes statx describe the descriptor itself, so no path is
  // looked up again.
  return ::statx(fd.get(), "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, mask, &st) == 0;
}

Json mtime_json(const struct statx& st) {
  // statx may leave out fields it cannot supply, so the time is used only when its bit is set in
  // stx_mask; otherwise it is null.
  return (st.stx_mask & STATX_MTIME) ? epoch_ms(st.stx_mtime) : Json(nullptr);
}

// The modification time as fs.stat reports it: a link's is its target's while that lies in
// scope, else unknown (null).
Json mtime_of(const PathScope& scope, int folder, const fs::path& entry_path, bool is_link) {
  struct statx st {};
  // A plain entry is stat'ed by name relative to the listing's own folder, without following.
  if (!is_link) {
    const std::string name = entry_path.filename().string();
    if (::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_MTIME,
                &st) != 0) {
      return nullptr;
    }
    return mtime_json(st);
  }
  // For a link, the whole entry path goes through the scope check. A failed check, such as a
  // target outside scope, gives null rather than the target's time. Otherwise the checked path is
  // opened without following and stat'ed.
  const auto target = scope.check(entry_path.string());
  if (!target) return nullptr;
  const Fd fd = open_no_follow(target.value(), O_PATH);
  return fd.ok() && stat_of(fd, STATX_MTIME, st) ? mtime_json(st) : Json(nullptr);
}

using Dir = std::unique_ptr<DIR, decltype(&::closedir)>;

// With `with_times`, each entry carries its modification time, so a caller
// checking a folder of many files asks once instead of once per file.
Result<Json> read_dir(const PathScope& scope, const fs::path& path, bool with_times) {
  Fd fd = open_no_follow(path, O_RDONLY | O_DIRECTORY);
  if (!fd.ok()) return io_error("cannot list", path, fd.error());
  // On success fdopendir takes over the descriptor, so Fd must give it up or it would be closed
  // twice. On failure fd still owns it and closes it.
  Dir dir(::fdopendir(fd.get()), &::closedir);
  if (!dir) return io_error("cannot list", path, errno);
  (void)fd.release();  // the listing owns it now
  const int folder = ::dirfd(dir.get());
  Json entries = Json::array();
  // readdir signals an error only through errno together with a null return. errno is therefore
  // cleared before the loop and again after each entry, because fstatat and statx may set it.
  errno = 0;
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // If fstatat fails, the entry is still listed, with all three kind flags false.
    const bool known = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const bool is_link = known && S_ISLNK(st.st_mode);
    Json entry = {{"name", name},
                  {"isFile", known && S_ISREG(st.st_mode)},
                  {"isDirectory", known && S_ISDIR(st.st_mode)},
                  {"isSymlink", is_link}};
    if (with_times) entry["mtime"] = mtime_of(scope, folder, path / name, is_link);
    entries.push_back(std::move(entry));
    errno = 0;
  }
  if (errno != 0) return io_error("cannot list", path, errno);
  // readdir returns entries in no set order, so sorting by name keeps listings stable between
  // calls.
  std::sort(entries.begin(), entries.end(),
            [](const Json& a, const Json& b) { return a["name"] < b["name"]; });
  return entries;
}

Result<Json> stat_path(const fs::path& path) {
  // O_PATH needs no read permission on the file and opens it only to describe it.
  const Fd fd = open_no_follow(path, O_PATH);
  struct statx st {};
  if (!fd.ok()) return io_error("cannot stat", path, fd.error());
  if (!stat_of(fd, STATX_BASIC_STATS | STATX_BTIME, st))
    return io_error("cannot stat", path, errno);
  // birthtime is null when the file system does not report STATX_BTIME in stx_mask.
  return Json{{"isFile", S_ISREG(st.stx_mode)},
              {"isDirectory", S_ISDIR(st.stx_mode)},
              {"size", st.stx_size},
              {"mtime", mtime_json(st)},
              {"birthtime", (st.stx_mask & STATX_BTIME) ? epoch_ms(st.stx_btime) : Json(nullptr)}};
}

// Removes the folder `name` in `parent` with everything in it. Each folder is opened without
// following links, so a link swapped in on the way is removed, never followed.
bool remove_tree(int parent, const std::string& name) {
  Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.ok()) return false;
  Dir dir(::fdopendir(fd.get()), &::closedir);
  if (!dir) return false;
  (void)fd.release();
  const int folder = ::dirfd(dir.get());
  // Names are collected first and removed only after the listing is read, so removals cannot
  // disturb the readdir walk.
  std::vector<std::string> names;
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string entry = item->d_name;
    if (entry != "." && entry != "..") names.push_back(entry);
  }
  for (const auto& entry : names) {
    // Without AT_REMOVEDIR, unlinkat on a folder fails with EISDIR on Linux or EPERM as POSIX
    // allows, so only those errors lead into recursion. Any other failure stops the whole removal
    // and leaves in place what is not yet removed.
    if (::unlinkat(folder, entry.c_str(), 0) == 0) continue;
    if ((errno != EISDIR && errno != EPERM) || !remove_tree(folder, entry)) return false;
  }
  // The folder itself is removed last, once it is empty.
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

enum class Removal { kEntry, kTree };

// `path` names the entry itself: a link there is removed, not what it leads to.
Result<Json> remove_path(const fs::path& path, Removal removal) {
  const Fd folder = open_no_follow(path.parent_path(), O_PATH | O_DIRECTORY);
  if (!folder.ok()) return io_error("cannot remove", path, folder.error());
  const std::string name = path.filename().string();
  struct stat st {};
  // An lstat-style check: a link, even one to a folder, is not S_ISDIR here, so it is unlinked
  // itself.
  if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return io_error("cannot remove", path, errno);
  }
  bool removed = false;
  if (!S_ISDIR(st.st_mode)) {
    removed = ::unlinkat(folder.get(), name.c_str(), 0) == 0;
  } else if (removal == Removal::kTree) {
    removed = remove_tree(folder.get(), name);
  } else {
    // Without recursion only an empty folder can be removed. A non-empty one fails here, as the
    // test expects.
    removed = ::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) == 0;
  }
  if (!removed) return io_error("cannot remove", path, errno);
  return Json(nullptr);
}

// Whether the scope check follows a link in the last place of a path or keeps the link.
enum class LastLink { kFollow, kKeep };

// Wraps an operation on a path so that it first passes the scope check.
Dispatcher::SyncHandler scoped(const PathScope& scope,
                               std::function<Result<Json>(const fs::path&, const Json&)> op,
                               LastLink last_link = LastLink::kFollow) {
  // scope is captured by reference, so the PathScope must outlive the dispatcher holding this
  // handler. op receives only the checked path, never the raw string.
  return [&scope, op = std::move(op), last_link](const Call& call) -> Result<Json> {
    auto raw = string_arg(call.args, "path");
    if (!raw) return Error{raw.error()};
    // kKeep uses check_entry so that a link in the last place stays the thing acted on; every
    // other operation uses check.
    auto path =
        last_link == LastLink::kKeep ? scope.check_entry(raw.value()) : scope.check(raw.value());
    if (!path) return Error{path.error()};
    return op(path.value(), call.args);
  };
}

}  // namespace

void register_fs_service(Dispatcher& dispatcher, const PathScope& scope) {
  dispatcher.add_sync("fs.exists", scoped(scope, [](const fs::path& path, const Json&) {
                        // Any failure to open, not only absence, answers false.
                        return Result<Json>(Json(open_no_follow(path, O_PATH).ok()));
                      }));
  dispatcher.add_sync("fs.mkdir", scoped(scope, [](const fs::path& path, const Json&) {
                        // A folder that already exists counts as success; the test creates
                        // notes/sub twice.
                        const Fd made = make_folders_no_follow(path);
                        if (!made.ok()) {
                          return Result<Json>(io_error("cannot create", path, made.error()));
                        }
                        return Result<Json>(Json(nullptr));
                      }));
  dispatcher.add_sync(
      "fs.read_dir",
      scoped(scope, [&scope](const fs::path& path, const Json& args) -> Result<Json> {
        // A missing "times" means false, while a non-boolean "times" is an error.
        auto times = optional_bool_arg(args, "times", false);
        if (!times) return Error{times.error()};
        return read_dir(scope, path, times.value());
      }));
  dispatcher.add_sync("fs.read_text_file", scoped(scope, [](const fs::path& path, const Json&) {
                        return read_text(path);
                      }));
  dispatcher.add_sync("fs.write_text_file",
                      scoped(scope, [](const fs::path& path, const Json& args) -> Result<Json> {
                        auto contents = string_arg(args, "contents");
                        if (!contents) return Error{contents.error()};
                        return write_atomically(path, contents.value());
                      }));
  dispatcher.add_sync("fs.remove",
                      scoped(
                          scope,
                          [](const fs::path& path, const Json& args) -> Result<Json> {
                            auto recursive = optional_bool_arg(args, "recursive", false);
                            if (!recursive) return Error{recursive.error()};
                            // This is the only command registered with LastLink::kKeep, so
                            // fs.remove acts on a link at the path rather than on what it leads
                            // to.
                            return remove_path(
                                path, recursive.value() ? Removal::kTree : Removal::kEntry);
                          },
                          LastLink::kKeep));
  dispatcher.add_sync(
      "fs.stat", scoped(scope, [](const fs::path& path, const Json&) { return stat_path(path); }));
}

void register_path_service(Dispatcher& dispatcher, const HostPaths& paths) {
  // paths is captured by reference, so each call reads its current value.
  dispatcher.add_sync("path.app_data_dir", [&paths](const Call&) {
    return Result<Json>(Json(paths.app_data.string()));
  });
  dispatcher.add_sync("path.home_dir",
                      [&paths](const Call&) { return Result<Json>(Json(paths.home.string())); });
}

}  // namespace tindral
