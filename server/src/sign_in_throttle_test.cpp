/*
 * Drives SignInThrottle with explicit clock values, checking the doubling waits of one pair and
 * the per-address limit across many e-mails.
 */
#include "sign_in_throttle.h"

#include <gtest/gtest.h>

#include <string>

namespace tindral {
namespace {

// A fixed start time, so every result depends only on the offsets added to it.
constexpr int64_t kNow = 1'767'225'600'000;

TEST(SignInThrottleTest, WaitsDoublePastTheFreeFailuresUpToTheLongest) {
  SignInThrottleSettings settings;
  settings.free_failures = 2;
  settings.first_wait_ms = 1000;
  settings.longest_wait_ms = 5000;
  SignInThrottle throttle(settings);
  int64_t now = kNow;
  for (const int64_t expected : {0, 0, 1000, 2000, 4000, 5000, 5000}) {
    EXPECT_EQ(throttle.wait_ms("ann@example.com", "203.0.113.9", now), expected);
    // Advancing by the expected wait puts each failure exactly at the moment it is allowed, so
    // each next wait comes from the doubling alone.
    now += expected;
    throttle.record_failure("ann@example.com", "203.0.113.9", now);
  }
  // Other addresses and other e-mails are not held up; a success clears the pair.
  EXPECT_EQ(throttle.wait_ms("ann@example.com", "192.0.2.1", now), 0);
  EXPECT_EQ(throttle.wait_ms("bob@example.com", "203.0.113.9", now), 0);
  throttle.record_success("ann@example.com", "203.0.113.9");
  EXPECT_EQ(throttle.wait_ms("ann@example.com", "203.0.113.9", now), 0);
}

TEST(SignInThrottleTest, OneAddressSweepingManyEmailsIsStoppedForAllOfThem) {
  SignInThrottleSettings settings;
  settings.failures_per_address = 10;
  SignInThrottle throttle(settings);
  // Ten failures on ten e-mails reach failures_per_address while each pair stays under its free
  // failures.
  for (int i = 0; i < 10; ++i) {
    const std::string email = "user" + std::to_string(i) + "@example.com";
    EXPECT_EQ(throttle.wait_ms(email, "203.0.113.9", kNow), 0);
    throttle.record_failure(email, "203.0.113.9", kNow);
  }
  EXPECT_GT(throttle.wait_ms("new@example.com", "203.0.113.9", kNow), 0);
  EXPECT_EQ(throttle.wait_ms("new@example.com", "192.0.2.1", kNow), 0);
  // One window later the address limit no longer applies.
  EXPECT_EQ(throttle.wait_ms("new@example.com", "203.0.113.9", kNow + settings.window_ms), 0);
}

}  // namespace
}  // namespace tindral
