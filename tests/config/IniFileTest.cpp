/*
 * Checks an INI store that parses text into sections and keys, looks values up with a
 * caller-supplied default, and writes the result back as text. Most parsing rules sit in one table
 * whose rows all ask for the same key, so a row differs only in its input and the value found. The
 * writing tests build content through WriteString and compare the complete output, line ends
 * included.
 */
#include "config/IniFile.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
    TIniFile ini;
    ini.Parse("[General]\r\nHashTypes=MD5\r\n[SaveLog]\r\nFileName=a.sfv\r\n");
    EXPECT_EQ(ini.ReadString("general", "hashtypes", "x"), "MD5");
    EXPECT_EQ(ini.ReadString("GENERAL", "HASHTYPES", "x"), "MD5");
    EXPECT_EQ(ini.ReadString("SaveLog", "FileName", "x"), "a.sfv");
    EXPECT_EQ(ini.ReadString("SaveLog", "HashTypes", "x"), "x"); // key of another section
    EXPECT_EQ(ini.ReadString("Other", "FileName", "x"), "x");
    EXPECT_TRUE(ini.HasKey("savelog", "filename"));
    EXPECT_FALSE(ini.HasKey("savelog", "missing"));
}

struct LineCase {
    const char* Name;
    const char* Text;
    const char* Value; // of [S] K, "<none>" when absent
};

class IniLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(IniLineTest, ReadsValue) {
    TIniFile ini;
    ini.Parse(GetParam().Text);
    EXPECT_EQ(ini.ReadString("S", "K", "<none>"), GetParam().Value);
}

// Blanks are trimmed around section names, keys and values but kept inside them: "  v w \t" gives
// "v w". Only the first equals sign splits a line, so "K=a=b" yields "a=b". A malformed header
// such as "[T" leaves the current section in force, which is why K is still found in S.
INSTANTIATE_TEST_SUITE_P(
    Table, IniLineTest,
    testing::Values(LineCase{"Plain", "[S]\r\nK=v\r\n", "v"}, LineCase{"LfOnly", "[S]\nK=v\n", "v"},
                    LineCase{"CrOnly", "[S]\rK=v\r", "v"},
                    LineCase{"NoFinalLineEnd", "[S]\r\nK=v", "v"},
                    LineCase{"Trimmed", "  [ S ]  \r\n\t K  =  v w \t\r\n", "v w"},
                    LineCase{"EmptyValue", "[S]\r\nK=\r\n", ""},
                    LineCase{"EqualsInValue", "[S]\r\nK=a=b\r\n", "a=b"},
                    LineCase{"QuotesKept", "[S]\r\nK=\"a b\"\r\n", "\"a b\""},
                    LineCase{"FirstOfTwoWins", "[S]\r\nK=first\r\nK=second\r\n", "first"},
                    LineCase{"SectionTwiceMerged", "[S]\r\nA=1\r\n[T]\r\n[s]\r\nK=v\r\n", "v"},
                    LineCase{"SemicolonComment", "[S]\r\n;K=v\r\n", "<none>"},
                    LineCase{"HashComment", "[S]\r\n#K=v\r\n", "<none>"},
                    LineCase{"EmptyLinesSkipped", "\r\n\r\n[S]\r\n\r\n\r\nK=v\r\n\r\n", "v"},
                    LineCase{"KeyBeforeAnySection", "K=v\r\n[S]\r\n", "<none>"},
                    LineCase{"UnclosedHeaderIgnored", "[S]\r\n[T\r\nK=v\r\n", "v"},
                    LineCase{"LineWithoutEquals", "[S]\r\nK\r\nK=v\r\n", "v"},
                    LineCase{"EmptyKeyIgnored", "[S]\r\n=x\r\nK=v\r\n", "v"},
                    LineCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\r\nK=v\r\n", "v"},
                    LineCase{"Utf8Value", "[S]\r\nK=/home/j\xC3\xBCrgen/\xE2\x82\xAC.sfv\r\n",
                             "/home/j\xC3\xBCrgen/\xE2\x82\xAC.sfv"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.Name; });

TEST(IniFile, KeepsBytesAfterAnEmbeddedNul) {
    // The explicit length is needed because building a string from a plain literal would stop at
    // the NUL.
    const std::string text("[S]\r\nK=a\0b\r\n", 11);
    TIniFile ini;
    ini.Parse(text);
    EXPECT_EQ(ini.ReadString("S", "K", ""), std::string("a\0b", 3));
}

TEST(IniFile, WritesCrLfAndOneEmptyLineBetweenSections) {
    TIniFile ini;
    ini.WriteString("A", "One", "1");
    ini.WriteString("B", "Two", "2");
    // Section A already exists, so Three must join it ahead of B instead of opening a second [A]
    // at the end. The expected text has an empty line between the sections but none after the
    // last.
    ini.WriteString("A", "Three", "3");
    ini.WriteString("a", "one", "x"); // replaces, keeping the first spelling
    EXPECT_EQ(ini.ToText(), "[A]\r\nOne=x\r\nThree=3\r\n\r\n[B]\r\nTwo=2\r\n");
}

TEST(IniFile, EmptyFileHasNoText) {
    TIniFile ini;
    ini.Parse("");
    // Parsing empty text must not create an unnamed section, which would otherwise stay behind in
    // Sections.
    EXPECT_TRUE(ini.Sections.empty());
    EXPECT_EQ(ini.ToText(), "");
}

} // namespace
