/*
 * Checks, from one table, whether a file name needs escaping and what the escaped name is. A line
 * feed, a carriage return and a backslash become two-character escapes, while the other bytes in
 * the table pass unchanged, a tab and a zero byte among them.
 */
#include "engine/FileNameEscape.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    const char* Name;
    // A std::string and not a C string, because one case holds a zero byte: its explicit length of
    // 5 keeps the byte after it.
    std::string File;
    bool Needs;
    std::string Escaped;
};

class FileNameEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(FileNameEscapeTest, EscapesAsCoreutils) {
    EXPECT_EQ(FileNameNeedsEscape(GetParam().File), GetParam().Needs);
    EXPECT_EQ(EscapeFileName(GetParam().File), GetParam().Escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileNameEscapeTest,
    testing::Values(EscapeCase{"Plain", "/a/b c.txt", false, "/a/b c.txt"},
                    EscapeCase{"Empty", "", false, ""},
                    EscapeCase{"LineFeed", "a\nb", true, "a\\nb"},
                    EscapeCase{"CarriageReturn", "a\rb", true, "a\\rb"},
                    EscapeCase{"Backslash", "c\\d", true, "c\\\\d"},
                    // An escape already in the name is escaped again, so it reads back as is.
                    EscapeCase{"BackslashN", "c\\nd", true, "c\\\\nd"},
                    EscapeCase{"ForgedLine", "x) = 0\nMD5 (y", true, "x) = 0\\nMD5 (y"},
                    EscapeCase{"OtherControlsAndBytesKept", std::string("t\tz\0\xFF", 5), false,
                               std::string("t\tz\0\xFF", 5)},
                    EscapeCase{"AllThree", "\\\n\r", true, "\\\\\\n\\r"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.Name; });

} // namespace
