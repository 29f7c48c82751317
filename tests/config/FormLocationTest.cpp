/*
 * Checks how a window's stored position is parsed from text, written back, and fitted into a
 * desktop rectangle. The text table feeds one string at a time to FromText, then compares the
 * flag, the bounds and the ToText result. Two further tests cover how the flag and captured bounds
 * combine, and a second table treats FitToDesktop as a plain function of two rectangles. Every
 * test builds its own objects, so none depends on another having run.
 */
#include "config/FormLocation.h"

#include <gtest/gtest.h>

namespace {

TEST(FormLocation, NewAndResetState) {
    TFormLocation loc;
    EXPECT_FALSE(loc.Remember);
    EXPECT_FALSE(loc.HasBounds);
    EXPECT_EQ(loc.Separator, ",");
    EXPECT_EQ(loc.Bounds(), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(loc.ToText(), "0");

    loc.Remember = true;
    // Bounds are captured before Reset so that the zero rectangle checked afterwards shows they
    // were dropped, not merely never set.
    loc.CaptureBounds(TRect{1, 2, 3, 4});
    loc.Reset();
    EXPECT_FALSE(loc.Remember);
    EXPECT_FALSE(loc.HasBounds);
    EXPECT_EQ(loc.Bounds(), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(loc.Separator, ",");
}

// Text is the input and the later fields are the state expected after parsing it. ToText is kept
// apart from Text because writing normalizes: "2,10,20,300,400" comes back as "0,10,20,300,400".
// Name ends up in the generated test name, so it must be unique within the table.
struct TextCase {
    const char* Name;
    const char* Text;
    bool Remember;
    bool HasBounds;
    TRect Bounds;
    const char* ToText;
};

class FormLocationTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(FormLocationTextTest, ParsesAndWritesBack) {
    const TextCase& c = GetParam();
    TFormLocation loc;
    // Start from a state with bounds: FromText must replace all of it.
    loc.Remember = true;
    loc.CaptureBounds(TRect{7, 7, 7, 7});
    loc.FromText(c.Text);
    EXPECT_EQ(loc.Remember, c.Remember);
    EXPECT_EQ(loc.HasBounds, c.HasBounds);
    EXPECT_EQ(loc.Bounds(), c.Bounds);
    EXPECT_EQ(loc.ToText(), c.ToText);
}

constexpr TRect kNone{0, 0, 0, 0};

// Flag and bounds are judged separately. Only a first field of exactly "1" sets the flag, so "1 "
// clears it while valid numbers after it still count. Bounds need exactly four decimal integers
// that fit 32 bits; one bad piece drops all four but leaves the flag. 2147483648 is one past the
// largest value, so that row writes back just "1".
INSTANTIATE_TEST_SUITE_P(
    Table, FormLocationTextTest,
    testing::Values(
        TextCase{"Empty", "", false, false, kNone, "0"},
        TextCase{"Zero", "0", false, false, kNone, "0"},
        TextCase{"OneAlone", "1", true, false, kNone, "1"},
        TextCase{"Two", "2", false, false, kNone, "0"},
        TextCase{"Yes", "yes", false, false, kNone, "0"},
        TextCase{"Full", "1,120,80,449,600", true, true, {120, 80, 449, 600}, "1,120,80,449,600"},
        TextCase{"FlagOffWithBounds", "0,1,2,3,4", false, true, {1, 2, 3, 4}, "0,1,2,3,4"},
        TextCase{
            "TwoWithBounds", "2,10,20,300,400", false, true, {10, 20, 300, 400}, "0,10,20,300,400"},
        TextCase{"ThreeNumbers", "1,10,20,300", true, false, kNone, "1"},
        TextCase{"NotANumber", "1,10,20,300,x", true, false, kNone, "1"},
        TextCase{"FiveNumbers", "1,10,20,300,400,5", true, false, kNone, "1"},
        TextCase{"TrailingSeparator", "1,10,20,300,400,", true, false, kNone, "1"},
        TextCase{"EmptyPiece", "1,,20,300,400", true, false, kNone, "1"},
        TextCase{"Negative",
                 "1,-1920,-8,800,600",
                 true,
                 true,
                 {-1920, -8, 800, 600},
                 "1,-1920,-8,800,600"},
        TextCase{"PlusSign", "1,+5,6,7,8", true, true, {5, 6, 7, 8}, "1,5,6,7,8"},
        TextCase{"TwoSigns", "1,+-5,6,7,8", true, false, kNone, "1"},
        TextCase{"LoneMinus", "1,-,6,7,8", true, false, kNone, "1"},
        TextCase{"LeadingSpace", "1, 5,6,7,8", true, false, kNone, "1"},
        TextCase{"TrailingSpace", "1,5,6,7,8 ", true, false, kNone, "1"},
        TextCase{"Hex", "1,0x10,6,7,8", true, false, kNone, "1"},
        TextCase{"Decimal", "1,5.0,6,7,8", true, false, kNone, "1"},
        TextCase{"Int32Min",
                 "1,-2147483648,0,1,1",
                 true,
                 true,
                 {INT32_MIN, 0, 1, 1},
                 "1,-2147483648,0,1,1"},
        TextCase{"Int32Overflow", "1,2147483648,0,1,1", true, false, kNone, "1"},
        TextCase{"FirstFieldNotExactlyOne", "1 ,5,6,7,8", false, true, {5, 6, 7, 8}, "0,5,6,7,8"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.Name; });

TEST(FormLocation, BoundsAreAppliedOnlyWhenRememberedAndCaptured) {
    struct Case {
        bool Remember, Captured, Applied;
    };
    for (Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                   Case{true, true, true}}) {
        TFormLocation loc;
        loc.Remember = c.Remember;
        if (c.Captured)
            loc.CaptureBounds(TRect{10, 20, 300, 400});
        // The -1 values differ from the captured ones, so a call that returns false but still
        // writes to r is caught.
        TRect r{-1, -1, -1, -1};
        EXPECT_EQ(loc.BoundsToApply(r), c.Applied) << c.Remember << c.Captured;
        EXPECT_EQ(r, (c.Applied ? TRect{10, 20, 300, 400} : TRect{-1, -1, -1, -1}));
    }
}

// The flag comes from text without bounds, so capturing must add the four numbers and leave the
// leading "1" alone.
TEST(FormLocation, CaptureKeepsTheFlag) {
    TFormLocation loc;
    loc.FromText("1");
    loc.CaptureBounds(TRect{-5, 6, 700, 800});
    EXPECT_TRUE(loc.Remember);
    EXPECT_EQ(loc.ToText(), "1,-5,6,700,800");
}

struct FitCase {
    const char* Name;
    TRect Window;
    TRect Desktop;
    TRect Fitted;
};

class FitToDesktopTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitToDesktopTest, Fits) {
    EXPECT_EQ(FitToDesktop(GetParam().Window, GetParam().Desktop), GetParam().Fitted);
}

// The last two fields are width and height, so kTwoScreens runs from x = -1920 to -1920 + 3840 =
// 1920.
constexpr TRect kHd{0, 0, 1920, 1080};
constexpr TRect kTwoScreens{-1920, 0, 3840, 1080}; // second monitor left of the primary

// A window that fits is unchanged; otherwise it moves just far enough, and shrinks only when
// larger than the desktop. FarRight lands at 1920 - 800 = 1120, while TooWide is cut to 1920 and
// can then only start at 0. OffsetDesktop shows the limits start at the desktop's own corner. In
// HugeLeft, left + width exceeds the 32-bit range.
INSTANTIATE_TEST_SUITE_P(
    Table, FitToDesktopTest,
    testing::Values(
        FitCase{"Inside", {100, 100, 800, 600}, kHd, {100, 100, 800, 600}},
        FitCase{"FarRight", {5000, 100, 800, 600}, kHd, {1120, 100, 800, 600}},
        FitCase{"TooWide", {5000, 100, 4000, 600}, kHd, {0, 100, 1920, 600}},
        FitCase{"TooWideAtLeft", {-50, 100, 4000, 600}, kHd, {0, 100, 1920, 600}},
        FitCase{"LeftOfDesktop", {-100, 100, 800, 600}, kHd, {0, 100, 800, 600}},
        FitCase{"AboveDesktop", {100, -30, 800, 600}, kHd, {100, 0, 800, 600}},
        FitCase{"BelowDesktop", {100, 900, 800, 600}, kHd, {100, 480, 800, 600}},
        FitCase{"TooTall", {100, 900, 800, 5000}, kHd, {100, 0, 800, 1080}},
        FitCase{"TooBig", {-10, -10, 9999, 9999}, kHd, {0, 0, 1920, 1080}},
        FitCase{
            "NegativeOnTwoScreens", {-1800, 100, 800, 600}, kTwoScreens, {-1800, 100, 800, 600}},
        FitCase{"LeftOfTwoScreens", {-2500, 100, 800, 600}, kTwoScreens, {-1920, 100, 800, 600}},
        FitCase{"OffsetDesktop", {0, 0, 800, 600}, {100, 50, 1024, 768}, {100, 50, 800, 600}},
        FitCase{"HugeLeft", {INT32_MAX, 0, 800, 600}, kHd, {1120, 0, 800, 600}}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.Name; });

} // namespace
