/*
 * Checks that a four-part version turns into the expected text, and that the version and release
 * date reported at run time match the macros of SumoraBuild.h. The formatting cases use fixed
 * numbers, so they hold whatever version is being built.
 */
#include "config/VersionInfo.h"

#include "SumoraBuild.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    TFileVersion Version;
    const char* Text;
};

class VersionTextTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionTextTest, Formats) {
    EXPECT_EQ(FormatVersionText(GetParam().Version), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionTextTest,
    testing::Values(VersionCase{{3, 2, 0, 0}, "3.2"}, VersionCase{{3, 2, 1, 0}, "3.2.1"},
                    VersionCase{{3, 2, 0, 7}, "3.2.0.7 Beta"},
                    VersionCase{{1, 0, 0, 5}, "1.0.0.5 Beta"}, VersionCase{{1, 0, 4, 0}, "1.0.4"},
                    VersionCase{{0, 0, 0, 0}, "0.0"},
                    VersionCase{{10, 20, 30, 40}, "10.20.30.40 Beta"},
                    VersionCase{{65535, 65535, 65535, 65535}, "65535.65535.65535.65535 Beta"}));

TEST(VersionInfo, NumbersComeFromTheBuild) {
    const TFileVersion v = ReadFileVersion();
    EXPECT_EQ(v.Major, SUMORA_VERSION_MAJOR);
    EXPECT_EQ(v.Minor, SUMORA_VERSION_MINOR);
    EXPECT_EQ(v.Release, SUMORA_VERSION_RELEASE);
    // The + 0 leaves a valid expression, zero, even if the macro is defined as empty.
    EXPECT_EQ(v.Build, SUMORA_VERSION_BUILD + 0);
    EXPECT_EQ(TVersionInfo().FixedFileInfo(), v);
    EXPECT_EQ(VersionText(), FormatVersionText(v));
    EXPECT_EQ(&VersionText(), &VersionText()); // read once, kept
}

TEST(VersionInfo, ReleaseDateIsTheBuildConstant) {
    EXPECT_EQ(ReleaseDateText(), SUMORA_RELEASE_DATE);
    const TReleaseDate d = ReleaseDate();
    EXPECT_GE(d.Month, 1);
    EXPECT_LE(d.Month, 12);
    EXPECT_EQ(FormatReleaseDate(TReleaseDate{2015, 6, 17}), "2015-06-17");
    EXPECT_EQ(FormatReleaseDate(TReleaseDate{987, 1, 2}), "0987-01-02");
}

} // namespace
