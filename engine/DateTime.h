#pragma once

#include <cstdint>

// A date-time value: days since 1899-12-30 with the time of day as the fraction.
// 0 means "no time"; the windows show it as an empty box.
using TDateTime = double;

struct TDateTimeFields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

TDateTime EncodeDateTime(const TDateTimeFields& f);
TDateTimeFields DecodeDateTime(TDateTime value);

// A moment given as seconds and nanoseconds since the Unix epoch (UTC), in local time;
// 0 when the system cannot convert it.
TDateTime UnixTimeToLocalDateTime(std::int64_t seconds, std::uint32_t nanoseconds);
