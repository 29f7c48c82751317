/*
 * Checks how byte counts, transfer speeds, plain numbers and attribute bits become display text.
 * Four table-driven suites share one shape: a struct pairs an input with its expected text, an
 * instantiation feeds the rows in, and the test body reads each through GetParam, so covering
 * another value takes just another row. Plain tests cover what depends on separators or locale.
 * Apart from the locale checks, the formatting calls pass their separators explicitly, which keeps
 * those expectations independent of the machine's settings.
 */
#include "pipeline/DisplayText.h"

#include <gtest/gtest.h>

namespace {

const TNumberFormat kEnglish{",", "."};
const TNumberFormat kGerman{".", ","};
// This separator takes three bytes in UTF-8, so code that treats a separator as a single char
// would fail the French case.
const TNumberFormat kFrench{"\u202F", ","};
const TNumberFormat kNoGrouping{"", "."};

struct SizeCase {
    std::int64_t Bytes;
    const char* Text;
};

class SizeToTextTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeToTextTest, WithEnglishSeparators) {
    EXPECT_EQ(SizeToText(GetParam().Bytes, kEnglish), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, SizeToTextTest,
    testing::Values(SizeCase{-1, ""}, SizeCase{0, "0 B"}, SizeCase{999, "999 B"},
                    SizeCase{1000, "0.98 KiB"}, SizeCase{400000, "390.63 KiB"},
                    SizeCase{999999, "976.56 KiB"}, SizeCase{1000000, "0.95 MiB"},
                    SizeCase{1048576, "1.00 MiB"}, SizeCase{999999999, "953.67 MiB"},
                    SizeCase{1000000000, "0.93 GiB"}, SizeCase{5000000000000, "4,656.61 GiB"},
                    // 1152 / 1024 is exactly 1.125: halves round away from zero.
                    SizeCase{1152, "1.13 KiB"}, SizeCase{INT64_MAX, "8,589,934,592.00 GiB"}));

// The rate is a double, so rows can sit on fractions that whole byte counts never reach.
struct SpeedCase {
    double BytesPerSecond;
    const char* Text;
};

class SpeedToTextTest : public testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedToTextTest, WithEnglishSeparators) {
    EXPECT_EQ(SpeedToText(GetParam().BytesPerSecond, kEnglish), GetParam().Text);
}

// Whole bytes round halves to even, unlike the two-decimal bands: 2.5 gives 2 and 3.5 gives 4. The
// band is chosen before rounding, so 999.6 stays in bytes and shows as 1000 B/s, without a
// separator.
INSTANTIATE_TEST_SUITE_P(Bands, SpeedToTextTest,
                         testing::Values(SpeedCase{-0.5, ""}, SpeedCase{0, "0 B/s"},
                                         SpeedCase{2.5, "2 B/s"}, SpeedCase{3.5, "4 B/s"},
                                         SpeedCase{999.4, "999 B/s"}, SpeedCase{999.6, "1000 B/s"},
                                         SpeedCase{1000, "0.98 KiB/s"},
                                         SpeedCase{1536, "1.50 KiB/s"},
                                         SpeedCase{2500000, "2.38 MiB/s"},
                                         SpeedCase{3e12, "2,793.97 GiB/s"}));

TEST(DisplayText, TheLocaleSeparatorsAreUsed) {
    EXPECT_EQ(SizeToText(5000000000000, kGerman), "4.656,61 GiB");
    EXPECT_EQ(SizeToText(5000000000000, kFrench), "4\u202F656,61 GiB");
    EXPECT_EQ(SizeToText(5000000000000, kNoGrouping), "4656.61 GiB");
    EXPECT_EQ(SpeedToText(1536, kGerman), "1,50 KiB/s");
    // Whole bytes carry no separators at all.
    EXPECT_EQ(SizeToText(999, kGerman), "999 B");
}

// Rounding comes before grouping: 999.999 becomes 1000.00 and only then gains its comma. The minus
// sign does not count as a digit.
TEST(DisplayText, FormatNumber2GroupsOnlyTheIntegerDigits) {
    EXPECT_EQ(FormatNumber2(0, kEnglish), "0.00");
    EXPECT_EQ(FormatNumber2(0.004, kEnglish), "0.00");
    EXPECT_EQ(FormatNumber2(0.005, kEnglish), "0.01");
    EXPECT_EQ(FormatNumber2(999.999, kEnglish), "1,000.00");
    EXPECT_EQ(FormatNumber2(123456.789, kEnglish), "123,456.79");
    EXPECT_EQ(FormatNumber2(-1234.5, kEnglish), "-1,234.50");
}

// An unknown locale name must give the same separators as the C locale instead of failing.
TEST(DisplayText, TheCLocaleHasAPointAndNoGrouping) {
    const TNumberFormat c = LocaleNumberFormat("C");
    EXPECT_EQ(c.DecimalSeparator, ".");
    EXPECT_EQ(c.ThousandSeparator, "");
    const TNumberFormat unknown = LocaleNumberFormat("xx_NOWHERE.UTF-8");
    EXPECT_EQ(unknown.DecimalSeparator, ".");
    EXPECT_EQ(unknown.ThousandSeparator, "");
    // The tests run with LANG=C.UTF-8.
    EXPECT_EQ(UserNumberFormat().DecimalSeparator, ".");
    // With no format passed, the text follows the user's locale, so this expectation holds only in
    // a matching environment.
    EXPECT_EQ(SizeToText(5000000000000), "4656.61 GiB");
}

struct ThousandsCase {
    std::int64_t Value;
    char Separator;
    const char* Text;
};

class IntToThousandsTest : public testing::TestWithParam<ThousandsCase> {};

TEST_P(IntToThousandsTest, GroupsByThree) {
    EXPECT_EQ(IntToThousands(GetParam().Value, GetParam().Separator), GetParam().Text);
}

// The -123 row guards against counting the sign as a digit, which would put a separator right
// after it.
INSTANTIATE_TEST_SUITE_P(Values, IntToThousandsTest,
                         testing::Values(ThousandsCase{0, ',', "0"}, ThousandsCase{999, ',', "999"},
                                         ThousandsCase{1000, ',', "1,000"},
                                         ThousandsCase{123456, ',', "123,456"},
                                         ThousandsCase{1234567, ',', "1,234,567"},
                                         ThousandsCase{1234567, '.', "1.234.567"},
                                         ThousandsCase{-1234, ',', "-1,234"},
                                         ThousandsCase{-123, ',', "-123"}));

struct AttributesCase {
    std::uint32_t Attributes;
    const char* Text;
};

class AttributesToTextTest : public testing::TestWithParam<AttributesCase> {};

TEST_P(AttributesToTextTest, OneLetterPerBit) {
    EXPECT_EQ(AttributesToText(GetParam().Attributes), GetParam().Text);
}

// Bit 0 is the leftmost letter: 0x12 sets bits 1 and 4, giving H in the second place and D in the
// fifth. Bits from 0x80 up leave the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Bits, AttributesToTextTest,
    testing::Values(AttributesCase{0, "-------"}, AttributesCase{0x20, "-----A-"},
                    AttributesCase{0x21, "R----A-"}, AttributesCase{0x12, "-H--D--"},
                    AttributesCase{0x7F, "RHSVDAL"}, AttributesCase{0x80, "-------"},
                    AttributesCase{0xFFFFFFFF, "RHSVDAL"}));

} // namespace
