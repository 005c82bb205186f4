/*
 * Reads wall-clock time as Unix milliseconds and converts it to and from the fixed 24-character
 * UTC stamp. Parsing accepts a text only when formatting the parsed value gives back exactly the
 * same text.
 */
#include "clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tindral {

int64_t SystemClock::now_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string format_iso_ms(int64_t epoch_ms) {
  int64_t seconds = epoch_ms / 1000;
  int64_t millis = epoch_ms % 1000;
  // Rounds toward the earlier second for negative times: -1 ms gives second -1 and millis 999, so
  // 1969-12-31T23:59:59.999Z.
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(millis));
  return buf;
}

std::optional<int64_t> parse_iso_ms(std::string_view text) {
  if (text.size() != 24) return std::nullopt;
  const std::string s(text);
  std::tm tm{};
  int millis = 0;
  int consumed = 0;
  // %n records how many characters were read; requiring 24 rejects trailing text.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &millis, &consumed) != 7 ||
      consumed != 24) {
    return std::nullopt;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // timegm reads the fields as UTC and normalises ones out of range, so February 30 becomes a
  // March day; the round trip below then rejects it.
  const int64_t seconds = timegm(&tm);
  const int64_t ms = seconds * 1000 + millis;
  // Round-tripping rejects out-of-range parts (month 13, "+1" signs, spaces) that sscanf lets by.
  if (format_iso_ms(ms) != s) return std::nullopt;
  return ms;
}

}  // namespace tindral
