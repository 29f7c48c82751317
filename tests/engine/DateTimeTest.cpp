/*
 * Converts calendar fields to a floating-point day count and back, with day 0 at 1899-12-30 and
 * the time of day as the fraction, and checks the conversion from Unix time.
 */
#include "engine/DateTime.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(DateTime, EncodeKnownDays) {
    EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime({1970, 1, 1, 0, 0, 0, 0}), 25569.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime({2000, 1, 1, 12, 0, 0, 0}), 36526.5);
    // Before day 0 the time is still added in magnitude: 6:00 is a quarter day, so day -1 becomes
    // -1.25 and not -0.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

TEST(DateTime, DecodeRoundTrips) {
    const TDateTimeFields samples[] = {{2026, 12, 15, 23, 59, 59, 999},
                                       {2000, 2, 29, 0, 0, 0, 0},
                                       {1999, 12, 31, 12, 34, 56, 789},
                                       {1899, 12, 29, 6, 0, 0, 0}};
    for (const TDateTimeFields& f : samples) {
        TDateTimeFields g = DecodeDateTime(EncodeDateTime(f));
        EXPECT_EQ(std::tie(g.Year, g.Month, g.Day, g.Hour, g.Minute, g.Second, g.Millisecond),
                  std::tie(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second, f.Millisecond));
    }
}

TEST(DateTime, UnixTimeInUtcZone) {
    // The test runs with TZ=UTC, so local time equals UTC.
    EXPECT_DOUBLE_EQ(UnixTimeToLocalDateTime(0, 0), 25569.0);
    // The second argument is nanoseconds: 250,000,000 of them give the 250 milliseconds expected
    // below.
    TDateTimeFields f = DecodeDateTime(UnixTimeToLocalDateTime(1700000000, 250000000));
    EXPECT_EQ(std::tie(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second, f.Millisecond),
              std::make_tuple(2023, 11, 14, 22, 13, 20, 250));
}

} // namespace
