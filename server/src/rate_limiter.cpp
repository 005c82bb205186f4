/*
 * Keeps, per key, a deque of event times in milliseconds under one mutex; each call first drops
 * times that have left the window, then counts or appends.
 */
#include "rate_limiter.h"

namespace tindral {

RateLimiter::RateLimiter(size_t limit, int64_t window_ms) : limit_(limit), window_ms_(window_ms) {}

// A new key gets an empty deque here. An event exactly window_ms old is dropped: window 1000,
// event at 0, now 1000 gives 0 <= 0. Pruning only from the front counts on a key's times never
// going backwards.
std::deque<int64_t>& RateLimiter::events(std::string_view key, int64_t now_ms) {
  auto& list = events_[std::string(key)];
  while (!list.empty() && list.front() <= now_ms - window_ms_) list.pop_front();
  return list;
}

bool RateLimiter::allows(std::string_view key, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  const size_t count = events(key, now_ms).size();
  // Keys without recent events are dropped, so the table holds only what the window holds.
  if (count == 0) events_.erase(std::string(key));
  return count < limit_;
}

// Appends without looking at the limit.
void RateLimiter::record(std::string_view key, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  events(key, now_ms).push_back(now_ms);
}

bool RateLimiter::try_record(std::string_view key, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  auto& list = events(key, now_ms);
  if (list.size() >= limit_) return false;
  list.push_back(now_ms);
  return true;
}

}  // namespace tindral
