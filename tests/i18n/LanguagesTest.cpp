/*
 * Checks how translation catalogues named after a language are found, described in a menu, chosen
 * and loaded. The first tests call the free functions on strings and small files: code from file
 * name, header text into items, items into a header, then captions and sort order. The fixture
 * tests run the whole path in a temporary folder: ApplyLanguage takes the setting and loads a
 * catalogue, Scan lists the catalogues that have a header, and BuildMenu joins both into items
 * whose tags ItemClick takes back. Loading changes resource strings and a translator shared by the
 * process, so the fixture resets them around each test.
 */
#include "i18n/Languages.h"

#include "../support/TempFolder.h"
#include "config/ProgramFolder.h"
#include "texts/ResourceStrings.h"

#include <filesystem>
#include <gtest/gtest.h>

// The second argument is the identifier that a catalogue's "#:" line refers to. Text() gives the
// English third argument until a catalogue with that identifier is loaded, so these two strings
// show which catalogue took effect: the program's own or the toolkit's.
SUMORA_RESOURCESTRING(sTestFinished, "utestlang.sfinished", "Finished");
SUMORA_RESOURCESTRING(sTestOpen, "lclstrconsts.rsopen", "Open");

namespace fs = std::filesystem;

namespace {

// Each field has to be a complete quoted PO line with its own line end. The last "\n" then leaves
// a blank line, which closes the header entry before anything appended to it. The leading comment
// line makes the reader skip something before it meets the msgid.
std::string header(const std::string& fields) {
    return "# hand-written test catalogue\nmsgid \"\"\nmsgstr \"\"\n"
           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n" +
           fields + "\n";
}

// Adds one entry that refers to sTestFinished's identifier, so a test can tell by
// sTestFinished.Text() which file was loaded. The text goes in unescaped and must hold no quote or
// backslash.
std::string catalogue(const std::string& fields, const std::string& finished) {
    return header(fields) + "#: utestlang.sfinished\nmsgid \"Finished\"\nmsgstr \"" + finished +
           "\"\n";
}

// Fills in all the header fields the tests look at. It is also written under names that must not
// be listed, so that such a file is left out for its name or place and not for its content.
const std::string kGerman = catalogue("\"Language: de\\n\"\n"
                                      "\"X-Language-Name: German\\n\"\n"
                                      "\"X-Language-Name-Native: Deutsch\\n\"\n"
                                      "\"X-Country: DE\\n\"\n"
                                      "\"X-Country-Name: Germany\\n\"\n"
                                      "\"X-Translators: Anna Beispiel\\n\"\n",
                                      "Fertig");

TEST(LanguageFiles, CodeFromFileName) {
    struct Case {
        const char* File;
        const char* Code;
    };
    // The code is what stands between the last two dots of the file name proper, with its case
    // kept: "a.b.c.po" gives "c". The extension may be in either case. A dot in a folder's name
    // does not count, and "x..po" has nothing between its dots, so it gives no code.
    for (Case c : {Case{"/x/sumora.ru.po", "ru"}, Case{"x.pt_BR.po", "pt_BR"},
                   Case{"app.de.PO", "de"}, Case{"app.po", ""}, Case{"notes.txt", ""},
                   Case{"/a.de/app.po", ""}, Case{"x..po", ""}, Case{"sumora.de.po.bak", ""},
                   Case{"/l/.de.po", "de"}, Case{"a.b.c.po", "c"}, Case{"", ""}})
        EXPECT_EQ(CodeFromFileName(c.File), c.Code) << c.File;
}

TEST(LanguageFiles, FileNames) {
    // The country is lowered for the flag's name, and a slash already at the folder's end is not
    // doubled. A catalogue's name keeps the case of its code, as pt_BR shows, which matters where
    // file names are case-sensitive.
    EXPECT_EQ(FlagFileName("/p/Languages/Flags", "DE"), "/p/Languages/Flags/de.png");
    EXPECT_EQ(FlagFileName("/p/Languages/Flags/", "pt"), "/p/Languages/Flags/pt.png");
    EXPECT_EQ(CatalogueFileName("/p/Languages", "sumora", "pt_BR"), "/p/Languages/sumora.pt_BR.po");
    EXPECT_EQ(ToolkitCatalogueFolder("/p/Languages"), "/p/Languages/LCLStrConsts");
    EXPECT_EQ(LanguagesFolder(), ProgramFolder() + "Languages");
    EXPECT_EQ(FlagsFolder(), ProgramFolder() + "Languages/Flags");
}

// Items holds one string for each quoted line of the msgstr, the msgstr line itself first. An
// escaped \n comes out as CR LF, and the physical line end adds nothing. Where Found is false,
// Items must be empty.
struct HeaderCase {
    const char* Name;
    std::string Text;
    bool Found;
    std::vector<std::string> Items;
};

class ReadHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(ReadHeaderTest, Reads) {
    // The old item must be gone afterwards even when no header is found, so a caller can reuse its
    // list.
    std::vector<std::string> items{"stale"};
    EXPECT_EQ(ReadHeaderText(GetParam().Text, items), GetParam().Found);
    EXPECT_EQ(items, GetParam().Items);
}

// In LastCharacterIsTakenAsTheQuote the first and last characters are dropped unseen: "abc without
// a closing quote gives ab. In CrLfAcrossPieces the two lines before take 10 and 11 bytes, the
// quote one and the x's 16360, so the closing quote is at offset 16382, the CR at 16383 and the LF
// at 16384, the first byte of the second piece. Garbage passes its length of 10 because the text
// starts with a NUL, which would otherwise end it at once.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadHeaderTest,
    testing::Values(
        HeaderCase{"Usual",
                   "# c\nmsgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\"X-Country: DE\\n\"\n\n"
                   "msgid \"A\"\nmsgstr \"B\"\n",
                   true,
                   {"", "Language: de\r\n", "X-Country: DE\r\n"}},
        HeaderCase{"TwoFieldsOnOneLineStayOneItem",
                   "msgid \"\"\nmsgstr \"Language: de\\nX-Country: DE\\n\"\n",
                   true,
                   {"Language: de\r\nX-Country: DE\r\n"}},
        HeaderCase{"MsgIdContinuationsSkipped",
                   "msgid \"\"\n\"continued\"\n# note\nmsgstr \"\"\n\"X-Country: AT\"\nmsgid",
                   true,
                   {"", "X-Country: AT"}},
        HeaderCase{"CrOnlyAndCrLf", "msgid \"\"\rmsgstr \"\"\r\n\"a\\tb\"\r\n", true, {"", "a\tb"}},
        HeaderCase{"LastCharacterIsTakenAsTheQuote",
                   "msgid \"\"\nmsgstr \"abc\n\"xyz\n",
                   true,
                   {"ab", "xy"}},
        HeaderCase{"UnknownEscapeKept", "msgid \"\"\nmsgstr \"a\\rb\\\\\"\n", true, {"a\\rb\\"}},
        HeaderCase{"ShortLines", "msgid \"\"\nmsgstr \"\n\"\n\"\"\n", true, {"", "", ""}},
        HeaderCase{"NoHeaderMsgId", "msgid \"A\"\nmsgstr \"B\"\n", false, {}},
        HeaderCase{"IndentedMsgIdIsNoHeader", " msgid \"\"\nmsgstr \"\"\n", false, {}},
        HeaderCase{"NoMsgStr", "msgid \"\"\n\"x\"\n", false, {}},
        // The header is the first entry; one that comes later is an ordinary entry.
        HeaderCase{"HeaderAfterAnotherEntryIsNone",
                   "msgid \"A\"\nmsgstr \"B\"\n\nmsgid \"\"\nmsgstr \"X-Country: DE\"\n",
                   false,
                   {}},
        // A CR LF across the reader's 16 KiB pieces is one line ending.
        HeaderCase{"CrLfAcrossPieces",
                   "msgid \"\"\r\nmsgstr \"\"\r\n\"" + std::string(16384 - 24, 'x') +
                       "\"\r\n\"X-Country: DE\"\r\n",
                   true,
                   {"", std::string(16384 - 24, 'x'), "X-Country: DE"}},
        HeaderCase{"Empty", "", false, {}},
        HeaderCase{"Garbage", std::string("\0\xFF\xFEmsgid\n\x01", 10), false, {}}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.Name; });

// Runs the same table through the reader that takes a file in pieces, so that the two readers
// cannot come to differ. This is where the case with a CR LF across two pieces matters.
TEST_P(ReadHeaderTest, ReadsTheSameFromAFile) {
    TempFolder dir;
    std::vector<std::string> items{"stale"};
    EXPECT_EQ(ReadHeader(dir.Write("app.de.po", GetParam().Text), items), GetParam().Found);
    EXPECT_EQ(items, GetParam().Items);
}

TEST(LanguageFiles, OnlyTheHeaderOfALargeCatalogueIsRead) {
    TempFolder dir;
    // The body is big and malformed: it is never looked at.
    std::string body = "#: utestlang.sfinished\nmsgid \"Finished\"\nmsgstr \"Fertig\"\n";
    // 8 MiB of control bytes, far more than the limits below, so reading on past the header would
    // show in bytesRead.
    body += std::string(8u << 20, '\x01');
    const std::string path = dir.Write("app.de.po", kGerman + body);
    std::vector<std::string> items;
    std::size_t bytesRead = 0;
    ASSERT_TRUE(ReadHeader(path, items, &bytesRead));
    // The header fits in the first 16 KiB piece, so one piece must be enough.
    EXPECT_LE(bytesRead, 16384u);
    TLanguageInfo info;
    ASSERT_TRUE(ParseLanguageFile(path, info));
    EXPECT_EQ(info.Header.LanguageName, "German");
    EXPECT_EQ(info.Header.Translators, "Anna Beispiel");
    // A file with no header is given up at its first entry too.
    const std::string headless = dir.Write("app.ru.po", body);
    // The first entry's msgid is "Finished" and not empty, which settles that there is no header,
    // again within one piece.
    EXPECT_FALSE(ReadHeader(headless, items, &bytesRead));
    EXPECT_LE(bytesRead, 16384u);
    // Nor is a file of one endless line.
    const std::string oneLine = dir.Write("app.fr.po", std::string(8u << 20, 'x'));
    EXPECT_FALSE(ReadHeader(oneLine, items, &bytesRead));
    // With no line end there is nothing to decide on, so the reader gives up by length: at most 1
    // MiB, and one piece more for the read that passes the limit.
    EXPECT_LE(bytesRead, (1u << 20) + 16384u);
    EXPECT_FALSE(ReadHeader(dir.File("missing.de.po"), items, &bytesRead));
    // The count is set back to zero even when the file cannot be opened; it still held the value
    // of the call before.
    EXPECT_EQ(bytesRead, 0u);
}

TEST(LanguageFiles, HeaderInAForeignCharsetIsConverted) {
    std::vector<std::string> items;
    // The charset named in the header itself decides how the other fields are converted: the byte
    // E7 becomes C3 A7 in UTF-8. The "a" after it is written \x61 because a hex escape takes in as
    // many hex digits as follow, and "a" is one. The expected text is split in two literals for
    // the same reason.
    ASSERT_TRUE(ReadHeaderText("msgid \"\"\nmsgstr \"\"\n"
                               "\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n"
                               "\"X-Language-Name-Native: Fran\xE7\x61is\\n\"\n",
                               items));
    TLanguageHeader h;
    ParseHeaderItems(items, h);
    EXPECT_EQ(h.LanguageNameNative, "Fran\xC3\xA7"
                                    "ais");
}

TEST(LanguageFiles, HeaderFields) {
    TLanguageHeader h;
    // Field names match in any case, the space after the colon may be missing, and blanks and the
    // CR LF around a value are dropped. The empty first item, which a usual header yields, and a
    // field that is not known leave the result alone.
    ParseHeaderItems({"", "Language: de\r\n", "x-language-name:  German \r\n",
                      "X-Language-Name-Native: Deutsch\r\n", " X-Country: AT\r\n", "X-COUNTRY:DE",
                      "X-Country-Name: Germany\r\n", "X-Translators: A, B\r\n",
                      "X-Translators: C\r\n", "Language-Team: nobody\r\n"},
                     h);
    EXPECT_EQ(h.Language, "de");
    EXPECT_EQ(h.LanguageName, "German");
    EXPECT_EQ(h.LanguageNameNative, "Deutsch");
    EXPECT_EQ(h.Country, "DE"); // the indented item does not count
    EXPECT_EQ(h.CountryName, "Germany");
    EXPECT_EQ(h.Translators, "C"); // a later item overwrites
}

// One object is changed step by step, so the order of the lines matters. Without an English name
// the code in brackets is shown, even if the native name is known. The country's name does not
// appear in the caption.
TEST(LanguageFiles, Captions) {
    TLanguageInfo info;
    info.Code = "de";
    EXPECT_EQ(LanguageCaption(info), "[de]");
    info.Header.LanguageNameNative = "Deutsch";
    EXPECT_EQ(LanguageCaption(info), "[de]");
    info.Header.LanguageName = "German";
    EXPECT_EQ(LanguageCaption(info), "German - Deutsch");
    info.Header.LanguageNameNative = "German"; // the same name twice is shown once
    EXPECT_EQ(LanguageCaption(info), "German");
    info.Header.LanguageNameNative.clear();
    info.Header.CountryName = "Germany";
    EXPECT_EQ(LanguageCaption(info), "German");
}

// Sets just the fields that the sort order depends on; the others stay empty.
TLanguageInfo entry(const char* code, const char* language, const char* country) {
    TLanguageInfo info;
    info.Code = code;
    info.Header.LanguageName = language;
    info.Header.CountryName = country;
    return info;
}

TEST(LanguageFiles, SortOrder) {
    // Names are compared folded, then countries, then codes. "german" and "German" tie, so Austria
    // comes before Germany; "Port" comes before the longer "Portuguese"; x1 and x2 differ in
    // nothing but the code and start out in the wrong order, so keeping the order of ties would
    // not pass.
    std::vector<TLanguageInfo> list{
        entry("pt_BR", "Portuguese", "Brazil"),
        entry("pt", "Portuguese", ""),
        entry("de", "german", "Germany"),
        entry("de_AT", "German", "Austria"),
        entry("x2", "", ""),
        entry("x1", "", ""),
        entry("pt_PT", "Portuguese", "Portugal"),
        entry("po", "Port", ""),
        entry("el_B", "\xCE\x95\xCE\x9B\xCE\x9B\xCE\x97\xCE\x9D\xCE\x99\xCE\x9A\xCE\x86", "B"),
        entry("el_A", "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", "A")};
    SortLanguages(list);
    std::vector<std::string> codes;
    for (const TLanguageInfo& i : list)
        codes.push_back(i.Code);
    // Greek capitals fold to the small letters, so the two Greek entries tie on the name and
    // their country names decide.
    EXPECT_EQ(codes, (std::vector<std::string>{"x1", "x2", "de_AT", "de", "po", "pt", "pt_BR",
                                               "pt_PT", "el_A", "el_B"}));
    // Folding reaches beyond ASCII and may change both bytes of a letter: CE A3 becomes CF 83.
    // Bytes that are not valid UTF-8 must come through unchanged, as the next check shows.
    EXPECT_EQ(FoldUtf8("\xC3\x84pfel \xCE\xA3 ABC"), "\xC3\xA4pfel \xCF\x83 abc");
    EXPECT_EQ(FoldUtf8("bad \xFF\xC3 bytes"), "bad \xFF\xC3 bytes");
}

// Gives each test its own Languages folder and its own TLanguages, with language detection
// replaced by a value the test sets.
class LanguageFolder : public testing::Test {
protected:
    void SetUp() override {
        // Resource strings and the translator outlive a test, so what an earlier one loaded has to
        // go before this one looks at English texts.
        ResetResourceStrings();
        ReleaseTranslator();
        Folder = Dir.File("Languages");
        Flags = Dir.File("Languages/Flags");
        fs::create_directories(Flags);
        // ApplyLanguage loads catalogues of this base name alone, while Scan lists those of other
        // base names too.
        Langs.ApplicationBase = "sumora";
        // Detected is read at each call and not copied here, so a test may set it after SetUp, and
        // again between two calls of ApplyLanguage.
        Langs.Detect = [this] { return Detected; };
    }
    void TearDown() override {
        ResetResourceStrings();
        ReleaseTranslator();
    }
    // Four files are to be listed: de, fr, pt_BR and ru, the last with its extension in capitals
    // and none of the naming fields. The rest must be left out: app.po has no code, notes.txt the
    // wrong extension, noheader.es.po no header, the it file lies in a subfolder, and folder.nl.po
    // is a folder. Brazil gets no picture, although its header names a country.
    void WriteUsualFiles() {
        Dir.Write("Languages/sumora.de.po", kGerman);
        Dir.Write("Languages/sumora.fr.po",
                  catalogue("\"X-Language-Name: French\\n\"\n\"X-Language-Name-Native: "
                            "Fran\xC3\xA7"
                            "ais\\n\"\n\"X-Country: FR\\n\"\n",
                            "Termin\xC3\xA9"));
        Dir.Write("Languages/other.pt_BR.po", header("\"X-Language-Name: Portuguese\\n\"\n"
                                                     "\"X-Country-Name: Brazil\\n\"\n"
                                                     "\"X-Country: BR\\n\"\n"));
        Dir.Write("Languages/sumora.ru.PO", header(""));
        Dir.Write("Languages/app.po", kGerman);
        Dir.Write("Languages/notes.txt", kGerman);
        Dir.Write("Languages/noheader.es.po", "msgid \"A\"\nmsgstr \"B\"\n");
        Dir.Write("Languages/sub/sumora.it.po", kGerman);
        fs::create_directories(Dir.File("Languages/folder.nl.po"));
        Dir.Write("Languages/Flags/de.png", "not really a picture");
        Dir.Write("Languages/Flags/fr.png", "not really a picture");
    }
    std::vector<std::string> codes() const {
        std::vector<std::string> list;
        for (const TLanguageInfo& e : Langs.Entries)
            list.push_back(e.Code);
        return list;
    }

    TempFolder Dir;
    std::string Folder, Flags;
    TLanguages Langs;
    // In order: whether a language was detected, the code to try first, and the fallback.
    TLanguageCodes Detected;
};

TEST_F(LanguageFolder, ScanListsCataloguesWithCodeAndHeader) {
    WriteUsualFiles();
    Langs.Scan(Folder, Flags);
    // Sorted by language name: "" (ru), French, German, Portuguese.
    EXPECT_EQ(codes(), (std::vector<std::string>{"ru", "fr", "de", "pt_BR"}));
    // The index relies on the order just checked; German is third.
    const TLanguageInfo& de = Langs.Entries[2];
    EXPECT_EQ(de.FileName, Folder + "/sumora.de.po");
    // The flag comes from the header's X-Country, not from the code in the file name.
    EXPECT_EQ(de.FlagFile, Flags + "/de.png");
    EXPECT_EQ(de.Header.Language, "de");
    EXPECT_EQ(de.Header.LanguageName, "German");
    EXPECT_EQ(de.Header.LanguageNameNative, "Deutsch");
    EXPECT_EQ(de.Header.Country, "DE");
    EXPECT_EQ(de.Header.CountryName, "Germany");
    EXPECT_EQ(de.Header.Translators, "Anna Beispiel");
    EXPECT_EQ(Langs.Entries[3].FlagFile, Flags + "/br.png"); // named, though it does not exist
    EXPECT_EQ(Langs.Entries[0].FlagFile, "");                // no country, no flag

    // Scanning again starts afresh; a missing folder lists nothing.
    Langs.Scan(Folder, Flags);
    EXPECT_EQ(Langs.Entries.size(), 4u);
    Langs.Scan(Dir.File("nowhere"), Flags);
    EXPECT_TRUE(Langs.Entries.empty());
}

TEST_F(LanguageFolder, MenuWithoutCataloguesHoldsOnlyEnglish) {
    // ApplyLanguage comes before the menu is built, because BuildMenu puts the check mark by the
    // code it remembers.
    Langs.ApplyLanguage(Folder, "DEFAULT");
    Langs.Scan(Folder, Flags);
    std::vector<TLanguageMenuItem> menu = Langs.BuildMenu();
    // With no catalogue there is nothing to detect, so neither Autodetect nor the separator
    // appears.
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].Code, "DEFAULT");
    EXPECT_EQ(menu[0].Caption, "Original (English)");
    EXPECT_TRUE(menu[0].Checked);
    EXPECT_EQ(menu[0].Tag, 0);
    EXPECT_EQ(Langs.ItemCodes, std::vector<std::string>{"DEFAULT"});
}

TEST_F(LanguageFolder, MenuItemsChecksAndFlags) {
    WriteUsualFiles();
    Langs.ApplyLanguage(Folder, "de");
    Langs.Scan(Folder, Flags);
    std::vector<TLanguageMenuItem> menu = Langs.BuildMenu();
    // One expected menu row. Tag is the item's index in ItemCodes, not its place in the menu: the
    // separator has no code and takes -1, so "ru" in the fourth row has tag 2.
    struct Want {
        bool Separator;
        const char* Code;
        const char* Caption;
        std::string Flag;
        bool Checked;
        int Tag;
    };
    const std::vector<Want> want{
        {false, "DEFAULT", "Original (English)", "", false, 0},
        {false, "AUTOMATIC", "Autodetect", "", false, 1},
        {true, "", "-", "", false, -1},
        {false, "ru", "[ru]", "", false, 2},
        {false, "fr",
         "French - Fran\xC3\xA7"
         "ais",
         Flags + "/fr.png", false, 3},
        {false, "de", "German - Deutsch", "", true, 4}, // checked: no flag although it exists
        {false, "pt_BR", "Portuguese", "", false, 5},   // its picture does not exist
    };
    // Stops here if the sizes differ, since the loop below indexes both lists by one counter.
    ASSERT_EQ(menu.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu[i].Separator, want[i].Separator);
        EXPECT_EQ(menu[i].Code, want[i].Code);
        EXPECT_EQ(menu[i].Caption, want[i].Caption);
        EXPECT_EQ(menu[i].FlagFile, want[i].Flag);
        EXPECT_EQ(menu[i].Checked, want[i].Checked);
        EXPECT_EQ(menu[i].Tag, want[i].Tag);
    }
    EXPECT_EQ(Langs.ItemCodes,
              (std::vector<std::string>{"DEFAULT", "AUTOMATIC", "ru", "fr", "de", "pt_BR"}));

    std::vector<std::string> selected;
    Langs.ItemClick(4); // nothing bound yet: no effect
    Langs.OnSelect = [&](const std::string& code) { selected.push_back(code); };
    // Tags lead back through ItemCodes: 4 is "de" and 1 is "AUTOMATIC". With six codes, 6 is just
    // past the end; it and the separator's -1 must select nothing.
    Langs.ItemClick(4);
    Langs.ItemClick(1);
    Langs.ItemClick(-1);
    Langs.ItemClick(6);
    EXPECT_EQ(selected, (std::vector<std::string>{"de", "AUTOMATIC"}));
}

// A run in a language whose catalogue names the languages: the fixed items and the names are
// in that language, each beside the language's own name, which stands alone where the two
// agree. A language the catalogue does not name keeps its English name.
TEST_F(LanguageFolder, MenuSpeaksTheLanguageOfTheRun) {
    WriteUsualFiles();
    // Replaces the de file just written. The identifiers end in the code in small letters, so
    // pt_BR is looked up as languagename.pt_br.
    Dir.Write("Languages/sumora.de.po",
              kGerman + "\n#: ulanguages.soriginallanguage\nmsgid \"Original\"\n"
                        "msgstr \"Urfassung\"\n\n"
                        "#: ulanguages.sautodetect\nmsgid \"Autodetect\"\n"
                        "msgstr \"Automatisch erkennen\"\n\n"
                        "#: ulanguages.languagename.de\nmsgid \"German\"\nmsgstr \"Deutsch\"\n\n"
                        "#: ulanguages.languagename.pt_br\nmsgid \"Portuguese\"\n"
                        "msgstr \"Portugiesisch\"\n");
    // Has to come before BuildMenu, which takes its captions from the catalogue loaded here.
    Langs.ApplyLanguage(Folder, "de");
    Langs.Scan(Folder, Flags);
    std::vector<std::string> captions;
    for (const TLanguageMenuItem& item : Langs.BuildMenu())
        captions.push_back(item.Caption);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Urfassung (English)", "Automatisch erkennen", "-", "[ru]",
                                        "French - Fran\xC3\xA7"
                                        "ais",
                                        "Deutsch", "Portugiesisch"}));
    TLanguageInfo pt;
    ASSERT_TRUE(Langs.FindLanguage("pt_BR", pt));
    EXPECT_EQ(LocalLanguageName(pt), "Portugiesisch");
    EXPECT_EQ(LanguageNameKey("pt_BR"), "ulanguages.languagename.pt_br");
}

TEST_F(LanguageFolder, EmptySettingAutodetectsAndChecksAutodetect) {
    WriteUsualFiles();
    Langs.ApplyLanguage(Folder, "");
    // An empty setting is remembered as AUTOMATIC, which is what lets the menu check that item.
    EXPECT_EQ(Langs.LanguageCode(), "AUTOMATIC");
    Langs.Scan(Folder, Flags);
    std::vector<TLanguageMenuItem> menu = Langs.BuildMenu();
    ASSERT_GE(menu.size(), 2u);
    EXPECT_FALSE(menu[0].Checked);
    EXPECT_TRUE(menu[1].Checked);
    EXPECT_EQ(menu[1].Code, "AUTOMATIC");
}

// A code without a catalogue leaves the English texts in place, and the menu does not pretend that
// Original or Autodetect was chosen.
TEST_F(LanguageFolder, CodeOfAMissingCatalogueChecksNothing) {
    WriteUsualFiles();
    Langs.ApplyLanguage(Folder, "xx");
    EXPECT_EQ(sTestFinished.Text(), "Finished");
    EXPECT_EQ(InstalledTranslator(), nullptr);
    Langs.Scan(Folder, Flags);
    for (const TLanguageMenuItem& item : Langs.BuildMenu())
        EXPECT_FALSE(item.Checked) << item.Code;
}

TEST_F(LanguageFolder, FindLanguage) {
    WriteUsualFiles();
    Langs.Scan(Folder, Flags);
    TLanguageInfo info;
    // Codes are found in any case, although the entry keeps the spelling of its file name.
    ASSERT_TRUE(Langs.FindLanguage("DE", info));
    EXPECT_EQ(info.Header.LanguageName, "German");
    info.Header.LanguageName = "changed"; // a copy
    EXPECT_EQ(Langs.Entries[2].Header.LanguageName, "German");
    EXPECT_FALSE(Langs.FindLanguage("it", info));
    // A failed search empties the caller's object, so the German entry found before cannot be
    // mistaken for a result.
    EXPECT_EQ(info.Code, "");
    EXPECT_FALSE(Langs.FindLanguage("es", info)); // no header: not listed
    // The two fixed menu codes are settings and not catalogues, so they have no entry.
    EXPECT_FALSE(Langs.FindLanguage("DEFAULT", info));
    EXPECT_FALSE(Langs.FindLanguage("automatic", info));
}

TEST_F(LanguageFolder, SelectingALanguageAsksForARestart) {
    WriteUsualFiles();
    // The translators field holds blanks only; it counts as empty, and the message for nl must
    // leave out that line.
    Dir.Write("Languages/sumora.nl.po",
              header("\"X-Language-Name: Dutch\\n\"\n\"X-Translators:   \\n\"\n"));
    Langs.Scan(Folder, Flags);
    const std::string restart =
        "You have selected a different language.\r\n\r\nPlease restart the application.";

    std::string setting = "";
    // ApplyLanguage treats an empty setting as AUTOMATIC, but here the strings are compared as
    // they stand, so this counts as a change.
    EXPECT_EQ(Langs.SelectLanguage(setting, "AUTOMATIC"), restart);
    EXPECT_EQ(setting, "AUTOMATIC");
    EXPECT_EQ(Langs.SelectLanguage(setting, "AUTOMATIC"), ""); // the same: nothing happens
    EXPECT_EQ(Langs.SelectLanguage(setting, "DEFAULT"), restart);
    EXPECT_EQ(Langs.SelectLanguage(setting, "de"),
              restart + "\r\n\r\nLanguage: German - Deutsch\r\nTranslators: Anna Beispiel");
    EXPECT_EQ(setting, "de");
    EXPECT_EQ(Langs.SelectLanguage(setting, "DE"), // differs in case only: stored again
              restart + "\r\n\r\nLanguage: German - Deutsch\r\nTranslators: Anna Beispiel");
    EXPECT_EQ(setting, "DE");
    EXPECT_EQ(Langs.SelectLanguage(setting, "nl"), restart + "\r\n\r\nLanguage: Dutch");
    EXPECT_EQ(Langs.SelectLanguage(setting, "zz"), restart); // no such entry
}

TEST_F(LanguageFolder, RestartMessageIsTranslatable) {
    TResourceString* s = FindResourceString("ulanguages.sselecteddifferentlanguage");
    ASSERT_NE(s, nullptr);
    // Setting Value directly stands for a translation; the fixture's reset undoes it. The text
    // ends in a line break of its own, yet the result has just one blank line before the language.
    s->Value = "Bitte neu starten.\r\n";
    FindResourceString("ulanguages.slanguage")->Value = "Sprache";
    WriteUsualFiles();
    Langs.Scan(Folder, Flags);
    EXPECT_EQ(Langs.RestartMessage("fr"), "Bitte neu starten.\r\n\r\nSprache: French - Fran\xC3\xA7"
                                          "ais");
}

TEST_F(LanguageFolder, ApplyLanguageLoadsTheProgramsCatalogue) {
    WriteUsualFiles();
    Langs.ApplyLanguage(Folder, "de");
    EXPECT_EQ(Langs.LanguageCode(), "de");
    EXPECT_EQ(sTestFinished.Text(), "Fertig");
    ASSERT_NE(InstalledTranslator(), nullptr);
}

// The word is matched in any case and remembered as it was given. A German catalogue is there, but
// nothing is loaded.
TEST_F(LanguageFolder, DefaultLoadsNothing) {
    WriteUsualFiles();
    Langs.ApplyLanguage(Folder, "default");
    EXPECT_EQ(Langs.LanguageCode(), "default");
    EXPECT_EQ(sTestFinished.Text(), "Finished");
    EXPECT_EQ(InstalledTranslator(), nullptr);
}

TEST_F(LanguageFolder, OnlyTheExecutablesBaseNameIsLoaded) {
    WriteUsualFiles();
    Langs.ApplyLanguage(Folder, "pt_BR"); // listed as other.pt_BR.po, but not ours
    EXPECT_EQ(InstalledTranslator(), nullptr);
    EXPECT_EQ(sTestFinished.Text(), "Finished");
}

// A header is needed to be listed in the menu but not to be loaded, so a setting with this code
// still works.
TEST_F(LanguageFolder, ACatalogueWithoutHeaderIsStillLoaded) {
    Dir.Write("Languages/sumora.es.po", "#: utestlang.sfinished\nmsgid \"Finished\"\n"
                                        "msgstr \"Terminado\"\n");
    Langs.Scan(Folder, Flags);
    EXPECT_TRUE(Langs.Entries.empty());
    Langs.ApplyLanguage(Folder, "es");
    EXPECT_EQ(sTestFinished.Text(), "Terminado");
}

TEST_F(LanguageFolder, AutodetectTriesPrimaryThenFallback) {
    Dir.Write("Languages/sumora.pt.po", catalogue("", "Concluído"));
    // There is no pt_BR file yet, so the fallback pt is loaded. Once the pt_BR file is written,
    // the first code wins and its text replaces the one loaded before. LanguageCode keeps the
    // setting, not the language that was found.
    Detected = TLanguageCodes{true, "pt_BR", "pt"};
    Langs.ApplyLanguage(Folder, "AUTOMATIC");
    EXPECT_EQ(Langs.LanguageCode(), "AUTOMATIC");
    EXPECT_EQ(sTestFinished.Text(), "Concluído");

    Dir.Write("Languages/sumora.pt_BR.po", catalogue("", "Pronto"));
    Langs.ApplyLanguage(Folder, "automatic");
    EXPECT_EQ(sTestFinished.Text(), "Pronto");
}

TEST_F(LanguageFolder, AutodetectFindingNothingLoadsNothing) {
    Dir.Write("Languages/sumora..po", catalogue("", "Wrong")); // an empty code names no file
    Detected = TLanguageCodes{false, "", ""};
    Langs.ApplyLanguage(Folder, "");
    EXPECT_EQ(InstalledTranslator(), nullptr);
    // Detection succeeds here but gives no first code, and there is no file for the fallback de.
    // Had the empty code been used to build a name, sumora..po would have been loaded.
    Detected = TLanguageCodes{true, "", "de"};
    Langs.ApplyLanguage(Folder, "");
    EXPECT_EQ(InstalledTranslator(), nullptr);
    EXPECT_EQ(sTestFinished.Text(), "Finished");
}

TEST_F(LanguageFolder, ToolkitCatalogueIsLoadedOnItsOwn) {
    Dir.Write("Languages/LCLStrConsts/lclstrconsts.de.po",
              "#: lclstrconsts.rsopen\nmsgid \"Open\"\nmsgstr \"Öffnen\"\n\n"
              "msgid \"&Yes\"\nmsgstr \"&Ja\"\n");
    // The toolkit's catalogue has its own folder and is loaded even if the program has none for
    // the language; the translator stays unset. The "&Yes" entry has no "#:" line, so ToolkitText
    // has to find it by its English text.
    Langs.ApplyLanguage(Folder, "de"); // no program catalogue for de
    EXPECT_EQ(InstalledTranslator(), nullptr);
    EXPECT_EQ(sTestOpen.Text(), "Öffnen");
    EXPECT_EQ(ToolkitText("&Yes"), "&Ja");
}

// The fixture works on its own Langs, so the tests above leave the global object untouched.
TEST(Languages, TheProgramWideObjectStartsEmpty) {
    EXPECT_EQ(Languages.LanguageCode(), "");
    EXPECT_TRUE(Languages.Entries.empty());
    EXPECT_TRUE(Languages.ItemCodes.empty());
}

} // namespace
