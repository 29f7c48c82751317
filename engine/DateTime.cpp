/*
 * Converts between calendar fields and the day-count value, and from Unix time to local time.
 * Dates go through an integer count of days from 1970-01-01, shifted by a fixed offset; the time
 * of day is handled apart, as milliseconds of a day. Encoding does not check the ranges of its
 * fields.
 */
#include "engine/DateTime.h"

#include <cmath>
#include <ctime>

namespace {

// Days from 1970-01-01 to a civil date, proleptic Gregorian (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years start in March here, so a leap day comes last and shifts no later month.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are moved down first: -1 gives era -1,
    // not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // The 153/5 step gives the days before a month counted from March: April is 1, (153 + 2) / 5 =
    // 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

// The inverse of daysFromCivil: 0 becomes 719468, era 4, year 369 of the era, day 306 from 1
// March, which is 1970-01-01.
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

constexpr std::int64_t kEpochOffsetDays = 25569; // 1899-12-30 to 1970-01-01
constexpr double kMsPerDay = 86400000.0;

} // namespace

// 1900-01-01 12:00 gives 2.5, and 1899-12-29 06:00 gives -1.25.
TDateTime EncodeDateTime(const TDateTimeFields& f) {
    const std::int64_t days =
        daysFromCivil(f.Year, unsigned(f.Month), unsigned(f.Day)) + kEpochOffsetDays;
    const double ms = ((f.Hour * 60.0 + f.Minute) * 60.0 + f.Second) * 1000.0 + f.Millisecond;
    // Before 1899-12-30 the fraction counts forward from the (negative) day, as usual for
    // this representation: the sign applies to the day part only.
    return days >= 0 ? double(days) + ms / kMsPerDay : double(days) - ms / kMsPerDay;
}

TDateTimeFields DecodeDateTime(TDateTime value) {
    TDateTimeFields f;
    double dayPart = std::trunc(value);
    double fraction = std::fabs(value - dayPart);
    // Rounded, since a binary fraction may lie just below the millisecond it stands for.
    auto ms = std::int64_t(std::llround(fraction * kMsPerDay));
    if (ms >= std::int64_t(kMsPerDay)) { // rounding reached midnight of the next day
        ms -= std::int64_t(kMsPerDay);
        dayPart += value >= 0 ? 1 : -1;
    }
    civilFromDays(std::int64_t(dayPart) - kEpochOffsetDays, f.Year, f.Month, f.Day);
    f.Millisecond = int(ms % 1000);
    f.Second = int(ms / 1000 % 60);
    f.Minute = int(ms / 60000 % 60);
    f.Hour = int(ms / 3600000);
    return f;
}

TDateTime UnixTimeToLocalDateTime(std::int64_t seconds, std::uint32_t nanoseconds) {
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    TDateTimeFields f;
    f.Year = local.tm_year + 1900;
    f.Month = local.tm_mon + 1;
    f.Day = local.tm_mday;
    f.Hour = local.tm_hour;
    f.Minute = local.tm_min;
    f.Second = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second
    // Cut, not rounded, so 999999999 ns stays 999 and never reaches 1000.
    f.Millisecond = int(nanoseconds / 1000000);
    return EncodeDateTime(f);
}
