/*
 * Checks the registry of translatable texts, the formatter that fills their placeholders, and the
 * system error texts that draw on the same registry. A registered text keeps its English form and
 * a replaceable Value; the tests set Value as a translation would and watch what the formatter or
 * the error lookup makes of it. The registry is shared by the tests of the program, so one that
 * changes a Value has to reset the strings before it ends.
 */
#include "texts/ResourceStrings.h"
#include "texts/SystemErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>

// Stands at namespace scope so that it registers itself during static initialisation; the first
// test depends on finding it without any set-up call.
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
    // Only Value changes here. English is left alone, which is what lets the reset bring the first
    // text back.
    sGreeting.Value = "Hallo %s, noch %d";
    EXPECT_EQ(FormatText(sGreeting.Text(), {"Anna", "3"}), "Hallo Anna, noch 3");
    ResetResourceStrings();
    EXPECT_EQ(sGreeting.Text(), "Hello %s, %d left");
}

TEST(ResourceStrings, RegisteringAgainKeepsTheFirst) {
    // A key already taken yields the existing object and drops the new text, so references to
    // sGreeting stay valid and "Other" appears nowhere.
    TResourceString& again = RegisterResourceString("utest.sgreeting", "Other");
    EXPECT_EQ(&again, &sGreeting);
    EXPECT_EQ(again.English, "Hello %s, %d left");
}

TEST(ResourceStrings, FormatTextTable) {
    struct Case {
        const char* Format;
        // The list only points at its elements. Initialising the array below straight from braces
        // keeps those elements alive as long as the array; filling a Case by assignment would
        // leave the list dangling.
        std::initializer_list<std::string_view> Args;
        const char* Result;
    };
    // The 20-digit position does not fit in 64 bits, so the parser has to notice this and keep the
    // text rather than wrap round to a small, valid index.
    const Case cases[] = {
        {"Not supported hash type: %s", {"11"}, "Not supported hash type: 11"},
        {"100%% of %s", {"x"}, "100% of x"},
        {"%s and %s", {"one"}, "one and %s"}, // a damaged translation keeps its placeholder
        {"no placeholder", {"unused"}, "no placeholder"},
        {"trailing %", {}, "trailing %"},
        {"%x stays", {"a"}, "%x stays"},
        // Positional placeholders let a translation reorder the arguments.
        {"%2$s: %1$s", {"file", "reason"}, "reason: file"},
        {"%1$s, %1$s", {"twice"}, "twice, twice"},
        {"%2$d of %1$d", {"3", "4"}, "4 of 3"},
        {"%1$s then %s", {"a", "b"}, "a then a"}, // a plain one counts on by itself
        {"%3$s", {"a", "b"}, "%3$s"},             // beyond the arguments: kept
        {"%0$s", {"a"}, "%0$s"},
        {"%99999999999999999999$s", {"a"}, "%99999999999999999999$s"},
        {"%1$x %1$", {"a"}, "%1$x %1$"},
        {"%1$", {"a"}, "%1$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(c.Format, c.Args), c.Result) << c.Format;
}

TEST(ResourceStrings, FormatTextTellsWhetherEveryArgumentWasUsed) {
    struct Case {
        const char* Format;
        bool AllUsed;
    };
    // What counts is the arguments used, not the placeholders met: "%1$s %1$s" has two
    // placeholders, yet "b" goes unused and the answer is false.
    for (Case c : {Case{"%s: %s", true}, Case{"%2$s %1$s", true}, Case{"%s", false},
                   Case{"%2$s", false}, Case{"none", false}, Case{"%1$s %1$s", false}}) {
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails.
        bool allUsed = !c.AllUsed;
        FormatText(c.Format, {"a", "b"}, &allUsed);
        EXPECT_EQ(allUsed, c.AllUsed) << c.Format;
    }
}

SUMORA_RESOURCESTRING(sCannotOpen, "utest.scannotopen", "Unable to open file \"%s\": %s");

struct TranslationCase {
    const char* Name;
    const char* Translation;
    const char* Result;
};

class FormatTranslationTest : public testing::TestWithParam<TranslationCase> {
protected:
    // The translated string is global; without this reset the last case's Value would reach the
    // tests after it.
    void TearDown() override { ResetResourceStrings(); }
};

TEST_P(FormatTranslationTest, KeepsTheFileNameAndTheReason) {
    sCannotOpen.Value = GetParam().Translation;
    // Passes the string object, not its Text(), so that the formatter still has the English to
    // fall back on. "%1$s: %3$s" leaves the reason unused, and the English format is filled
    // instead.
    EXPECT_EQ(FormatText(sCannotOpen, {"/a/b", "Permission denied"}), GetParam().Result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatTranslationTest,
    testing::Values(
        TranslationCase{"InOrder", "Datei \"%s\" nicht zu \u00f6ffnen: %s",
                        "Datei \"/a/b\" nicht zu \u00f6ffnen: Permission denied"},
        TranslationCase{"Reordered", "%2$s \u2014 \u00ab%1$s\u00bb",
                        "Permission denied \u2014 \u00ab/a/b\u00bb"},
        // A translation that lost the reason (or the name) would hide it: English instead.
        TranslationCase{"ReasonDropped", "Datei \"%s\" nicht zu \u00f6ffnen",
                        "Unable to open file \"/a/b\": Permission denied"},
        TranslationCase{"NameDropped", "Fehler: %2$s",
                        "Unable to open file \"/a/b\": Permission denied"},
        TranslationCase{"WrongPosition", "%1$s: %3$s",
                        "Unable to open file \"/a/b\": Permission denied"},
        TranslationCase{"NotTranslated", "Unable to open file \"%s\": %s",
                        "Unable to open file \"/a/b\": Permission denied"}),
    [](const testing::TestParamInfo<TranslationCase>& info) { return info.param.Name; });

// A system error reads as the C library says it until a catalogue translates it; then in the
// catalogue's language, whatever the locale. Errors without a text of ours stay the system's.
TEST(SystemErrorTexts, FollowTheCatalogueElseTheSystem) {
    // strerror follows the locale, and the literal English texts below hold only in the C locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(SystemErrorText(ENOENT), std::strerror(ENOENT));
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    TResourceString* missing = FindResourceString("usystemerrors.senoent");
    ASSERT_NE(missing, nullptr);
    missing->Value = "Datei oder Verzeichnis nicht gefunden";
    EXPECT_EQ(SystemErrorText(ENOENT), "Datei oder Verzeichnis nicht gefunden");
    EXPECT_EQ(SystemErrorText(EACCES), std::strerror(EACCES));
    EXPECT_EQ(SystemErrorText(EXDEV), std::strerror(EXDEV));
    ResetResourceStrings();
    EXPECT_EQ(SystemErrorText(ENOENT), std::strerror(ENOENT));
    // Every text of ours is the C library's own in the C locale.
    for (int error : {ENOENT, EACCES, EPERM, EISDIR, ENOTDIR, EIO, ENOSPC, EROFS, ELOOP,
                      ENAMETOOLONG, EBUSY, ENXIO, EMFILE, EDQUOT, EFBIG}) {
        // Read while nothing is translated, this finds the registered string by its English text.
        // If none has exactly that wording, no Value is set and the check below fails with the
        // untranslated text.
        const std::string before = SystemErrorText(error);
        for (TResourceString* text : AllResourceStrings())
            if (text->Key.starts_with("usystemerrors.") && text->English == before)
                text->Value = "translated";
        EXPECT_EQ(SystemErrorText(error), "translated") << before;
        ResetResourceStrings();
    }
}

} // namespace
