/*
 * Turns numbers into display text. Sizes and speeds below 1000 become whole numbers with a unit;
 * larger ones go through scaled, which picks the unit and lets FormatNumber2 write two decimals
 * with the separators of a TNumberFormat. FormatNumber2 and IntToThousands share groupDigits,
 * which expects bare digits without a sign.
 */
#include "pipeline/DisplayText.h"

#include "texts/ResourceStrings.h"

#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <locale.h>

// 1024-based figures carry the binary units, as GNOME and KDE show them. The keys are new
// with the units, so a catalogue made for the old "KB" texts falls back to these.
SUMORA_RESOURCESTRING(sSizeBytes, "ufunctions.ssizebytes", "B");
SUMORA_RESOURCESTRING(sSizeKiB, "ufunctions.ssizekib", "KiB");
SUMORA_RESOURCESTRING(sSizeMiB, "ufunctions.ssizemib", "MiB");
SUMORA_RESOURCESTRING(sSizeGiB, "ufunctions.ssizegib", "GiB");
SUMORA_RESOURCESTRING(sSpeedPerSecBytes, "ufunctions.sspeedpersecbytes", "B/s");
SUMORA_RESOURCESTRING(sSpeedPerSecKiB, "ufunctions.sspeedperseckib", "KiB/s");
SUMORA_RESOURCESTRING(sSpeedPerSecMiB, "ufunctions.sspeedpersecmib", "MiB/s");
SUMORA_RESOURCESTRING(sSpeedPerSecGiB, "ufunctions.sspeedpersecgib", "GiB/s");

namespace {

std::string groupDigits(std::string digits, std::string_view separator) {
    if (separator.empty())
        return digits;
    // Working from the right keeps the positions still to come valid: "1234567" gets a separator
    // at 4, then at 1, and i = 1 ends the loop. The strict > 3 keeps "123" from gaining a leading
    // one.
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, separator);
    return digits;
}

// The bands above 999 shared by sizes and speeds.
std::string scaled(double x, const TNumberFormat& format, const std::string& kib,
                   const std::string& mib, const std::string& gib) {
    // The limit is decimal but the divisor binary, so 1000000 shows as 0.95 MiB.
    if (x < 1e6)
        return FormatNumber2(x / 1024, format) + " " + kib;
    if (x < 1e9)
        return FormatNumber2(x / 1048576, format) + " " + mib;
    return FormatNumber2(x / 1073741824, format) + " " + gib;
}

} // namespace

TNumberFormat LocaleNumberFormat(const char* localeName) {
    TNumberFormat format{"", "."};
    locale_t loc = ::newlocale(LC_NUMERIC_MASK, localeName, locale_t(0));
    if (loc == locale_t(0))
        return format;
    // The returned strings belong to loc, so they are copied before it is freed.
    format.ThousandSeparator = ::nl_langinfo_l(THOUSEP, loc);
    format.DecimalSeparator = ::nl_langinfo_l(RADIXCHAR, loc);
    ::freelocale(loc);
    return format;
}

const TNumberFormat& UserNumberFormat() {
    static const TNumberFormat format = LocaleNumberFormat("");
    return format;
}

std::string FormatNumber2(double x, const TNumberFormat& format) {
    // Rounding to whole hundredths first lets the carry reach the integer part: 1.999 gives 200,
    // hence 2.00.
    const double cents = std::round(std::fabs(x) * 100);
    const auto whole = std::uint64_t(cents / 100);
    const auto fraction = unsigned(cents - double(whole) * 100);
    // No sign when nothing is left after rounding: -0.001 gives 0.00.
    std::string text = x < 0 && cents > 0 ? "-" : "";
    text += groupDigits(std::to_string(whole), format.ThousandSeparator);
    text += format.DecimalSeparator;
    text += char('0' + fraction / 10);
    text += char('0' + fraction % 10);
    return text;
}

std::string SizeToText(std::int64_t bytes, const TNumberFormat& format) {
    if (bytes < 0)
        return {};
    if (bytes < 1000)
        return std::to_string(bytes) + " " + sSizeBytes.Text();
    return scaled(double(bytes), format, sSizeKiB, sSizeMiB, sSizeGiB);
}

std::string SpeedToText(double bytesPerSecond, const TNumberFormat& format) {
    // Written as a negation so that NaN gives the empty text too.
    if (!(bytesPerSecond >= 0))
        return {};
    if (bytesPerSecond < 1000) // before rounding: 999.6 shows as 1000 B/s
        return std::to_string(std::int64_t(std::nearbyint(bytesPerSecond))) + " " +
               sSpeedPerSecBytes.Text();
    return scaled(bytesPerSecond, format, sSpeedPerSecKiB, sSpeedPerSecMiB, sSpeedPerSecGiB);
}

std::string IntToThousands(std::int64_t value, char separator) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    // With the sign left in, "-123456" would be grouped as "-,123,456". Cutting it from the text
    // also copes with the lowest int64, which cannot be negated.
    if (negative)
        digits.erase(0, 1);
    digits = groupDigits(std::move(digits), std::string_view(&separator, 1));
    return negative ? "-" + digits : digits;
}

std::string AttributesToText(std::uint32_t attributes) {
    static constexpr char kLetters[] = "RHSVDAL";
    std::string text(7, '-');
    // Bit i belongs to letter i, so 0x21 gives "R----A-"; higher bits are ignored.
    for (int i = 0; i < 7; ++i)
        if (attributes & (1u << i))
            text[std::size_t(i)] = kLetters[i];
    return text;
}
