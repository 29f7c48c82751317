#include "export/VerificationFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(VerificationFormat, NamesAndNumbersAreFixed) {
    EXPECT_EQ(int(vfNone), 0);
    EXPECT_EQ(int(vfSFV), 1);
    EXPECT_EQ(int(vfSUM), 2);
    EXPECT_EQ(VerifyFormatName(vfNone), "");
    EXPECT_EQ(VerifyFormatName(vfSFV), "SFV");
    EXPECT_EQ(VerifyFormatName(vfSUM), "SUM");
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

INSTANTIATE_TEST_SUITE_P(Table, VerifyFormatFromNameTest,
                         testing::Values(NameCase{"", vfNone}, NameCase{"SFV", vfSFV},
                                         NameCase{"SUM", vfSUM}, NameCase{"sfv", vfNone},
                                         NameCase{"Sum", vfNone}, NameCase{" SFV", vfNone},
                                         NameCase{"SFV ", vfNone}, NameCase{"MD5SUM", vfNone}));

} // namespace
