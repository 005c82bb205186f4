/*
 * Combines a per-address RateLimiter with a locked map of (e-mail, address) failure counts.
 * wait_ms asks the limiter first and then the pair's backoff; record_failure feeds both;
 * record_success clears only the pair.
 */
#include "sign_in_throttle.h"

#include <algorithm>

namespace tindral {

SignInThrottle::SignInThrottle(SignInThrottleSettings settings)
    : settings_(settings), per_address_(settings.failures_per_address, settings.window_ms) {}

std::string SignInThrottle::pair_key(std::string_view email, std::string_view address) {
  // No e-mail address holds a newline, so the pair cannot be spelled two ways.
  return std::string(address) + "\n" + std::string(email);
}

int64_t SignInThrottle::wait_ms(std::string_view email, std::string_view address, int64_t now_ms) {
  // An address over its limit is told to wait a whole window, whatever the e-mail.
  if (!per_address_.allows(address, now_ms)) return settings_.window_ms;
  std::lock_guard lock(mutex_);
  const auto found = pairs_.find(pair_key(email, address));
  if (found == pairs_.end() || found->second.count < settings_.free_failures) return 0;
  const Failures& f = found->second;
  // Capping the shift at 30 keeps first_wait_ms << doublings from overflowing. With free_failures
  // 2, first 1000 and longest 5000, counts 2, 3, 4 and 5 give 1000, 2000, 4000 and then 5000
  // instead of 8000.
  const size_t doublings = std::min<size_t>(f.count - settings_.free_failures, 30);
  const int64_t wait = std::min(settings_.longest_wait_ms, settings_.first_wait_ms << doublings);
  // The wait runs from the last failure, so time already passed counts toward it.
  return std::max<int64_t>(0, f.last_ms + wait - now_ms);
}

void SignInThrottle::record_failure(std::string_view email, std::string_view address,
                                    int64_t now_ms) {
  per_address_.record(address, now_ms);
  std::lock_guard lock(mutex_);
  forget_old(now_ms);
  Failures& f = pairs_[pair_key(email, address)];
  // A failure after a quiet spell longer than the window starts the count again; a new entry has
  // last_ms 0, so it starts at 0.
  if (now_ms - f.last_ms > settings_.window_ms) f.count = 0;
  ++f.count;
  f.last_ms = now_ms;
}

void SignInThrottle::record_success(std::string_view email, std::string_view address) {
  std::lock_guard lock(mutex_);
  pairs_.erase(pair_key(email, address));
}

void SignInThrottle::forget_old(int64_t now_ms) {
  // Sweeps at most once per window, and only drops pairs whose last failure is older than window
  // plus longest wait, by which time any wait has run out and the count would restart anyway.
  if (now_ms < next_sweep_ms_) return;
  next_sweep_ms_ = now_ms + settings_.window_ms;
  std::erase_if(pairs_, [&](const auto& entry) {
    return now_ms - entry.second.last_ms > settings_.window_ms + settings_.longest_wait_ms;
  });
}

}  // namespace tindral
