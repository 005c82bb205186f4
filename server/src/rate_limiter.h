// Counts events per key over a sliding time window, in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tindral {

class RateLimiter {
 public:
  RateLimiter(size_t limit, int64_t window_ms);

  // True while fewer than `limit` events of the key fall inside the window.
  bool allows(std::string_view key, int64_t now_ms);
  void record(std::string_view key, int64_t now_ms);
  // Records the event when it is allowed; a refused one is not counted.
  bool try_record(std::string_view key, int64_t now_ms);

 private:
  std::deque<int64_t>& events(std::string_view key, int64_t now_ms);

  const size_t limit_;
  const int64_t window_ms_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<int64_t>> events_;
};

}  // namespace tindral
