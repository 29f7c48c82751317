/*
 * Exercises how a PO catalogue reaches the program's texts. UseCatalogue loads a file, sets the
 * registered resource strings and installs a TTranslator, which translates window texts by the
 * keys that FormTextKey builds; TranslateToolkitUnit then overrides one unit's strings from a
 * second catalogue. Resource strings and translator are global, so the Translation fixture clears
 * them around each test. The other tests cover key building, the mapping from Qt properties to key
 * names, and the choice of language codes from arguments, environment and locale files.
 */
#include "i18n/TranslationKit.h"

#include "../support/TempFolder.h"
#include "texts/ResourceStrings.h"

#include <gtest/gtest.h>

// The part of a key before the dot is the unit name. Two units hold the English text Cancel, which
// lets a test tell a change to one unit from a change to all.
SUMORA_RESOURCESTRING(sByKey, "utestkit.sfinished", "Finished");
SUMORA_RESOURCESTRING(sByText, "utestkit.scancel", "Cancel");
SUMORA_RESOURCESTRING(sNoMatch, "utestkit.snomatch", "Nothing matches this");
SUMORA_RESOURCESTRING(sEmptyMsgStr, "utestkit.suntranslated", "Untranslated");
SUMORA_RESOURCESTRING(sToolkitCancel, "lclstrconsts.rsmbcancel", "Cancel");
SUMORA_RESOURCESTRING(sToolkitYes, "lclstrconsts.rsmbyes", "&Yes");

namespace {

// Written by hand: the reference of the first entry is the resource string's key; the
// second entry's reference names nothing the program has, so only its msgid can match.
const char* const kProgramCatalogue = R"po(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: utestkit.sfinished
msgid "Done"
msgstr "Fertig"

#: somewhere.else
msgid "Cancel"
msgstr "Abbrechen"

#: utestkit.suntranslated
msgid "Untranslated"
msgstr ""

#: tformmain.actionaddfiles.caption
msgid "Add files..."
msgstr "Dateien hinzufügen..."

#: TFORMMAIN:ACTIONSAVELOG:HINT
msgid "Save the log"
msgstr "Das Protokoll speichern"

msgid "&Yes"
msgstr "&Ja (Programm)"
)po";

// It translates &Yes differently from the program's catalogue and has no Cancel, so a test can see
// both an override and a return to English.
const char* const kToolkitCatalogue = R"(#: lclstrconsts.rsmbyes
msgid "&Yes"
msgstr "&Ja"

msgid "&Open"
msgstr "Ö&ffnen"
)";

// Clearing before a test lets it expect no installed translator at its start; clearing afterwards
// keeps translated texts away from tests outside the fixture.
class Translation : public testing::Test {
protected:
    void SetUp() override {
        ResetResourceStrings();
        ReleaseTranslator();
    }
    void TearDown() override {
        ResetResourceStrings();
        ReleaseTranslator();
    }
    TempFolder Dir;
};

TEST_F(Translation, UseCatalogueTranslatesByKeyThenByEnglishText) {
    UseCatalogue(Dir.Write("sumora.de.po", kProgramCatalogue));
    EXPECT_EQ(sByKey.Text(), "Fertig");     // by key, although the msgid differs
    EXPECT_EQ(sByText.Text(), "Abbrechen"); // by English text
    EXPECT_EQ(sNoMatch.Text(), "Nothing matches this");
    EXPECT_EQ(sEmptyMsgStr.Text(), "Untranslated"); // an empty msgstr never translates
    EXPECT_EQ(sByKey.English, "Finished");
}

TEST_F(Translation, UseCatalogueInstallsATranslatorForWindowTexts) {
    EXPECT_EQ(InstalledTranslator(), nullptr);
    UseCatalogue(Dir.Write("sumora.de.po", kProgramCatalogue));
    const TTranslator* t = InstalledTranslator();
    ASSERT_NE(t, nullptr);

    std::string caption = "Add files...";
    t->TranslateTextProperty(FormTextKey("TFormMain", "ActionAddFiles", "Caption"), caption);
    EXPECT_EQ(caption, "Dateien hinzufügen...");

    std::string hint = "Save the log file"; // the text changed since; the key still matches
    t->TranslateTextProperty(FormTextKey("TFormMain", "ActionSaveLog", "Hint"), hint);
    EXPECT_EQ(hint, "Das Protokoll speichern");

    std::string other = "Cancel"; // no key entry: found by its text
    t->TranslateTextProperty("TFORMMAIN.BB_CANCEL.CAPTION", other);
    EXPECT_EQ(other, "Abbrechen");

    std::string untouched = "Unknown text";
    t->TranslateTextProperty("TFORMMAIN.X.CAPTION", untouched);
    EXPECT_EQ(untouched, "Unknown text");

    // No key: a property that is not a translatable text is never changed, even when the
    // catalogue holds its content as a msgid.
    std::string fileName = "Cancel";
    t->TranslateTextProperty("", fileName);
    EXPECT_EQ(fileName, "Cancel");
}

// A second catalogue starts from English again, not from the first one's results: the French file
// has no entry for Finished, so Fertig must not linger.
TEST_F(Translation, ANewCatalogueReplacesTheOld) {
    UseCatalogue(Dir.Write("sumora.de.po", kProgramCatalogue));
    UseCatalogue(Dir.Write("sumora.fr.po", "msgid \"Cancel\"\nmsgstr \"Annuler\"\n"));
    EXPECT_EQ(sByText.Text(), "Annuler");
    EXPECT_EQ(sByKey.Text(), "Finished"); // not in the new catalogue: English again
    std::string caption = "Add files...";
    InstalledTranslator()->TranslateTextProperty("TFORMMAIN.ACTIONADDFILES.CAPTION", caption);
    EXPECT_EQ(caption, "Add files...");
}

TEST_F(Translation, AMissingOrBrokenCatalogueChangesNothing) {
    UseCatalogue(Dir.File("missing.po"));
    EXPECT_EQ(sByText.Text(), "Cancel");
    // The explicit length carries the leading NUL byte into the string; built from the literal
    // alone it would come out empty.
    UseCatalogue(Dir.Write("broken.po", std::string("\x00\xFF\"msgid\n\"", 9)));
    EXPECT_EQ(sByText.Text(), "Cancel");
    // A translator is installed although its catalogue is empty, so a non-null translator does not
    // mean that translations exist.
    ASSERT_NE(InstalledTranslator(), nullptr);
    EXPECT_TRUE(InstalledTranslator()->Catalogue().Entries().empty());
}

// The order of the two calls matters: the toolkit catalogue is applied after the program's and
// decides alone for its unit. &Yes changes from &Ja (Programm) to &Ja, and Cancel, absent there,
// drops from Abbrechen to English instead of keeping the program's translation.
TEST_F(Translation, ToolkitCatalogueHasTheLastWordOnToolkitTexts) {
    UseCatalogue(Dir.Write("sumora.de.po", kProgramCatalogue));
    EXPECT_EQ(sToolkitCancel.Text(), "Abbrechen"); // the program's catalogue, by text
    EXPECT_EQ(sToolkitYes.Text(), "&Ja (Programm)");

    TranslateToolkitUnit("LCLStrConsts", Dir.Write("lclstrconsts.de.po", kToolkitCatalogue));
    EXPECT_EQ(sToolkitYes.Text(), "&Ja");
    EXPECT_EQ(sToolkitCancel.Text(), "Cancel"); // the toolkit catalogue lacks it: English
    EXPECT_EQ(sByText.Text(), "Abbrechen");     // other units are not touched

    // Qt's own texts are answered from the toolkit catalogue by their source text.
    EXPECT_EQ(ToolkitText("&Open"), "Ö&ffnen");
    // Empty means no translation, so the caller has to keep its own text; unlike
    // TPoFile::Translate, ToolkitText does not echo the source.
    EXPECT_EQ(ToolkitText("&Cancel"), "");
    ASSERT_NE(ToolkitCatalogue(), nullptr);
    ReleaseTranslator();
    EXPECT_EQ(ToolkitText("&Open"), "");
    EXPECT_EQ(InstalledTranslator(), nullptr);
}

TEST_F(Translation, TranslateResourceStringsOfOneUnit) {
    TPoFile po;
    po.LoadFromText("msgid \"Cancel\"\nmsgstr \"Abbrechen\"\n");
    TranslateResourceStrings(po, "utestkit");
    EXPECT_EQ(sByText.Text(), "Abbrechen");
    EXPECT_EQ(sToolkitCancel.Text(), "Cancel");
    TranslateResourceStrings(po, "UTESTKI"); // a prefix of a unit name is no unit
    EXPECT_EQ(sToolkitCancel.Text(), "Cancel");
}

struct KeyCase {
    const char* FormClass;
    const char* Component;
    const char* Property;
    const char* Collection;
    // -1 together with an empty Collection stands for a plain property; from 0 on it selects an
    // item and appears in the key in brackets.
    int Index;
    const char* Key;
};

class FormTextKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(FormTextKeyTest, Builds) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(FormTextKey(c.FormClass, c.Component, c.Property, c.Collection, c.Index), c.Key);
}

// Parts are joined by dots and put in capitals, and an empty component leaves no double dot:
// TFormMain with Caption gives TFORMMAIN.CAPTION. A collection goes between component and
// property, so Columns with index 12 gives LISTVIEW.COLUMNS[12].CAPTION after the form's name.
INSTANTIATE_TEST_SUITE_P(Table, FormTextKeyTest,
                         testing::Values(KeyCase{"TFormMain", "ActionAddFiles", "Caption", "", -1,
                                                 "TFORMMAIN.ACTIONADDFILES.CAPTION"},
                                         KeyCase{"TFormMain", "", "Caption", "", -1,
                                                 "TFORMMAIN.CAPTION"},
                                         KeyCase{"TFormLogViewer", "ListView", "Caption", "Columns",
                                                 0, "TFORMLOGVIEWER.LISTVIEW.COLUMNS[0].CAPTION"},
                                         KeyCase{"TFormLogViewer", "ListView", "CAPTION", "COLUMNS",
                                                 12, "TFORMLOGVIEWER.LISTVIEW.COLUMNS[12].CAPTION"},
                                         KeyCase{"TFormSettings", "CB_UpperCaseHash", "Hint", "",
                                                 -1, "TFORMSETTINGS.CB_UPPERCASEHASH.HINT"}));

struct MapCase {
    // The class and its bases, most derived first. A property can so be found through a base
    // class, as windowTitle is for TFormMain.
    std::vector<std::string_view> Classes;
    const char* QtProperty;
    const char* KeyProperty;
};

class QtPropertyMapTest : public testing::TestWithParam<MapCase> {};

TEST_P(QtPropertyMapTest, Maps) {
    EXPECT_EQ(KeyPropertyName(GetParam().Classes, GetParam().QtProperty), GetParam().KeyProperty)
        << GetParam().Classes.front() << "." << GetParam().QtProperty;
}

// The same Qt property can map differently by class: text is CAPTION on a QPushButton, TEXT on a
// QLineEdit and nothing on a bare QWidget. An empty result marks a property that gets no key, such
// as objectName or a combo box's currentText.
INSTANTIATE_TEST_SUITE_P(
    Table, QtPropertyMapTest,
    testing::Values(
        MapCase{{"TFormMain", "QMainWindow", "QWidget", "QObject"}, "windowTitle", "CAPTION"},
        MapCase{{"QAction", "QObject"}, "text", "CAPTION"},
        MapCase{{"QAction", "QObject"}, "statusTip", "HINT"},
        MapCase{{"QAction", "QObject"}, "toolTip", "HINT"},
        MapCase{{"QAction", "QObject"}, "iconText", ""},
        MapCase{{"QPushButton", "QAbstractButton", "QWidget", "QObject"}, "text", "CAPTION"},
        MapCase{{"QCheckBox", "QAbstractButton", "QWidget", "QObject"}, "text", "CAPTION"},
        MapCase{{"QCheckBox", "QAbstractButton", "QWidget", "QObject"}, "toolTip", "HINT"},
        MapCase{{"QLabel", "QFrame", "QWidget", "QObject"}, "text", "CAPTION"},
        MapCase{{"QGroupBox", "QWidget", "QObject"}, "title", "CAPTION"},
        MapCase{{"QMenu", "QWidget", "QObject"}, "title", "CAPTION"},
        MapCase{{"QLineEdit", "QWidget", "QObject"}, "text", "TEXT"},
        MapCase{{"QLineEdit", "QWidget", "QObject"}, "placeholderText", "TEXTHINT"},
        MapCase{{"QPlainTextEdit", "QAbstractScrollArea", "QFrame", "QWidget", "QObject"},
                "plainText",
                "TEXT"},
        MapCase{{"QTreeWidget", "QTreeView", "QAbstractItemView", "QWidget", "QObject"},
                "headerItem.text",
                "CAPTION"},
        MapCase{{"QLineEdit", "QWidget", "QObject"}, "objectName", ""},
        MapCase{{"QComboBox", "QWidget", "QObject"}, "currentText", ""},
        MapCase{{"QWidget", "QObject"}, "text", ""}, MapCase{{"QObject"}, "windowTitle", ""}));

TEST(QtPropertyMap, ColumnHeadersAreCollectionItems) {
    const std::string_view tree[] = {"QTreeWidget", "QTreeView", "QWidget", "QObject"};
    const TTextPropertyMap* row = FindTextProperty(tree, "headerItem.text");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->Collection);
    EXPECT_EQ(FormTextKey("TFormLogViewer", "ListView", row->KeyProperty, row->CollectionName, 0),
              "TFORMLOGVIEWER.LISTVIEW.COLUMNS[0].CAPTION");
    // Keeps the two fields in step: a row is marked as a collection exactly when it has a
    // collection name, so checking Collection is enough before using the name.
    for (const TTextPropertyMap& r : TranslatableQtProperties())
        EXPECT_EQ(r.Collection, r.CollectionName != nullptr) << r.QtClass << "." << r.QtProperty;
}

struct DetectCase {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* SystemLocale; // the locale of messages (LC_ALL, LC_MESSAGES or LANG)
    bool Found;
    // A code given with --lang lands here unchanged. From a locale it is language and country, and
    // it stays empty when the locale names no country, as with ru.
    const char* Primary;
    // The language alone, filled from the locale and not from --lang: pt_BR as an argument leaves
    // it empty, ru_RU.UTF-8 as a locale gives ru.
    const char* Fallback;
};

class DetectLanguageTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectLanguageTest, Detects) {
    const DetectCase& c = GetParam();
    TLanguageCodes codes = DetectLanguageCodes(TLanguageSources{c.Arguments, c.SystemLocale});
    EXPECT_EQ(codes.Found, c.Found);
    EXPECT_EQ(codes.Primary, c.Primary);
    EXPECT_EQ(codes.Fallback, c.Fallback);
}

// An argument beats the locale, and the last complete pair beats earlier ones. A --lang at the
// very end has no code: after an earlier pair de remains, and alone it falls through to the
// locale, as an empty code does. --lang and --LANG are accepted, but --Lang is not an option.
INSTANTIATE_TEST_SUITE_P(
    Table, DetectLanguageTest,
    testing::Values(
        DetectCase{"LangPair", {"--lang", "de"}, "fr_FR.UTF-8", true, "de", ""},
        DetectCase{"UpperPair", {"--LANG", "de"}, "", true, "de", ""},
        DetectCase{"LastPairWins", {"--LANG", "de", "--lang", "fr"}, "", true, "fr", ""},
        DetectCase{"MixedCaseIsNoOption", {"--Lang", "de"}, "", false, "", ""},
        DetectCase{"MixedCaseThenLocale", {"--Lang", "de"}, "ru_RU.UTF-8", true, "ru_RU", "ru"},
        DetectCase{"AmongPaths", {"/tmp/a", "--lang", "pt_BR", "/tmp/b"}, "", true, "pt_BR", ""},
        DetectCase{"FinalLangIgnored", {"--lang", "de", "--lang"}, "", true, "de", ""},
        DetectCase{"LoneLang", {"--lang"}, "ru", true, "", "ru"},
        DetectCase{"EmptyCodeFallsThrough", {"--lang", ""}, "ru", true, "", "ru"},
        // The usual LANG=de_DE.UTF-8 tries de_DE, then de.
        DetectCase{"CodesetDropped", {}, "de_DE.UTF-8", true, "de_DE", "de"},
        DetectCase{"ModifierDropped", {}, "de_DE@euro", true, "de_DE", "de"},
        DetectCase{"CodesetAndModifierDropped", {}, "sr_RS.UTF-8@latin", true, "sr_RS", "sr"},
        DetectCase{"LanguageAlone", {}, "de", true, "", "de"},
        DetectCase{"CLocale", {}, "C.UTF-8", false, "", ""},
        DetectCase{"Posix", {}, "POSIX", false, "", ""},
        DetectCase{"Nothing", {}, "", false, "", ""}),
    [](const testing::TestParamInfo<DetectCase>& info) { return info.param.Name; });

TEST(LanguageCodes, FromLocaleNames) {
    struct Case {
        const char* Locale;
        const char* Primary;
        const char* Fallback;
    };
    // DE_de.utf8 loses its codeset and has its case mended to de_DE. A part with a digit is
    // refused: de_1 keeps just the language, and 1x_YY gives nothing. C and POSIX name no
    // language.
    for (Case c :
         {Case{"pt_BR.UTF-8", "pt_BR", "pt"}, Case{"de_DE", "de_DE", "de"},
          Case{"sr_RS@latin", "sr_RS", "sr"}, Case{"DE_de.utf8", "de_DE", "de"},
          Case{"ast_ES.UTF-8", "ast_ES", "ast"}, Case{"de", "", "de"}, Case{"de.UTF-8", "", "de"},
          Case{"C", "", ""}, Case{"POSIX", "", ""}, Case{"C.UTF-8", "", ""}, Case{"", "", ""},
          Case{"1x_YY", "", ""}, Case{"de_1", "", "de"}}) {
        // Both start filled, so a call that left one of them untouched would fail the check even
        // where an empty result is expected.
        std::string primary = "junk", fallback = "junk";
        LanguageCodesFromLocale(c.Locale, primary, fallback);
        EXPECT_EQ(primary, c.Primary) << c.Locale;
        EXPECT_EQ(fallback, c.Fallback) << c.Locale;
    }
}

TEST(LanguageCodes, SystemLocaleNameOrder) {
    TempFolder dir;
    const std::string conf = dir.Write("locale.conf", "# machine default\nLANG=\"fr_CA.UTF-8\"\n");
    const std::string debian = dir.Write("default-locale", "LANG=it_IT.UTF-8\n");
    const std::string files[] = {dir.File("missing"), conf, debian};

    // Builds a lookup in the manner of getenv. The inner lambda copies the three pointers, since
    // it outlives the parameters of the outer one.
    auto env = [](const char* all, const char* messages, const char* lang) {
        return [=](const char* name) -> const char* {
            if (std::string_view(name) == "LC_ALL")
                return all;
            if (std::string_view(name) == "LC_MESSAGES")
                return messages;
            if (std::string_view(name) == "LANG")
                return lang;
            return nullptr;
        };
    };
    struct Case {
        const char* All;
        const char* Messages;
        const char* Lang;
        std::span<const std::string> Files;
        const char* Expected;
    };
    // LC_ALL comes before LC_MESSAGES, then LANG, then the files in order, and an empty variable
    // counts as unset. The missing file is skipped and locale.conf wins over the next one, its
    // quotes removed. subspan(2) leaves the last file alone, and subspan(0, 1) just the missing
    // one, which yields an empty name. The failure message prints a dash for a null pointer, as
    // streaming one is undefined.
    for (const Case& c : {
             Case{"de_AT.UTF-8", "es_ES", "ru_RU.UTF-8", files, "de_AT.UTF-8"},
             Case{"", "es_ES", "ru_RU.UTF-8", files, "es_ES"},
             Case{nullptr, "es_ES", "ru_RU.UTF-8", files, "es_ES"},
             Case{"", "", "ru_RU.UTF-8", files, "ru_RU.UTF-8"},
             // LC_ALL decides even when LANG names a language.
             Case{"C.UTF-8", nullptr, "de_DE.UTF-8", files, "C.UTF-8"},
             Case{nullptr, nullptr, "", files, "fr_CA.UTF-8"},
             Case{nullptr, nullptr, nullptr, files, "fr_CA.UTF-8"},
             Case{nullptr, nullptr, nullptr, std::span(files).subspan(2), "it_IT.UTF-8"},
             Case{nullptr, nullptr, nullptr, std::span(files).subspan(0, 1), ""},
         })
        EXPECT_EQ(SystemLocaleName(env(c.All, c.Messages, c.Lang), c.Files), c.Expected)
            << (c.All ? c.All : "-") << " " << (c.Messages ? c.Messages : "-") << " "
            << (c.Lang ? c.Lang : "-");
}

// GetArgvs returns the command line with the program name first, which ProgramArguments leaves
// out. The check for an empty list has to come before the erase, as erasing begin() of an empty
// vector is undefined.
TEST(LanguageCodes, ProgramArgumentsAreThisProcesssCommandLine) {
    std::vector<std::string> expected = testing::internal::GetArgvs();
    ASSERT_FALSE(expected.empty());
    expected.erase(expected.begin());
    EXPECT_EQ(ProgramArguments(), expected);
}

} // namespace
