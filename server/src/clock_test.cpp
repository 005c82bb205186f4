/*
 * Checks that stamps are always 24 characters and round-trip, from the epoch up to the last
 * millisecond of year 9999, and that the parser refuses every other form.
 */
#include "clock.h"

#include <gtest/gtest.h>

namespace tindral {
namespace {

TEST(IsoStamps, FormatIsFixedWidthAndRoundTrips) {
  for (const int64_t ms : {int64_t{0}, int64_t{1'767'225'600'001}, int64_t{253'402'300'799'999}}) {
    const std::string text = format_iso_ms(ms);
    EXPECT_EQ(text.size(), 24u) << text;
    EXPECT_EQ(parse_iso_ms(text), ms) << text;
  }
  // 1 767 225 600 000 ms is midnight UTC on the first day of 2026; the extra 7 ms is zero-padded
  // to ".007".
  EXPECT_EQ(format_iso_ms(1'767'225'600'007), "2026-01-01T00:00:00.007Z");
}

TEST(IsoStamps, ParseRefusesOtherForms) {
  // February 30 and hour 24 get past sscanf but fail the round trip; a lower-case z fails the
  // literal match.
  for (const char* text :
       {"", "2026-01-01T00:00:00Z", "2026-01-01T00:00:00.000+00:00", "2026-13-01T00:00:00.000Z",
        "2026-02-30T00:00:00.000Z", "2026-01-01 00:00:00.000Z", "+026-01-01T00:00:00.000Z",
        "2026-01-01T00:00:00.000z", "2026-01-01T24:00:00.000Z"}) {
    EXPECT_FALSE(parse_iso_ms(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tindral
