/*
 * Checks the registry of English texts that SUMORA_RESOURCESTRING fills before main, and
 * FormatText, which puts arguments into a text. The string object is global, so
 * ValueChangesAndResets restores the English value before it ends.
 */
#include "i18n/ResourceStrings.h"

#include <gtest/gtest.h>

SUMORA_RESOURCESTRING(sGreeting, "utest.sgreeting", "Hello %s, %d left");

namespace {

TEST(ResourceStrings, RegisteredBeforeMainAndFoundByKeyInAnyCase) {
    TResourceString* s = FindResourceString("UTEST.SGreeting");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, &sGreeting);
    EXPECT_EQ(s->English, "Hello %s, %d left");
    EXPECT_EQ(FindResourceString("utest.nothing"), nullptr);
}

TEST(ResourceStrings, ValueChangesAndResets) {
    sGreeting.Value = "Hallo %s, noch %d";
    EXPECT_EQ(FormatText(sGreeting.Text(), {"Anna", "3"}), "Hallo Anna, noch 3");
    ResetResourceStrings();
    EXPECT_EQ(sGreeting.Text(), "Hello %s, %d left");
}

// The returned reference is the existing object: registering a key twice neither creates a second
// string nor changes the English text.
TEST(ResourceStrings, RegisteringAgainKeepsTheFirst) {
    TResourceString& again = RegisterResourceString("utest.sgreeting", "Other");
    EXPECT_EQ(&again, &sGreeting);
    EXPECT_EQ(again.English, "Hello %s, %d left");
}

TEST(ResourceStrings, FormatTextTable) {
    struct Case {
        const char* Format;
        std::initializer_list<std::string_view> Args;
        const char* Result;
    };
    // Arguments fill the placeholders in order, %% yields one percent sign, and surplus arguments
    // are ignored.
    const Case cases[] = {
        {"Not supported hash type: %s", {"11"}, "Not supported hash type: 11"},
        {"100%% of %s", {"x"}, "100% of x"},
        {"%s and %s", {"one"}, "one and %s"}, // a damaged translation keeps its placeholder
        {"no placeholder", {"unused"}, "no placeholder"},
        {"trailing %", {}, "trailing %"},
        {"%x stays", {"a"}, "%x stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(c.Format, c.Args), c.Result) << c.Format;
}

} // namespace
