#pragma once

#include <cstdint>
#include <string>

// The separators of the "#,##0.00" number pattern: digits grouped by three with
// ThousandSeparator (no grouping when it is empty), two decimals after DecimalSeparator.
struct TNumberFormat {
    std::string ThousandSeparator = ",";
    std::string DecimalSeparator = ".";
};

// The separators of a locale of the C library ("" is the user's, from LC_ALL, LC_NUMERIC and
// LANG); a locale the system does not have gives those of the "C" locale.
TNumberFormat LocaleNumberFormat(const char* localeName = "");

// The separators the display routines use by default: the user's, read at the first call.
const TNumberFormat& UserNumberFormat();

// x with the "#,##0.00" pattern; halves round away from zero.
std::string FormatNumber2(double x, const TNumberFormat& format = UserNumberFormat());

// "999 B", "0.98 KiB", "953.67 MiB", "4,656.61 GiB": thresholds at powers of 1000, divisors
// powers of 1024, named by the binary units. Negative sizes give the empty text.
std::string SizeToText(std::int64_t bytes, const TNumberFormat& format = UserNumberFormat());

// The same bands per second; below 1000 B/s a whole number, halves to even. Negative speeds
// give the empty text.
std::string SpeedToText(double bytesPerSecond, const TNumberFormat& format = UserNumberFormat());

// value's digits with separator before every third digit from the right: "1,234,567".
std::string IntToThousands(std::int64_t value, char separator);

// Seven characters "RHSVDAL", each replaced by "-" when its attribute bit is clear.
std::string AttributesToText(std::uint32_t attributes);
