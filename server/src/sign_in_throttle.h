// Slows down password guessing without letting anyone lock an account's owner out: failures
// count per (e-mail, client address), each one past a few free ones doubling the wait before
// the next try, and per address across all e-mails, so one address cannot sweep many
// accounts. Another address, such as the owner's, is never held up by them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rate_limiter.h"

namespace tindral {

struct SignInThrottleSettings {
  size_t free_failures = 5;  // per e-mail and address, before waits begin
  int64_t first_wait_ms = 1000;
  int64_t longest_wait_ms = 15 * 60'000;
  size_t failures_per_address = 100;  // within the window, across all e-mails
  int64_t window_ms = 15 * 60'000;    // failures older than this are forgotten
};

class SignInThrottle {
 public:
  explicit SignInThrottle(SignInThrottleSettings settings = {});

  // How long the address must wait before trying the e-mail again; 0 when it may now.
  int64_t wait_ms(std::string_view email, std::string_view address, int64_t now_ms);
  void record_failure(std::string_view email, std::string_view address, int64_t now_ms);
  // A right password clears the pair's failures.
  void record_success(std::string_view email, std::string_view address);

 private:
  struct Failures {
    size_t count = 0;
    int64_t last_ms = 0;
  };
  static std::string pair_key(std::string_view email, std::string_view address);
  void forget_old(int64_t now_ms);

  const SignInThrottleSettings settings_;
  RateLimiter per_address_;
  std::mutex mutex_;
  std::unordered_map<std::string, Failures> pairs_;
  int64_t next_sweep_ms_ = 0;
};

}  // namespace tindral
