/*
 * Table-driven checks of how text turns into bytes under a chosen encoding, what text those bytes
 * show as, and which ANSI code page a locale name leads to. Each encoding case sets the code page,
 * converts, and compares the bytes as hex next to the shown text. The code page set this way
 * outlives the call that sets it, so tests must put it back to 0 before others look at the
 * default.
 */
#include "pipeline/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

// Two uppercase digits a byte with single spaces between, so "a\xFF" gives "61 FF" and empty input
// gives "".
std::string hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out;
    // Unsigned matters: where char is signed, 0xFF would be negative and the shift below would
    // index before the table.
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

struct EncodingCase {
    const char* Name;
    std::string Text;
    TTextEncoding Encoding;
    int CodePage; // pinned for ANSI
    const char* Bytes;
    std::string Shown;
};

class TextToBytesTest : public testing::TestWithParam<EncodingCase> {
protected:
    // Runs after a failed expectation too, so a pinned page can't reach the tests that expect the
    // locale's own.
    void TearDown() override { SetAnsiCodePage(0); }
};

TEST_P(TextToBytesTest, GivesTheseBytesAndShowsWhatTheyEncode) {
    const EncodingCase& c = GetParam();
    SetAnsiCodePage(c.CodePage);
    // Filled beforehand so that appending to the outputs, or leaving them untouched on empty text,
    // fails the case.
    std::string bytes = "stale", shown = "stale";
    TextToBytes(c.Text, c.Encoding, bytes, shown);
    EXPECT_EQ(hex(bytes), c.Bytes);
    EXPECT_EQ(shown, c.Shown);
}

// Unicode here is UTF-16, low byte first: U+1F600 splits into D83D DE00, hence 3D D8 00 DE. Each
// invalid byte becomes its own U+FFFD, so C0 AF gives two. "a\xFF" and "b" are separate literals
// because a hex escape would swallow the b as another digit. The names become test names, so they
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToBytesTest,
    testing::Values(
        EncodingCase{"Utf8Abc", "abc", teUTF8, 0, "61 62 63", "abc"},
        EncodingCase{"UnicodeAbc", "abc", teUnicode, 0, "61 00 62 00 63 00", "abc"},
        EncodingCase{"AnsiAbc", "abc", teANSI, 1252, "61 62 63", "abc"},
        EncodingCase{"Utf8Empty", "", teUTF8, 0, "", ""},
        EncodingCase{"UnicodeEmpty", "", teUnicode, 0, "", ""},
        EncodingCase{"AnsiEmpty", "", teANSI, 1252, "", ""},
        EncodingCase{"OtherValuesAreUtf8", "\u00E9", TTextEncoding(7), 0, "C3 A9", "\u00E9"},
        EncodingCase{"Utf8KeepsInvalidBytes", "a\xFF", teUTF8, 0, "61 FF", "a\xFF"},
        EncodingCase{"UnicodeSurrogatePair", "\U0001F600", teUnicode, 0, "3D D8 00 DE",
                     "\U0001F600"},
        EncodingCase{"UnicodeReplacesInvalidUtf8",
                     "a\xFF"
                     "b",
                     teUnicode, 0, "61 00 FD FF 62 00",
                     "a\uFFFD"
                     "b"},
        EncodingCase{"UnicodeRejectsOverlongForms", "\xC0\xAF", teUnicode, 0, "FD FF FD FF",
                     "\uFFFD\uFFFD"},
        EncodingCase{"Ansi1252", "\u00E9\u20AC", teANSI, 1252, "E9 80", "\u00E9\u20AC"},
        EncodingCase{"Ansi1252LacksCjk", "a\u4E2D", teANSI, 1252, "61 3F", "a?"},
        EncodingCase{"Ansi1252NoBestFit", "\u0101", teANSI, 1252, "3F", "?"},
        EncodingCase{"Ansi1251", "\u041F\u0440\u0438\u0432\u0435\u0442", teANSI, 1251,
                     "CF F0 E8 E2 E5 F2", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        EncodingCase{"Ansi1250", "\u0141\u00F3d\u017A", teANSI, 1250, "A3 F3 64 9F",
                     "\u0141\u00F3d\u017A"},
        EncodingCase{"Ansi932TwoBytesACharacter", "\u65E5\u672C", teANSI, 932, "93 FA 96 7B",
                     "\u65E5\u672C"},
        // Vietnamese keeps a character back to combine it; the last one must still come out.
        EncodingCase{"Ansi1258Decomposes", "Vi\u1EC7t", teANSI, 1258, "56 69 EA F2 74",
                     "Vi\u1EC7t"}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.Name; });

struct LocaleCase {
    const char* Locale;
    int CodePage;
};

class AnsiCodePageTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(AnsiCodePageTest, FollowsTheLanguage) {
    // These cases have no name generator and are numbered only, so the locale is streamed to
    // identify a failing row.
    EXPECT_EQ(AnsiCodePageForLocale(GetParam().Locale), GetParam().CodePage) << GetParam().Locale;
}

// The whole language code counts, not a prefix: "ruby" gets 1252, not the 1251 of "ru". Chinese
// also depends on the region, 936 for CN and SG but 950 for TW and HK.
INSTANTIATE_TEST_SUITE_P(
    Locales, AnsiCodePageTest,
    testing::Values(
        LocaleCase{"ru_RU.UTF-8", 1251}, LocaleCase{"uk_UA", 1251}, LocaleCase{"bg_BG.UTF-8", 1251},
        LocaleCase{"be_BY", 1251}, LocaleCase{"sr_RS@latin", 1251}, LocaleCase{"pl_PL.UTF-8", 1250},
        LocaleCase{"cs_CZ", 1250}, LocaleCase{"sk_SK", 1250}, LocaleCase{"hu_HU", 1250},
        LocaleCase{"ro_RO", 1250}, LocaleCase{"hr_HR", 1250}, LocaleCase{"sl_SI", 1250},
        LocaleCase{"el_GR.UTF-8", 1253}, LocaleCase{"tr_TR", 1254}, LocaleCase{"he_IL", 1255},
        LocaleCase{"ar_EG.UTF-8", 1256}, LocaleCase{"fa_IR", 1256}, LocaleCase{"et_EE", 1257},
        LocaleCase{"lv_LV", 1257}, LocaleCase{"lt_LT", 1257}, LocaleCase{"vi_VN", 1258},
        LocaleCase{"th_TH", 874}, LocaleCase{"ja_JP.UTF-8", 932}, LocaleCase{"zh_CN.UTF-8", 936},
        LocaleCase{"zh_SG", 936}, LocaleCase{"zh_TW.UTF-8", 950}, LocaleCase{"zh_HK", 950},
        LocaleCase{"ko_KR.EUC-KR", 949}, LocaleCase{"de_DE.UTF-8", 1252}, LocaleCase{"en_US", 1252},
        LocaleCase{"ruby", 1252}, LocaleCase{"C.UTF-8", 1252}, LocaleCase{"POSIX", 1252},
        LocaleCase{"", 1252}));

TEST(AnsiCodePage, PinnedOrElseFromTheUserLocale) {
    // The tests run with LC_ALL=C.UTF-8.
    EXPECT_EQ(AnsiCodePage(), 1252);
    SetAnsiCodePage(1251);
    EXPECT_EQ(AnsiCodePage(), 1251);
    // Zero removes the pin, so the locale decides again.
    SetAnsiCodePage(0);
    EXPECT_EQ(AnsiCodePage(), 1252);
}

TEST(TextEncodingName, NamesTheThreeEncodings) {
    EXPECT_STREQ(TextEncodingName(teUTF8), "UTF-8");
    EXPECT_STREQ(TextEncodingName(teUnicode), "Unicode");
    EXPECT_STREQ(TextEncodingName(teANSI), "ANSI");
    // A value outside the three falls back to UTF-8, in line with the OtherValuesAreUtf8
    // conversion case.
    EXPECT_STREQ(TextEncodingName(TTextEncoding(9)), "UTF-8");
}

} // namespace
