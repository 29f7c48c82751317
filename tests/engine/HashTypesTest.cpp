/*
 * Checks the table of hash types: the lookups between a type's number, name, aliases and list
 * extension, the bit sets of types with their comma-separated text, and the small helpers for
 * digest text. Three lookups go from strict to loose: the exact name, the name in another letter
 * case, then aliases with separators folded away. A failed lookup gives htNone, which is 0, so in
 * a set parsed from text bit 0 marks a piece that named no type. The tests share no state and can
 * run in any order.
 */
#include "engine/HashTypes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <utility>

namespace {

// Builds the expected masks by OR, so order and duplicates in the list make no difference, and an
// empty list gives 0. Passing htNone sets its bit too, which the parsing cases rely on.
THashTypes set(std::initializer_list<THashType> types) {
    THashTypes s = 0;
    for (THashType t : types)
        s |= HashTypeBit(t);
    return s;
}

TEST(HashTypes, NamesRoundTripInCanonicalOrder) {
    // The index is the type's number: names[0] is htNone's empty name and names[25] is htLast's.
    // Moving an entry here means renumbering a type.
    const char* names[] = {"",        "CRC32",    "MD2",       "MD4",       "MD5",      "SHA1",
                           "SHA256",  "SHA512",   "RipeMD128", "RipeMD160", "ED2K",     "SHA224",
                           "SHA384",  "SHA3-224", "SHA3-256",  "SHA3-384",  "SHA3-512", "BLAKE2b",
                           "BLAKE2s", "BLAKE3",   "XXH3",      "XXH128",    "CRC32C",   "CRC64",
                           "XXH64",   "XXH32"};
    // Keeps the loop below inside the array: a type added after htLast fails to compile until its
    // name is listed here.
    static_assert(std::size(names) == htLast + 1);
    for (THashType t = 0; t <= htLast; ++t) {
        EXPECT_EQ(HashTypeName(t), names[t]);
        EXPECT_EQ(HashTypeFromName(names[t]), t);
        EXPECT_EQ(HashTypeFromNameAnyCase(names[t]), t);
    }
    // One past either end answers like htNone, with an empty name, instead of reading outside the
    // table.
    EXPECT_EQ(HashTypeName(htLast + 1), "");
    EXPECT_EQ(HashTypeName(-1), "");
}

TEST(HashTypes, NamesInAnyCaseButNoAliases) {
    // The rows giving htNone mark the limit of this lookup: "SHA3_256", "RMD160" and "b3" differ
    // from the names by more than letter case, and HashTypeFromAlias is the one that takes them. A
    // trailing space is not trimmed either.
    const std::pair<const char*, THashType> cases[] = {
        {"sha3-256", htSHA3_256}, {"blake2b", htBLAKE2b},     {"Blake3", htBLAKE3},
        {"md5", htMD5},           {"ripemd160", htRipeMD160}, {"xxh128", htXXH128},
        {"crc32c", htCRC32C},     {"SHA3_256", htNone},       {"RMD160", htNone},
        {"b3", htNone},           {"sha3-256 ", htNone},      {"", htNone}};
    for (const auto& [text, type] : cases)
        EXPECT_EQ(HashTypeFromNameAnyCase(text), type) << text;
}

TEST(HashTypes, FromNameIsExact) {
    for (const char* s : {"RMD160", "", "md5", "MD5 ", " MD5", "RIPEMD128"})
        EXPECT_EQ(HashTypeFromName(s), htNone) << s;
}

TEST(HashTypes, AliasesFoldCaseAndSeparators) {
    // The text is std::string because the last two rows build theirs. A hundred dashes after "md5"
    // fold away and leave a match, so length has to be judged after folding; a hundred letters
    // stay and match nothing.
    const std::pair<std::string, THashType> cases[] = {
        {"md5", htMD5},
        {"MD5", htMD5},
        {"sha2-256", htSHA256},
        {"SHA_512", htSHA512},
        {"RMD160", htRipeMD160},
        {"ripemd-128", htRipeMD128},
        {"eDonkey", htED2K},
        {"sfv", htCRC32},
        {"", htNone},
        {"WHIRLPOOL", htNone},
        {"md", htNone},
        {"-", htNone},
        // The newer types as other tools spell them: b2sum, rhash, OpenSSL, xxHash, list names.
        {"BLAKE2B", htBLAKE2b},
        {"BLAKE2b-512", htBLAKE2b},
        {"b2", htBLAKE2b},
        {"BLAKE2S-256", htBLAKE2s},
        {"b3", htBLAKE3},
        {"SHA3_256", htSHA3_256},
        {"sha3-224", htSHA3_224},
        {"SHA-384", htSHA384},
        {"sha2-224", htSHA224},
        {"XXH3_64bits", htXXH3},
        {"XXH3_128bits", htXXH128},
        {"xxh128", htXXH128},
        {"crc32c", htCRC32C},
        {"CRC-64", htCRC64},
        {"crc64-xz", htCRC64},
        {"XXH64", htXXH64},
        {"xxh32", htXXH32},
        // Close to a name, yet another type or none: the folded forms must not collide.
        {"sha3256", htSHA3_256},
        {"sha2256", htSHA256},
        {"sha256", htSHA256},
        {"sha3", htNone},
        {"blake2", htNone},
        {"xxh", htNone},
        {"xxh6", htNone},
        {"crc3", htNone},
        // Nothing left once folded, and names longer than any type's.
        {"", htNone},
        {"-_-", htNone},
        {"md5" + std::string(100, '-'), htMD5},
        {std::string(100, 'a') + "md5", htNone}};
    for (const auto& [text, type] : cases)
        EXPECT_EQ(HashTypeFromAlias(text), type) << text;
}

// Every name a row answers to leads back to that row alone, and the window's short names
// (which name its controls) are distinct.
TEST(HashTypes, TheTableNamesEachTypeOnce) {
    std::set<std::string> shortNames;
    for (THashType t = htFirst; t <= htLast; ++t) {
        const THashTypeInfo* info = HashTypeInfo(t);
        // A fatal check, since the lines below dereference the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Type, t);
        EXPECT_EQ(HashTypeFromAlias(info->Name), t) << info->Name;
        EXPECT_EQ(HashTypeFromAlias(info->ShortName), t) << info->ShortName;
        for (const char* alias : info->Aliases) {
            // Slots in Aliases may be null, and a null must not reach the lookup.
            if (alias) {
                EXPECT_EQ(HashTypeFromAlias(alias), t) << alias;
            }
        }
        // insert reports false in second when the short name is already there, so a duplicate
        // fails at the later of the two types.
        EXPECT_TRUE(shortNames.insert(info->ShortName).second) << info->ShortName;
        ASSERT_NE(info->Extensions[0], nullptr) << info->Name;
        EXPECT_EQ(HashTypeExtension(t), info->Extensions[0]);
        EXPECT_GT(info->DigestBytes, 0);
        // The lane plan in TSumoraList works from these costs, so a type at zero would count as
        // free.
        EXPECT_GT(info->NsPerByte, 0);
    }
}

struct TextCase {
    const char* Text;
    THashTypes Types;
};

class HashTypesFromTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(HashTypesFromTextTest, Parses) {
    EXPECT_EQ(HashTypesFromText(GetParam().Text), GetParam().Types) << GetParam().Text;
}

// Empty pieces vanish, so ",,," gives 0, the empty set. An unknown piece sets htNone's bit beside
// the types that were found: in "CRC32, MD5" the second piece is " MD5" with its space, which is
// no exact name. Two unknown pieces still set that one bit.
INSTANTIATE_TEST_SUITE_P(
    Table, HashTypesFromTextTest,
    testing::Values(TextCase{"", 0}, TextCase{",,,", 0},
                    TextCase{"CRC32,,MD5,", set({htCRC32, htMD5})},
                    TextCase{"CRC32, MD5", set({htNone, htCRC32})}, TextCase{"md5", set({htNone})},
                    TextCase{"ED2K,MD5,CRC32", set({htCRC32, htMD5, htED2K})},
                    TextCase{"CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K",
                             ClassicHashTypes()},
                    TextCase{"BLAKE3,SHA3-256,CRC64", set({htSHA3_256, htBLAKE3, htCRC64})},
                    TextCase{"sha3-256,b3", set({htNone})}));

TEST(HashTypes, ToTextIsAscendingAndSkipsNone) {
    EXPECT_EQ(HashTypesToText(ClassicHashTypes()),
              "CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K");
    EXPECT_EQ(HashTypesToText(AllHashTypes()),
              "CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K,SHA224,SHA384,"
              "SHA3-224,SHA3-256,SHA3-384,SHA3-512,BLAKE2b,BLAKE2s,BLAKE3,XXH3,XXH128,CRC32C,"
              "CRC64,XXH64,XXH32");
    EXPECT_EQ(HashTypesFromText(HashTypesToText(AllHashTypes())), AllHashTypes());
    // A mask keeps no order, so ED2K, MD5, CRC32 come out by ascending type number.
    EXPECT_EQ(HashTypesToText(set({htED2K, htMD5, htCRC32})), "CRC32,MD5,ED2K");
    EXPECT_EQ(HashTypesToText(set({htNone, htCRC32})), "CRC32");
    EXPECT_EQ(HashTypesToText(0), "");
    // Bits 1 to 10 are the classic types and bits 1 to 25 the full range; bit 0, htNone, is in
    // neither. Renumbering a type or adding one changes these values.
    EXPECT_EQ(ClassicHashTypes(), 0x7FEu);
    EXPECT_EQ(AllHashTypes(), 0x3FFFFFEu);
}

TEST(HashTypes, ExtensionsOfListsNameTheirType) {
    const std::pair<THashType, const char*> cases[] = {
        {htMD5, "md5"},       {htCRC32, "sfv"},   {htSHA224, "sha224"}, {htSHA3_256, "sha3-256"},
        {htBLAKE2b, "b2"},    {htBLAKE3, "b3"},   {htXXH3, "xxh3"},     {htXXH128, "xxh128"},
        {htCRC32C, "crc32c"}, {htCRC64, "crc64"}, {htXXH64, "xxh64"},   {htXXH32, "xxh32"},
        {htNone, ""},         {htLast + 1, ""}};
    // A type without a list extension, htNone or a number past htLast, gives empty text.
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(HashTypeExtension(type), extension) << type;
}

TEST(HashTypes, CountIgnoresNone) {
    EXPECT_EQ(HashTypesCount(set({htNone, htCRC32})), 1);
    EXPECT_EQ(HashTypesCount(ClassicHashTypes()), 10);
    EXPECT_EQ(HashTypesCount(AllHashTypes()), 25);
    EXPECT_EQ(HashTypesCount(0), 0);
}

TEST(HashTypes, SplitTextDropsEmptyPiecesAndKeepsSpaces) {
    // The entry already in the list shows that SplitText appends and leaves clearing to the
    // caller.
    std::vector<std::string> list{"kept"};
    SplitText(",CRC32,,MD5, x ,", ",", list);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "CRC32", "MD5", " x "}));
    std::vector<std::string> two;
    // The second argument is a set of separator characters, not one separator string: ";" and ","
    // both split here.
    SplitText("a;b,c", ",;", two);
    EXPECT_EQ(two, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(HashTypes, DigestTextHelpers) {
    // 0x00 and 0x0f show that a byte below 0x10 keeps its leading zero, so the text is two digits
    // per byte.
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
    // "[" is 0x5B and "{" is 0x7B, which differ by 0x20 just as "A" and "a" do; folding by that
    // bit alone would call them equal.
    EXPECT_FALSE(SameHash("[", "{")); // folding is a-z only, not a bit flip
}

} // namespace
