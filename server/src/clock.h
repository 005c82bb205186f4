// Wall-clock time and the fixed-width ISO-8601 stamps used in every record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tindral {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t now_ms() const = 0;
};

class SystemClock final : public Clock {
 public:
  int64_t now_ms() const override;
};

// "2026-01-02T03:04:05.678Z": UTC, milliseconds, always 24 characters.
std::string format_iso_ms(int64_t epoch_ms);

// Parses exactly the form format_iso_ms writes; anything else is nullopt.
std::optional<int64_t> parse_iso_ms(std::string_view text);

}  // namespace tindral
