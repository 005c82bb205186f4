#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/services.h"

namespace tindral {
namespace fs = std::filesystem;
namespace {

Error io_error(const std::string& what, const fs::path& path, int err) {
  return Error{what + " " + path.string() + ": " + std::strerror(err)};
}

Error io_error(const std::string& what, const fs::path& path, const std::error_code& ec) {
  return Error{what + " " + path.string() + ": " + ec.message()};
}

// Closes a file descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int reset() {
    const int rc = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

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

// Writes to a temporary file in the same folder, flushes it to disk and renames it over the
// target, so a crash leaves either the old contents or the new ones, never a torn file.
Result<Json> write_atomically(const fs::path& target, const std::string& contents) {
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return io_error("cannot write", target, errno);
  auto discard = [&](Error e) -> Result<Json> {
    ::unlink(temp.c_str());
    return e;
  };
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  if (::fchmod(fd.get(), mode) != 0) return discard(io_error("cannot write", target, errno));
  if (auto written = write_all(fd.get(), contents); !written) {
    return discard(Error{"cannot write " + target.string() + ": " + written.error()});
  }
  if (::fsync(fd.get()) != 0 || fd.reset() != 0) {
    return discard(io_error("cannot write", target, errno));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    return discard(io_error("cannot write", target, errno));
  }
  Fd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return Json(nullptr);
}

Result<Json> read_text(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return io_error("cannot read", path, errno);
  std::string text;
  char buffer[65536];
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
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// The modification time as fs.stat reports it (links followed), null when unknown.
Json mtime_of(const fs::path& path) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_MTIME, &st) != 0) return nullptr;
  return (st.stx_mask & STATX_MTIME) ? epoch_ms(st.stx_mtime) : Json(nullptr);
}

// With `with_times`, each entry carries its modification time, so a caller
// checking a folder of many files asks once instead of once per file.
Result<Json> read_dir(const fs::path& path, bool with_times) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return io_error("cannot list", path, ec);
  Json entries = Json::array();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const auto status = it->symlink_status(ec);
    Json entry = {{"name", it->path().filename().string()},
                  {"isFile", fs::is_regular_file(status)},
                  {"isDirectory", fs::is_directory(status)},
                  {"isSymlink", fs::is_symlink(status)}};
    if (with_times) entry["mtime"] = mtime_of(it->path());
    entries.push_back(std::move(entry));
  }
  if (ec) return io_error("cannot list", path, ec);
  std::sort(entries.begin(), entries.end(),
            [](const Json& a, const Json& b) { return a["name"] < b["name"]; });
  return entries;
}

Result<Json> stat_path(const fs::path& path) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME,
              &st) != 0) {
    return io_error("cannot stat", path, errno);
  }
  return Json{{"isFile", S_ISREG(st.stx_mode)},
              {"isDirectory", S_ISDIR(st.stx_mode)},
              {"size", st.stx_size},
              {"mtime", (st.stx_mask & STATX_MTIME) ? epoch_ms(st.stx_mtime) : Json(nullptr)},
              {"birthtime", (st.stx_mask & STATX_BTIME) ? epoch_ms(st.stx_btime) : Json(nullptr)}};
}

Result<Json> remove_path(const fs::path& path, bool recursive) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return io_error("cannot remove", path, ENOENT);
  if (recursive) {
    fs::remove_all(path, ec);
  } else {
    fs::remove(path, ec);
  }
  if (ec) return io_error("cannot remove", path, ec);
  return Json(nullptr);
}

// Wraps an operation on a path so that it first passes the scope check.
Dispatcher::SyncHandler scoped(const PathScope& scope,
                               std::function<Result<Json>(const fs::path&, const Json&)> op,
                               bool keep_last_link = false) {
  return [&scope, op = std::move(op), keep_last_link](const Call& call) -> Result<Json> {
    auto raw = string_arg(call.args, "path");
    if (!raw) return Error{raw.error()};
    auto path = keep_last_link ? scope.check_entry(raw.value()) : scope.check(raw.value());
    if (!path) return Error{path.error()};
    return op(path.value(), call.args);
  };
}

}  // namespace

void register_fs_service(Dispatcher& dispatcher, const PathScope& scope) {
  dispatcher.add_sync("fs.exists", scoped(scope, [](const fs::path& path, const Json&) {
                        std::error_code ec;
                        return Result<Json>(Json(fs::exists(path, ec)));
                      }));
  dispatcher.add_sync("fs.mkdir", scoped(scope, [](const fs::path& path, const Json&) {
                        std::error_code ec;
                        fs::create_directories(path, ec);
                        if (ec) return Result<Json>(io_error("cannot create", path, ec));
                        if (!fs::is_directory(path)) {
                          return Result<Json>(io_error("cannot create", path, EEXIST));
                        }
                        return Result<Json>(Json(nullptr));
                      }));
  dispatcher.add_sync("fs.read_dir",
                      scoped(scope, [](const fs::path& path, const Json& args) -> Result<Json> {
                        auto times = optional_bool_arg(args, "times", false);
                        if (!times) return Error{times.error()};
                        return read_dir(path, times.value());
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
  dispatcher.add_sync("fs.remove", scoped(
                                       scope,
                                       [](const fs::path& path, const Json& args) -> Result<Json> {
                                         auto recursive =
                                             optional_bool_arg(args, "recursive", false);
                                         if (!recursive) return Error{recursive.error()};
                                         return remove_path(path, recursive.value());
                                       },
                                       /*keep_last_link=*/true));
  dispatcher.add_sync(
      "fs.stat", scoped(scope, [](const fs::path& path, const Json&) { return stat_path(path); }));
}

void register_path_service(Dispatcher& dispatcher, const HostPaths& paths) {
  dispatcher.add_sync("path.app_data_dir", [&paths](const Call&) {
    return Result<Json>(Json(paths.app_data.string()));
  });
  dispatcher.add_sync("path.home_dir",
                      [&paths](const Call&) { return Result<Json>(Json(paths.home.string())); });
}

}  // namespace tindral
