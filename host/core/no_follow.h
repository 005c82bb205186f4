#pragma once

// Opening a checked path without following symbolic links. Every component is opened on its
// own, relative to the folder before it and with O_NOFOLLOW, so a link put in place of a
// folder or a file after the path was checked makes the open fail instead of leading
// elsewhere. Paths given here are absolute and already resolved (no links, no "..").

#include <fcntl.h>

#include <filesystem>
#include <utility>

namespace tindral {

// An open file descriptor, closed when it goes out of scope; or the errno of a failed open.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd), error_(fd >= 0 ? 0 : errno) {}
  static Fd failed(int error) {
    Fd fd(-1);
    fd.error_ = error;
    return fd;
  }
  Fd(Fd&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, EBADF)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
      error_ = std::exchange(other.error_, EBADF);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }

  bool ok() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int error() const { return error_; }  // errno of the failed open; 0 when open
  // Hands the descriptor over to a new owner.
  int release() { return std::exchange(fd_, -1); }
  // 0, or -1 with errno set by a failed close (a write may be lost).
  int close();

 private:
  int fd_;
  int error_;
};

// Opens `path` with `flags` (O_NOFOLLOW and O_CLOEXEC are added); a link anywhere in the path
// fails with ELOOP or ENOTDIR. With O_PATH a link in the last place is opened itself.
Fd open_no_follow(const std::filesystem::path& path, int flags, mode_t mode = 0);

// Creates every missing folder of `path` (mode 0777 less the umask) and opens the last one.
Fd make_folders_no_follow(const std::filesystem::path& path);

}  // namespace tindral
