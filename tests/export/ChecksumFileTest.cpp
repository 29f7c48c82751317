#include "export/ChecksumFile.h"
#include "engine/FileNameEscape.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72"; // "abc"
const std::string kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
const std::string kSha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

constexpr THashTypes bit(THashType t) {
    return HashTypeBit(t);
}

struct LineCase {
    const char* Label;
    std::string ChecksumPath;
    std::string Line;
    TChecksumSyntax Syntax;
    std::string Name;
    std::string Path;
    std::string Digest;
    THashTypes Types;
};

class ChecksumLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ChecksumLineTest, ReadsTheEntry) {
    const LineCase& c = GetParam();
    for (const char* ending : {"\n", "\r\n", ""}) {
        const TChecksumFile file = ParseChecksumText(c.Line + ending, c.ChecksumPath);
        ASSERT_EQ(file.Entries.size(), 1u) << "ending " << testing::PrintToString(ending);
        EXPECT_TRUE(file.BadLines.empty());
        const TChecksumEntry& e = file.Entries[0];
        EXPECT_EQ(e.Line, 1);
        EXPECT_EQ(e.Syntax, c.Syntax);
        EXPECT_EQ(e.Name, c.Name);
        EXPECT_EQ(e.Path, c.Path);
        EXPECT_EQ(e.Digest, c.Digest);
        EXPECT_EQ(e.Types, c.Types) << HashTypesToText(e.Types);
    }
}

const THashTypes k32 =
    bit(htMD2) | bit(htMD4) | bit(htMD5) | bit(htRipeMD128) | bit(htED2K) | bit(htXXH128);
const THashTypes k8 = bit(htCRC32) | bit(htCRC32C) | bit(htXXH32);
const THashTypes k40 = bit(htSHA1) | bit(htRipeMD160);
const THashTypes kSfvCrcs = bit(htCRC32) | bit(htCRC32C);

INSTANTIATE_TEST_SUITE_P(
    Lines, ChecksumLineTest,
    testing::Values(
        LineCase{"GnuByExtension", "/d/x.md5", kMd5 + "  a b.txt", TChecksumSyntax::GNU, "a b.txt",
                 "/d/a b.txt", kMd5, bit(htMD5)},
        LineCase{"GnuBinaryMark", "/d/x.MD5", kMd5 + " *a", TChecksumSyntax::GNU, "a", "/d/a", kMd5,
                 bit(htMD5)},
        LineCase{"GnuByLengthKeepsAllCandidates", "/d/list.txt", kMd5 + "  a", TChecksumSyntax::GNU,
                 "a", "/d/a", kMd5, k32},
        LineCase{"Gnu40Digits", "/d/list", kSha1 + "  a", TChecksumSyntax::GNU, "a", "/d/a", kSha1,
                 k40},
        LineCase{"DebianSumsName", "/d/SHA256SUMS", kSha256 + "  a", TChecksumSyntax::GNU, "a",
                 "/d/a", kSha256, bit(htSHA256)},
        LineCase{"Md5sumExtension", "/d/x.md5sum", kMd5 + "  a", TChecksumSyntax::GNU, "a", "/d/a",
                 kMd5, bit(htMD5)},
        LineCase{"Ripemd160Extension", "/d/x.rmd160", kSha1 + "  a", TChecksumSyntax::GNU, "a",
                 "/d/a", kSha1, bit(htRipeMD160)},
        LineCase{"Ed2kExtension", "/d/x.ed2k", kMd5 + "  a", TChecksumSyntax::GNU, "a", "/d/a",
                 kMd5, bit(htED2K)},
        LineCase{"AbsoluteNameStays", "/d/x.md5", kMd5 + "  /e/f", TChecksumSyntax::GNU, "/e/f",
                 "/e/f", kMd5, bit(htMD5)},
        LineCase{"RelativeChecksumFile", "x.md5", kMd5 + "  sub/f", TChecksumSyntax::GNU, "sub/f",
                 "sub/f", kMd5, bit(htMD5)},
        LineCase{"EscapedName", "/d/x.md5", "\\" + kMd5 + "  a\\\\b\\nc", TChecksumSyntax::GNU,
                 "a\\b\nc", "/d/a\\b\nc", kMd5, bit(htMD5)},
        LineCase{"TagOurs", "/d/x", "RipeMD160 (a) = " + kSha1, TChecksumSyntax::BSD, "a", "/d/a",
                 kSha1, bit(htRipeMD160)},
        LineCase{"TagCoreutils", "/d/x", "SHA256 (a (1).txt) = " + kSha256, TChecksumSyntax::BSD,
                 "a (1).txt", "/d/a (1).txt", kSha256, bit(htSHA256)},
        LineCase{"TagRhashPadded", "/d/x", "MD4   (a) = " + kMd5, TChecksumSyntax::BSD, "a", "/d/a",
                 kMd5, bit(htMD4)},
        LineCase{"TagRmd160", "/d/x", "RMD160 (a) = " + kSha1, TChecksumSyntax::BSD, "a", "/d/a",
                 kSha1, bit(htRipeMD160)},
        LineCase{"TagSha2Dash", "/d/x", "SHA2-256 (a) = " + kSha256, TChecksumSyntax::BSD, "a",
                 "/d/a", kSha256, bit(htSHA256)},
        LineCase{"TagLowerCase", "/d/x", "ed2k (a) = " + kMd5, TChecksumSyntax::BSD, "a", "/d/a",
                 kMd5, bit(htED2K)},
        LineCase{"TagOpenssl", "/d/x", "MD5(a)= " + kMd5, TChecksumSyntax::BSD, "a", "/d/a", kMd5,
                 bit(htMD5)},
        LineCase{"TagNameWithEquals", "/d/x", "MD5 (a) = b) = " + kMd5, TChecksumSyntax::BSD,
                 "a) = b", "/d/a) = b", kMd5, bit(htMD5)},
        LineCase{"TagEscaped", "/d/x", "\\MD5 (a\\nb) = " + kMd5, TChecksumSyntax::BSD, "a\nb",
                 "/d/a\nb", kMd5, bit(htMD5)},
        LineCase{"Sfv", "/d/x.sfv", "my file.bin 352441C2", TChecksumSyntax::SFV, "my file.bin",
                 "/d/my file.bin", "352441C2", kSfvCrcs},
        LineCase{"SfvPadded", "/d/x.sfv", "f    352441c2", TChecksumSyntax::SFV, "f", "/d/f",
                 "352441c2", kSfvCrcs},
        LineCase{"SfvNonAscii", "/d/x.sfv", "Grüße.txt 352441C2", TChecksumSyntax::SFV, "Grüße.txt",
                 "/d/Grüße.txt", "352441C2", kSfvCrcs},
        LineCase{"GnuOneSpace", "/d/x.md5", kMd5 + " a b", TChecksumSyntax::GNU, "a b", "/d/a b",
                 kMd5, bit(htMD5)},
        // A line that fits both forms is a sum line when nothing else tells, as
        // md5sum reads it.
        LineCase{"OneSpaceSumBeforeSfv", "/d/x", kMd5 + " 352441C2", TChecksumSyntax::GNU,
                 "352441C2", "/d/352441C2", kMd5, k32},
        LineCase{"SfvByName", "/d/x.sfv", kMd5 + " 352441C2", TChecksumSyntax::SFV, kMd5,
                 "/d/" + kMd5, "352441C2", kSfvCrcs},
        LineCase{"LeadingSpaces", "/d/x.md5", "  " + kMd5 + "  a", TChecksumSyntax::GNU, "a",
                 "/d/a", kMd5, bit(htMD5)},
        LineCase{"LeadingTabBeforeEscape", "/d/x.md5", "\t\\" + kMd5 + "  a\\nb",
                 TChecksumSyntax::GNU, "a\nb", "/d/a\nb", kMd5, bit(htMD5)},
        LineCase{"LeadingSpacesBeforeTag", "/d/x", "  MD5 (a) = " + kMd5, TChecksumSyntax::BSD, "a",
                 "/d/a", kMd5, bit(htMD5)},
        LineCase{"TabAfterDigest", "/d/x.md5", kMd5 + "\ta b", TChecksumSyntax::GNU, "a b",
                 "/d/a b", kMd5, bit(htMD5)},
        LineCase{"TabThenBinaryMark", "/d/x.md5", kMd5 + "\t*a", TChecksumSyntax::GNU, "a", "/d/a",
                 kMd5, bit(htMD5)},
        LineCase{"SpaceThenTabIsPartOfTheName", "/d/x.md5", kMd5 + " \ta", TChecksumSyntax::GNU,
                 "\ta", "/d/\ta", kMd5, bit(htMD5)},
        LineCase{"NulEndsTheLine", "/d/x.md5", kMd5 + "  a" + std::string(1, '\0') + "b",
                 TChecksumSyntax::GNU, "a", "/d/a", kMd5, bit(htMD5)},
        // xxhsum 0.8.2 and later write XXH3 so, untagged.
        LineCase{"Xxh3Prefixed", "/d/list", "XXH3_e841f27363849a18  a", TChecksumSyntax::GNU, "a",
                 "/d/a", "e841f27363849a18", bit(htXXH3)},
        LineCase{"Xxh3PrefixedInAnotherTypesList", "/d/x.md5", "XXH3_e841f27363849a18 *a",
                 TChecksumSyntax::GNU, "a", "/d/a", "e841f27363849a18", bit(htXXH3)},
        LineCase{"CrcSumLine", "/d/x", "352441C2  f", TChecksumSyntax::GNU, "f", "/d/f", "352441C2",
                 k8}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.Label); });

// Lines that fit two forms take the list's: from its name, else from the lines that fit only
// one form, else a sum list's.
struct ListCase {
    const char* Label;
    std::string ChecksumPath;
    std::string Text;
    std::vector<std::pair<TChecksumSyntax, std::string>> Entries; // syntax and name, in order
    std::vector<int> BadLines;
};

class ChecksumListTest : public testing::TestWithParam<ListCase> {};

TEST_P(ChecksumListTest, ReadsInTheListsForm) {
    const ListCase& c = GetParam();
    const TChecksumFile file = ParseChecksumText(c.Text, c.ChecksumPath);
    std::vector<std::pair<TChecksumSyntax, std::string>> entries;
    for (const TChecksumEntry& e : file.Entries)
        entries.emplace_back(e.Syntax, e.Name);
    EXPECT_EQ(entries, c.Entries);
    EXPECT_EQ(file.BadLines, c.BadLines);
    // Fed a byte at a time, the reader sees the same list.
    TChecksumReader reader(c.ChecksumPath, "/d/");
    for (char ch : c.Text)
        reader.Feed(std::string_view(&ch, 1));
    reader.End();
    entries.clear();
    TChecksumEntry e;
    while (reader.Take(e))
        entries.emplace_back(e.Syntax, e.Name);
    EXPECT_EQ(entries, c.Entries);
    EXPECT_EQ(reader.BadLines(), c.BadLines);
}

const std::string kAmbiguous = kMd5 + " 352441C2\n"; // a one-space sum line, or SFV
const std::string kDated = kMd5 + " 20231231\n";     // a file named like a date
constexpr auto GNU = TChecksumSyntax::GNU;
constexpr auto SFV = TChecksumSyntax::SFV;
constexpr auto BSD = TChecksumSyntax::BSD;

INSTANTIATE_TEST_SUITE_P(
    Lists, ChecksumListTest,
    testing::Values(
        ListCase{"Md5ListNeverReadsSfv", "/d/amb.md5", kAmbiguous, {{GNU, "352441C2"}}, {}},
        ListCase{"Md5ListWithADateName", "/d/x.md5", kDated, {{GNU, "20231231"}}, {}},
        ListCase{"SumsListByName",
                 "/d/MD5SUMS",
                 kAmbiguous + kDated,
                 {{GNU, "352441C2"}, {GNU, "20231231"}},
                 {}},
        ListCase{"SfvListByName",
                 "/d/x.sfv",
                 kAmbiguous + kMd5 + "  352441C2\n",
                 {{SFV, kMd5}, {SFV, kMd5}},
                 {}},
        ListCase{"SfvLineInASumList",
                 "/d/x.md5",
                 "a.bin 352441C2\n" + kAmbiguous,
                 {{GNU, "352441C2"}},
                 {1}},
        ListCase{"SumLineInAnSfvList", "/d/x.sfv", kMd5 + "  a\n" + kAmbiguous, {{SFV, kMd5}}, {1}},
        ListCase{"TagInAnSfvList", "/d/x.sfv", "MD5 (a) = " + kMd5 + "\n", {}, {1}},
        ListCase{"UnnamedFollowsItsFirstSfvLine",
                 "/d/list.txt",
                 kAmbiguous + "a.bin 352441C2\n" + kDated + kMd5 + "  c\n",
                 {{SFV, kMd5}, {SFV, "a.bin"}, {SFV, kMd5}},
                 {4}},
        // Its first sum line has one space: so do the others, and " c" is the name that
        // follows it, as md5sum reads it.
        ListCase{"UnnamedFollowsItsFirstSumLine",
                 "/d/list.txt",
                 "; comment\n" + kAmbiguous + kMd5 + "  c\n" + kDated + "a.bin 352441C2\n",
                 {{GNU, "352441C2"}, {GNU, " c"}, {GNU, "20231231"}},
                 {5}},
        ListCase{"UnnamedFollowsItsTags",
                 "/d/list.txt",
                 kAmbiguous + "MD5 (t) = " + kMd5 + "\n",
                 {{GNU, "352441C2"}, {BSD, "t"}},
                 {}},
        ListCase{"UnnamedAndUndecidedIsASumList",
                 "/d/list.txt",
                 kAmbiguous + kDated,
                 {{GNU, "352441C2"}, {GNU, "20231231"}},
                 {}},
        // Our writer lays out any type as SFV: such a line fits only SFV.
        ListCase{"UnnamedFollowsItsFirstLongSfvLine",
                 "/d/list.txt",
                 "a.bin " + kSha256 + "\n" + kMd5 + "  c\n",
                 {{SFV, "a.bin"}},
                 {2}},
        ListCase{"SfvDigestOfNoTypesLength", "/d/x.sfv", "a.bin 0123456789\n", {}, {1}},
        // md5sum's reading of the space after the digest: the list's first sum line tells
        // whether a mark (' ' or '*') follows it. Without one, a later ' ' or '*' there starts
        // the name; with one, a later line that lacks it is improperly formatted.
        ListCase{"OneSpaceListTakesMarksAsNames",
                 "/d/x.md5",
                 kMd5 + " a\n" + kMd5 + "  b\n" + kMd5 + " *c\n" + kMd5 + "\t d\n",
                 {{GNU, "a"}, {GNU, " b"}, {GNU, "*c"}, {GNU, " d"}},
                 {}},
        ListCase{"MarkedListRefusesLinesWithoutMark",
                 "/d/x.md5",
                 kMd5 + " *a\n" + kMd5 + " b\n" + kMd5 + "\t c\n" + kMd5 + "\td\n",
                 {{GNU, "a"}, {GNU, "c"}},
                 {2, 4}},
        ListCase{"BadLinesAndTagsTellNoMarks",
                 "/d/x.md5",
                 kMd5 + "0 a\nMD5 (t) = " + kMd5 + "\n" + kMd5 + " a\n" + kMd5 + "  b\n",
                 {{BSD, "t"}, {GNU, "a"}, {GNU, " b"}},
                 {1}},
        ListCase{"HeldLinesTellMarksInTheirOrder",
                 "/d/list.txt",
                 kAmbiguous + kMd5 + "  c\n",
                 {{GNU, "352441C2"}, {GNU, " c"}},
                 {}},
        // A NUL ends the name but counts as a byte of the line, so a mark before it is one.
        ListCase{"NulAfterTheMarkIsAnEmptyName",
                 "/d/x.md5",
                 kMd5 + "  " + std::string(1, '\0') + "junk\n" + kMd5 + "  a\n",
                 {{GNU, ""}, {GNU, "a"}},
                 {}},
        ListCase{"NulAfterTheSpaceInAMarkedList",
                 "/d/x.md5",
                 kMd5 + "  a\n" + kMd5 + " " + std::string(1, '\0') + "\n\\" + kMd5 + "  " +
                     std::string(1, '\0') + "\n",
                 {{GNU, "a"}},
                 {2, 3}},
        ListCase{"NulAfterTheSpaceInAOneSpaceList",
                 "/d/x.md5",
                 kMd5 + "\t" + std::string(1, '\0') + "\n" + kMd5 + "  " + std::string(1, '\0') +
                     "\n" + kMd5 + "  a\n",
                 {{GNU, ""}, {GNU, " "}, {GNU, " a"}},
                 {}},
        // Tags of types we do not know are no SFV lines, so they do not make the list SFV.
        ListCase{"UnknownTagsAreBadAndNoSfv",
                 "/d/list.txt",
                 "SHA2-128 (f) = " + kMd5 + "\nTIGER (a) = 0123456789abcdef\nBLAKE2b-256 (a) = " +
                     kSha256 + "\nMD5 (a) = " + kMd5 + "\n",
                 {{BSD, "a"}},
                 {1, 2, 3}},
        ListCase{"UnknownTagInAnSfvList",
                 "/d/x.sfv",
                 "ADLER32 (f) = 352441C2\nCRC32 (g) = 352441C2\n",
                 {{SFV, "CRC32 (g) ="}},
                 {1}},
        ListCase{"Xxh3PrefixOfAnotherLength", "/d/list", "XXH3_" + kMd5 + "  a\n", {}, {1}},
        ListCase{"Sha256TagInAnSfvList", "/d/x.sfv", "SHA256 (a) = " + kSha256 + "\n", {}, {1}},
        ListCase{"Crc32ListNameLeavesTheFormToItsLines",
                 "/d/x.crc32",
                 "a.bin 352441C2\n",
                 {{SFV, "a.bin"}},
                 {}}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.Label); });

// Where the types come from: a tag, the list's name, SFV's CRC, else the digest's length.
struct TypeSourceCase {
    const char* Label;
    std::string ChecksumPath;
    std::string Text;
    TChecksumSyntax Syntax;
    THashTypes Types; // of every entry
    bool FromLength;
    int Mismatches;
};

class ChecksumTypeSourceTest : public testing::TestWithParam<TypeSourceCase> {};

TEST_P(ChecksumTypeSourceTest, TypesAndMismatches) {
    const TypeSourceCase& c = GetParam();
    const TChecksumFile file = ParseChecksumText(c.Text, c.ChecksumPath);
    ASSERT_FALSE(file.Entries.empty());
    EXPECT_TRUE(file.BadLines.empty());
    for (const TChecksumEntry& e : file.Entries) {
        EXPECT_EQ(e.Syntax, c.Syntax);
        EXPECT_EQ(e.Types, c.Types) << HashTypesToText(e.Types);
        EXPECT_EQ(e.TypeFromLength, c.FromLength);
    }
    EXPECT_EQ(file.NameMismatches, c.Mismatches);
    EXPECT_EQ(file.NameType, HashTypeFromChecksumFileName(c.ChecksumPath));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ChecksumTypeSourceTest,
    testing::Values(
        TypeSourceCase{"NameFits", "/d/x.md5", kMd5 + "  f\n", GNU, bit(htMD5), false, 0},
        TypeSourceCase{"UnnamedListTellsNothing", "/d/list.txt", kMd5 + "  f\n", GNU, k32, true, 0},
        TypeSourceCase{"TagInAMisnamedList", "/d/x.md5", "SHA1 (f) = " + kSha1 + "\n", BSD,
                       bit(htSHA1), false, 0},
        // Eight digits in SFV are a CRC: CRC32, or CRC32C as rhash --crc32c writes them.
        TypeSourceCase{"SfvOfCrcValues", "/d/x.sfv", "f 352441C2\n", SFV, kSfvCrcs, false, 0},
        // SFV with SHA256, as the writer lays it out: ".sfv" names the form, not a type.
        TypeSourceCase{"SfvOfSha256Values", "/d/x.sfv", "f " + kSha256 + "\ng " + kSha256 + "\n",
                       SFV, HashTypesOfDigestLength(64), true, 0},
        TypeSourceCase{"SfvOf32Digits", "/d/x.sfv", "f " + kMd5 + "\n", SFV, k32, true, 0},
        TypeSourceCase{"Crc32ListOfSfvCrcValues", "/d/x.crc32", "f 352441C2\n", SFV, bit(htCRC32),
                       false, 0},
        TypeSourceCase{"UnnamedSfvOfSha256Values", "/d/list", "f " + kSha256 + "\n", SFV,
                       HashTypesOfDigestLength(64), true, 0},
        TypeSourceCase{"UnnamedSfvOfCrcValues", "/d/list", "f 352441C2\n", SFV, kSfvCrcs, false,
                       0}),
    [](const testing::TestParamInfo<TypeSourceCase>& info) {
        return std::string(info.param.Label);
    });

// A line whose digest cannot be of the type the list's name says is improperly formatted, as
// the list's own tool has it: checked by its length, it could pass as any type of that length.
// Each is counted, so a caller warns once per list.
TEST(ChecksumFileTest, LinesThatContradictTheNameAreBadAndCounted) {
    struct Case {
        const char* Path;
        std::string Text;
        std::vector<int> Bad;
    };
    const Case cases[] = {
        // Sum file, "Auto", saved as x.md5: CRC32 values.
        {"/d/x.md5", "352441C2  f\n" + kMd5 + "  g\n352441C2  h\n", {1, 3}},
        {"/d/SHA256SUMS", kSha1 + "  f\n" + kSha256 + "  g\n", {1}},
        {"/d/x.crc32", "f " + kMd5 + "\ng 352441C2\n", {1}},
        {"/d/B2SUMS", "0123456789abcdef  f\n", {1}}, // b2sum -l 64: not read as CRC64 or XXH64
    };
    for (const Case& c : cases) {
        const TChecksumFile file = ParseChecksumText(c.Text, c.Path);
        EXPECT_EQ(file.BadLines, c.Bad) << c.Path;
        EXPECT_EQ(file.NameMismatches, int(c.Bad.size())) << c.Path;
        for (const TChecksumEntry& e : file.Entries) {
            EXPECT_EQ(e.Types, HashTypeBit(file.NameType)) << c.Path;
            EXPECT_FALSE(e.TypeFromLength) << c.Path;
        }
    }
    // Counted as the list streams.
    TChecksumReader reader("/d/x.md5", "/d/");
    reader.Feed(kMd5 + "  a\n" + kSha256.substr(0, 10));
    EXPECT_EQ(reader.NameMismatchCount(), 0);
    reader.Feed(kSha256.substr(10) + "  b\n" + kSha256 + "  c\n");
    EXPECT_EQ(reader.NameMismatchCount(), 2);
    reader.End();
    EXPECT_EQ(reader.Ready(), 1u);
    EXPECT_EQ(ChecksumNameMismatchText("/d/x.md5", htMD5),
              "/d/x.md5: its name says MD5, but it holds digests of another length; those lines "
              "were not checked");
}

// Our writer's comment first marks a list of ours (which may hold MD2 by its length); a short
// comment or a blank line first is only that.
TEST(ChecksumFileTest, OurCommentFirstMarksOurList) {
    const std::pair<std::string, bool> cases[] = {
        {"# Generated by Sumora (2.0) on 12/18/26 09:00:00\n", true},
        {"; Generated by Sumora (https://sumora.example.org/) on 12/15/26\n", true},
        {"# Generated by RHash\n", false},
        {"\n", false},
        {"#\n", false},
        {";\n", false},
        {"\n# Generated by Sumora\n", false},
    };
    for (const auto& [first, ours] : cases) {
        const TChecksumFile file = ParseChecksumText(first + kMd5 + "  f\n", "/d/list");
        ASSERT_EQ(file.Entries.size(), 1u) << first;
        EXPECT_EQ(file.Entries[0].AnyTypeOfLength, ours) << first;
    }
}

TEST(ChecksumFileTest, HeldLinesAreBounded) {
    // Past the lines a reader holds back, the list is taken for a sum list.
    std::string text;
    for (std::size_t i = 0; i <= TChecksumReader::kMaxHeld; ++i)
        text += kAmbiguous;
    text += "a.bin 352441C2\n";
    const TChecksumFile file = ParseChecksumText(text, "/d/list");
    ASSERT_EQ(file.Entries.size(), TChecksumReader::kMaxHeld + 1);
    EXPECT_EQ(file.Entries.front().Syntax, TChecksumSyntax::GNU);
    EXPECT_EQ(file.BadLines, std::vector<int>{int(TChecksumReader::kMaxHeld) + 2});
}

TEST(ChecksumFileTest, AnOverlongLineIsBadAndTheNextIsRead) {
    TChecksumReader reader("/d/x.md5", "/d/", 0);
    const std::string junk(1 << 20, 'a');
    for (int i = 0; i < 64; ++i) // 64 MiB in one line
        reader.Feed(junk);
    reader.Feed("\n" + kMd5 + "  ok\n");
    reader.End();
    TChecksumEntry e;
    ASSERT_TRUE(reader.Take(e));
    EXPECT_EQ(e.Name, "ok");
    EXPECT_EQ(e.Line, 2);
    EXPECT_EQ(reader.BadLineCount(), 1);
    EXPECT_TRUE(reader.BadLines().empty()); // counted only, as asked
    // A comment of any length is skipped, as md5sum skips it: no bad line.
    for (const char* mark : {"#", ";"}) {
        TChecksumReader comments("/d/x.md5", "/d/");
        comments.Feed(mark + junk);
        comments.Feed(junk + "\n" + kMd5 + "  ok\n" + mark + junk);
        comments.End();
        EXPECT_EQ(comments.BadLineCount(), 0) << mark;
        EXPECT_EQ(comments.Ready(), 1u) << mark;
        EXPECT_EQ(comments.LineCount(), 3) << mark;
    }
    // A line just within the bound is still read.
    const std::string name(TChecksumReader::kMaxLine - kMd5.size() - 2, 'n');
    const TChecksumFile file = ParseChecksumText(kMd5 + "  " + name + "\n", "/d/x.md5");
    ASSERT_EQ(file.Entries.size(), 1u);
    EXPECT_EQ(file.Entries[0].Name, name);
}

TEST(ChecksumFileTest, BadLinesAreCountedByNumberAndTheRestIsRead) {
    const std::string text = "\xEF\xBB\xBF; comment\r\n"
                             "# another comment\r\n"
                             "\r\n" +
                             kMd5 + "  good1\r\n" + kMd5 +
                             "\r\n" // digest only
                             "not a checksum line\r\n"
                             "MD5 (x) = 123\r\n"      // digest too short for its tag
                             "WHIRLPOOL (x) = ab\r\n" // a type we do not have
                             "\\" +
                             kMd5 + "  bad\\qescape\r\n" + kMd5 + "  good2\r\n";
    const TChecksumFile file = ParseChecksumText(text, "/d/x.md5");
    ASSERT_EQ(file.Entries.size(), 2u);
    EXPECT_EQ(file.Entries[0].Name, "good1");
    EXPECT_EQ(file.Entries[0].Line, 4);
    EXPECT_EQ(file.Entries[1].Name, "good2");
    EXPECT_EQ(file.Entries[1].Line, 10);
    EXPECT_EQ(file.BadLines, (std::vector<int>{5, 6, 7, 8, 9}));
}

TEST(ChecksumFileTest, HugeAndManyLines) {
    // A 10 MB line of digits, then 100,000 short lines, every third one broken.
    std::string text(10'000'000, 'a');
    text += "\n";
    std::string good = kMd5 + "  f\n";
    for (int i = 0; i < 100'000; ++i)
        text += i % 3 == 2 ? std::string("x\n") : good;
    const TChecksumFile file = ParseChecksumText(text, "/d/x.md5");
    EXPECT_EQ(file.Entries.size(), 66'667u);
    ASSERT_EQ(file.BadLines.size(), 33'334u);
    EXPECT_EQ(file.BadLines.front(), 1);
    EXPECT_EQ(file.BadLines[1], 4);
    EXPECT_EQ(file.Entries.back().Line, 100'001);
}

// The type -w names for a bad line: the forced one, the list's name's, else that of the last
// line that told one, as cksum names it.
TEST(ChecksumFileTest, TheTypeSoFarIsTheLastOneALineTold) {
    const std::string text =
        "junk\nMD5 (a) = " + kMd5 + "\njunk\nSHA1 (b) = " + kSha1 + "\n" + kMd5 + "  c\njunk\n";
    struct Case {
        const char* Path;
        THashType Forced;
        std::vector<THashType> Told; // at each bad line
    };
    for (const Case& c : {Case{"/d/list", htNone, {htNone, htMD5, htSHA1}},
                          // The MD5 line too: its length cannot be SHA1's.
                          Case{"/d/SHA1SUMS", htNone, {htSHA1, htSHA1, htSHA1, htSHA1}},
                          Case{"/d/list", htMD5, {htMD5, htMD5, htMD5, htMD5}}}) {
        TChecksumReader reader(c.Path, "/d/");
        reader.ForceType(c.Forced);
        std::vector<THashType> told;
        reader.OnBadLine = [&](int) { told.push_back(reader.TypeSoFar()); };
        reader.Feed(text);
        reader.End();
        EXPECT_EQ(told, c.Told) << c.Path;
    }
}

TEST(ChecksumFileTest, BinaryJunkNeverGivesAnEntryWithoutNameOrDigest) {
    std::mt19937 random(7);
    std::string text;
    for (int i = 0; i < 200'000; ++i)
        text += char(random() % 256);
    // Some well-formed lines between the junk must still be found.
    text += "\n" + kMd5 + "  after junk\n";
    const TChecksumFile file = ParseChecksumText(text, "/d/x");
    ASSERT_FALSE(file.Entries.empty());
    EXPECT_EQ(file.Entries.back().Name, "after junk");
    EXPECT_FALSE(file.BadLines.empty());
    for (const TChecksumEntry& e : file.Entries) {
        EXPECT_FALSE(e.Name.empty());
        EXPECT_NE(e.Types, 0u);
        EXPECT_EQ(e.Name.find('\0'), std::string::npos);
    }
}

// A forced type reads every line as that type, as md5sum reads MD5: lines of other types or
// lengths, tags of other types included, are improperly formatted, and are told as found.
struct ForcedCase {
    const char* Label;
    THashType Type;
    std::string Text;
    std::vector<int> Entries; // line numbers read
    std::vector<int> Bad;     // line numbers told as bad
};

class ForcedTypeTest : public testing::TestWithParam<ForcedCase> {};

TEST_P(ForcedTypeTest, LinesOfOtherTypesAreBad) {
    const ForcedCase& c = GetParam();
    TChecksumReader reader("checksums.txt", "");
    reader.ForceType(c.Type);
    std::vector<int> told;
    reader.OnBadLine = [&told](int line) { told.push_back(line); };
    // In pieces of three bytes: lines are told whole however they arrive.
    for (std::size_t i = 0; i < c.Text.size(); i += 3)
        reader.Feed(std::string_view(c.Text).substr(i, 3));
    reader.End();
    std::vector<int> lines;
    TChecksumEntry entry;
    while (reader.Take(entry)) {
        lines.push_back(entry.Line);
        EXPECT_EQ(entry.Types, bit(c.Type));
        EXPECT_FALSE(entry.TypeFromLength);
    }
    EXPECT_EQ(lines, c.Entries);
    EXPECT_EQ(told, c.Bad);
    EXPECT_EQ(reader.BadLineCount(), int(c.Bad.size()));
    EXPECT_EQ(reader.LineType(), c.Type);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ForcedTypeTest,
    testing::Values(
        ForcedCase{"Md5AmongOthers",
                   htMD5,
                   kMd5 + "  a\n" + kSha1 + "  b\nSHA1 (c) = " + kSha1 + "\nMD5 (d) = " + kMd5 +
                       "\n" + kMd5 + "  e\n",
                   {1, 4, 5},
                   {2, 3}},
        // 32 digits fit MD4 too: the forced type decides, not the length.
        ForcedCase{"Md4", htMD4, kMd5 + "  a\n", {1}, {}},
        ForcedCase{"Sha256OfBothCases",
                   htSHA256,
                   kSha256 + "  a\n" + ApplyHashCase(kSha256, false) + "  b\n" + kMd5 + "  c\n",
                   {1, 2},
                   {3}},
        // Lines a NUL cuts down to nothing are bad; empty ones and '#' comments are not.
        ForcedCase{"NulLines",
                   htMD5,
                   std::string("\0\0\r\n\r\n\n# c\n", 11) + kMd5 + "  a\n" + std::string("\0x", 2),
                   {5},
                   {1, 6}}),
    [](const testing::TestParamInfo<ForcedCase>& info) { return std::string(info.param.Label); });

TEST(ChecksumFileTest, LoadReportsAMissingFile) {
    TChecksumFile file;
    int error = 0;
    EXPECT_FALSE(LoadChecksumFile("/nonexistent/x.md5", file, error));
    EXPECT_EQ(error, ENOENT);
}

// A list saved under a type's extension is read as a list of that type, and the file dialog
// offers every such extension.
TEST(ChecksumFileTest, EveryExtensionNamesItsType) {
    const std::string patterns = ChecksumFilePatterns() + " ";
    for (THashType t = htFirst; t <= htLast; ++t)
        for (const char* extension : HashTypeInfo(t)->Extensions) {
            if (!extension)
                continue;
            EXPECT_EQ(HashTypeFromChecksumFileName(std::string("/d/x.") + extension), t)
                << extension;
            EXPECT_NE(patterns.find(std::string("*.") + extension + " "), std::string::npos)
                << extension;
        }
    EXPECT_NE(patterns.find("*SUMS "), std::string::npos);
}

TEST(ChecksumFileTest, EscapeRoundTrip) {
    struct Case {
        std::string Name;
        std::string Written;
        bool Mark;
    };
    for (const Case& c :
         {Case{"plain name", "plain name", false}, Case{"a\\b", "a\\\\b", true},
          Case{"two\nlines", "two\\nlines", true}, Case{"ends in CR\r", "ends in CR\\r", true}}) {
        const bool mark = FileNameNeedsEscape(c.Name);
        EXPECT_EQ(EscapeFileName(c.Name), c.Written);
        EXPECT_EQ(mark, c.Mark);
        const std::string line = (mark ? "\\" : "") + kMd5 + "  " + c.Written + "\n";
        const TChecksumFile file = ParseChecksumText(line, "/d/x.md5");
        ASSERT_EQ(file.Entries.size(), 1u);
        EXPECT_EQ(file.Entries[0].Name, c.Name);
    }
}

} // namespace
