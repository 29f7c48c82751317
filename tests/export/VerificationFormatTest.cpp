/*
 * Pins down the verification format enum: its numeric values, the name that goes with each value,
 * the lookup from a name back to a value, and the file extension picked for a format and hash
 * type. Each test calls free functions on literal values, so they share no state and can run in
 * any order.
 */
#include "export/VerificationFormat.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(VerificationFormat, NamesAndNumbersAreFixed) {
    EXPECT_EQ(int(vfNone), 0);
    EXPECT_EQ(int(vfSFV), 1);
    EXPECT_EQ(int(vfSUM), 2);
    EXPECT_EQ(VerifyFormatName(vfNone), "");
    EXPECT_EQ(VerifyFormatName(vfSFV), "SFV");
    EXPECT_EQ(VerifyFormatName(vfSUM), "SUM");
    // Numbers just outside the named range, above and below, must give the same empty name as
    // vfNone.
    EXPECT_EQ(VerifyFormatName(TVerificationFormat(3)), "");
    EXPECT_EQ(VerifyFormatName(TVerificationFormat(-1)), "");
}

struct NameCase {
    const char* Name;
    TVerificationFormat Format;
};

class VerifyFormatFromNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(VerifyFormatFromNameTest, ComparesExactly) {
    EXPECT_EQ(VerifyFormatFromName(GetParam().Name), GetParam().Format) << GetParam().Name;
}

// Near misses count as no format: case and surrounding spaces matter, so "sfv" and "SFV " both
// give vfNone.
INSTANTIATE_TEST_SUITE_P(Table, VerifyFormatFromNameTest,
                         testing::Values(NameCase{"", vfNone}, NameCase{"SFV", vfSFV},
                                         NameCase{"SUM", vfSUM}, NameCase{"sfv", vfNone},
                                         NameCase{"Sum", vfNone}, NameCase{" SFV", vfNone},
                                         NameCase{"SFV ", vfNone}, NameCase{"MD5SUM", vfNone}));

// The default name of a saved list names its format and type.
TEST(VerificationFormat, ExtensionsNameTheFormatAndType) {
    // SFV ignores the hash type, so even htBLAKE3 gives "sfv". A sum file takes its extension from
    // the type and falls back to "sum" for htNone.
    const std::tuple<TVerificationFormat, THashType, const char*> cases[] = {
        {vfSFV, htCRC32, "sfv"},     {vfSFV, htNone, "sfv"},      {vfSFV, htBLAKE3, "sfv"},
        {vfSUM, htMD5, "md5"},       {vfSUM, htSHA256, "sha256"}, {vfSUM, htSHA3_256, "sha3-256"},
        {vfSUM, htBLAKE2b, "b2"},    {vfSUM, htBLAKE3, "b3"},     {vfSUM, htXXH3, "xxh3"},
        {vfSUM, htXXH128, "xxh128"}, {vfSUM, htCRC32C, "crc32c"}, {vfSUM, htCRC64, "crc64"},
        {vfSUM, htSHA384, "sha384"}, {vfSUM, htNone, "sum"}};
    for (const auto& [format, type, extension] : cases)
        EXPECT_EQ(VerificationFileExtension(format, type), extension)
            << VerifyFormatName(format) << " " << HashTypeName(type);
}

} // namespace
