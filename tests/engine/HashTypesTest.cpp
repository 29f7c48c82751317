#include "engine/HashTypes.h"

#include <gtest/gtest.h>

namespace {

THashTypes set(std::initializer_list<THashType> types) {
    THashTypes s = 0;
    for (THashType t : types)
        s |= HashTypeBit(t);
    return s;
}

TEST(HashTypes, NamesRoundTripInCanonicalOrder) {
    const char* names[] = {"",       "CRC32",  "MD2",       "MD4",       "MD5", "SHA1",
                           "SHA256", "SHA512", "RipeMD128", "RipeMD160", "ED2K"};
    for (THashType t = 0; t <= htLast; ++t) {
        EXPECT_EQ(HashTypeName(t), names[t]);
        EXPECT_EQ(HashTypeFromName(names[t]), t);
    }
    EXPECT_EQ(HashTypeName(11), "");
    EXPECT_EQ(HashTypeName(-1), "");
}

TEST(HashTypes, FromNameIsExact) {
    for (const char* s : {"RMD160", "", "md5", "MD5 ", " MD5", "RIPEMD128"})
        EXPECT_EQ(HashTypeFromName(s), htNone) << s;
}

struct TextCase {
    const char* Text;
    THashTypes Types;
};

class HashTypesFromTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(HashTypesFromTextTest, Parses) {
    EXPECT_EQ(HashTypesFromText(GetParam().Text), GetParam().Types) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HashTypesFromTextTest,
    testing::Values(TextCase{"", 0}, TextCase{",,,", 0},
                    TextCase{"CRC32,,MD5,", set({htCRC32, htMD5})},
                    TextCase{"CRC32, MD5", set({htNone, htCRC32})}, TextCase{"md5", set({htNone})},
                    TextCase{"ED2K,MD5,CRC32", set({htCRC32, htMD5, htED2K})},
                    TextCase{"CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K",
                             AllHashTypes()}));

TEST(HashTypes, ToTextIsAscendingAndSkipsNone) {
    EXPECT_EQ(HashTypesToText(AllHashTypes()),
              "CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K");
    EXPECT_EQ(HashTypesToText(set({htED2K, htMD5, htCRC32})), "CRC32,MD5,ED2K");
    EXPECT_EQ(HashTypesToText(set({htNone, htCRC32})), "CRC32");
    EXPECT_EQ(HashTypesToText(0), "");
    EXPECT_EQ(AllHashTypes(), 0x7FEu);
}

TEST(HashTypes, CountIgnoresNone) {
    EXPECT_EQ(HashTypesCount(set({htNone, htCRC32})), 1);
    EXPECT_EQ(HashTypesCount(AllHashTypes()), 10);
    EXPECT_EQ(HashTypesCount(0), 0);
}

TEST(HashTypes, SplitTextDropsEmptyPiecesAndKeepsSpaces) {
    std::vector<std::string> list{"kept"};
    SplitText(",CRC32,,MD5, x ,", ",", list);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "CRC32", "MD5", " x "}));
    std::vector<std::string> two;
    SplitText("a;b,c", ",;", two);
    EXPECT_EQ(two, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(HashTypes, DigestTextHelpers) {
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(BytesToHex(bytes, 4), "000FA5FF");
    EXPECT_EQ(BytesToHex(bytes, 0), "");
    EXPECT_EQ(ApplyHashCase("352441C2", false), "352441c2");
    EXPECT_EQ(ApplyHashCase("d41d8cd98f00b204e9800998ecf8427e", true),
              "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(ApplyHashCase("x-Ä", true), "X-Ä"); // only ASCII letters change
}

TEST(HashTypes, SameHashFoldsCaseOnly) {
    EXPECT_TRUE(SameHash("ABCDEF", "abcdef"));
    EXPECT_TRUE(SameHash("", ""));
    EXPECT_FALSE(SameHash("abc", "abc "));
    EXPECT_FALSE(SameHash("abc", "abd"));
    EXPECT_FALSE(SameHash("[", "{")); // folding is a-z only, not a bit flip
}

} // namespace
