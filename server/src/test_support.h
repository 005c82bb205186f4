// Shared fixtures of the service's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "reply.h"
#include "store.h"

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

// Every row `each_note` hands out for the user, in its order.
std::vector<NoteRow> all_notes(Store& store, std::string_view user_id);

// The whole body of a reply, whether held or written piece by piece.
std::string body_text(const Reply& reply);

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
