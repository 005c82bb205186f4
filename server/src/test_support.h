// Shared fixtures of the service's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "clock.h"

namespace tindral::testing {

// A clock the test moves by hand.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(int64_t now_ms = 1'767'225'600'000) : now_(now_ms) {}  // 2026-01-01
  int64_t now_ms() const override { return now_; }
  void set(int64_t now_ms) { now_ = now_ms; }
  void advance(int64_t ms) { now_ += ms; }

 private:
  int64_t now_;
};

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tindral::testing
