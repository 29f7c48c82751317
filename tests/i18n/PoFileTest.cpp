/*
 * Exercises TPoFile, the reader of gettext PO catalogues, from text in memory and from files on
 * disk. A load turns the text into entries, and Find and Translate then look up by identifier
 * first and by source text second. One group of tests shares the parsed kCatalogue through the
 * PoCatalogue fixture, while a parameterized table feeds broken input and compares the surviving
 * entries and two error counters. The other tests fill a TPoFile of their own or call the free
 * text helpers.
 */
#include "i18n/PoFile.h"

#include "../support/TempFolder.h"

#include <cstdint>
#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// A German catalogue as a translator would write it, with every construct the reader meets.
const char* const kCatalogue = R"(# Sumora German translation.
# Copyright (C) 2026 the Sumora translators
#
msgid ""
msgstr ""
"Project-Id-Version: Sumora 3.2\n"
"POT-Creation-Date: 2026-01-01 12:00+0100\n"
"Language: de\n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"
"X-Language-Name: German\n"
"X-Translators: Anna Beispiel\n"

#: fmain.sstatusfinished
msgid "Finished"
msgstr "Fertig"

#. The caption of the add-files command
#: tformmain.actionaddfiles.caption
#, fuzzy, c-format
msgid "Add files..."
msgstr "Dateien hinzufügen..."

#: TFORMMAIN:ACTIONSAVELOG:CAPTION
msgid "Save log"
msgstr "Protokoll speichern"

#: usumora.sfailedtoreadfileproperties
msgctxt "usumora.sfailedtoreadfileproperties"
msgid ""
"Failed to read the file properties "
"of %s"
msgstr ""
"Die Dateieigenschaften von %s "
"konnten nicht gelesen werden"

#: fmain.squote
msgid "Say \"hi\"\tnow\\later\nnext\r"
msgstr "Sag \"hallo\"\tjetzt\\später\nweiter\r"

#: fmain.suntranslated
msgid "Untranslated"
msgstr ""

#, fuzzy
#| msgid "Old cancel"
msgid "Cancel"
msgstr "Abbrechen"

#: fmain.sobsolete
#~ msgid "Obsolete"
#~ msgstr "Veraltet"

#: fmain.sfiles
msgid "%d file"
msgid_plural "%d files"
msgstr[0] "%d Datei"
msgstr[1] "%d Dateien"

#: tformlogviewer.listview.columns[0].caption
msgid "File name"
msgstr "Dateiname"
)";

class PoCatalogue : public testing::Test {
protected:
    void SetUp() override { Po.LoadFromText(kCatalogue); }
    TPoFile Po;
};

// Entries keep file order, which other tests rely on when they index Entries(). The header, the
// entry with an empty msgstr and the #~ entry are not in the list, yet neither counter moves:
// leaving them out is normal reading, not an error.
TEST_F(PoCatalogue, KeepsTheTranslatedEntriesOnly) {
    std::vector<std::string> ids;
    for (const TPoEntry& e : Po.Entries())
        ids.push_back(e.MsgId);
    EXPECT_EQ(ids, (std::vector<std::string>{"Finished", "Add files...", "Save log",
                                             "Failed to read the file properties of %s",
                                             "Say \"hi\"\tnow\\later\r\nnext\\r", "Cancel",
                                             "%d file", "File name"}));
    EXPECT_EQ(Po.BadLines(), 0);
    EXPECT_EQ(Po.DroppedEntries(), 0);
    EXPECT_EQ(Po.Charset(), "UTF-8");
}

// The source text "x" matches no msgid, so a hit can only come from the identifier. The catalogue
// has one reference as TFORMMAIN:ACTIONSAVELOG:CAPTION; case and the choice of colon or dot make
// no difference on either side.
TEST_F(PoCatalogue, FindsByIdentifierInAnyCaseAndWithColons) {
    EXPECT_EQ(Po.Translate("fmain.sstatusfinished", "Finished"), "Fertig");
    EXPECT_EQ(Po.Translate("FMAIN.SStatusFinished", "Finished"), "Fertig");
    EXPECT_EQ(Po.Translate("TFORMMAIN.ACTIONSAVELOG.CAPTION", "x"), "Protokoll speichern");
    EXPECT_EQ(Po.Translate("tformmain:actionsavelog:caption", "x"), "Protokoll speichern");
    EXPECT_EQ(Po.Translate("TFORMLOGVIEWER.LISTVIEW.COLUMNS[0].CAPTION", "x"), "Dateiname");
}

TEST_F(PoCatalogue, IdentifierBeatsTheSourceText) {
    // The key names one entry, the text another: the key wins.
    EXPECT_EQ(Po.Translate("fmain.sstatusfinished", "Cancel"), "Fertig");
}

// With an unknown or empty identifier the msgid has to match exactly; another case or one trailing
// space is enough to miss. On a miss Translate hands back the text it was given, while Find
// returns null.
TEST_F(PoCatalogue, FallsBackToTheExactSourceText) {
    EXPECT_EQ(Po.Translate("unknown.key", "Cancel"), "Abbrechen");
    EXPECT_EQ(Po.Translate("", "Save log"), "Protokoll speichern");
    EXPECT_EQ(Po.Translate("unknown.key", "cancel"), "cancel"); // exact, case matters
    EXPECT_EQ(Po.Translate("unknown.key", "Cancel "), "Cancel ");
    EXPECT_EQ(Po.Find("unknown.key", "Nothing"), nullptr);
}

TEST_F(PoCatalogue, ContinuationLinesAndContextAreRead) {
    EXPECT_EQ(Po.Translate("", "Failed to read the file properties of %s"),
              "Die Dateieigenschaften von %s konnten nicht gelesen werden");
    EXPECT_EQ(Po.Entries()[3].Context, "usumora.sfailedtoreadfileproperties");
}

TEST_F(PoCatalogue, Escapes) {
    // \n is the program's CR LF line break; an unknown escape keeps its backslash.
    EXPECT_EQ(Po.Translate("fmain.squote", ""), "Sag \"hallo\"\tjetzt\\später\r\nweiter\\r");
}

TEST_F(PoCatalogue, FuzzyEntriesAreUsed) {
    EXPECT_TRUE(Po.Entries()[1].Fuzzy);
    EXPECT_FALSE(Po.Entries()[0].Fuzzy);
    EXPECT_EQ(Po.Translate("TFORMMAIN.ACTIONADDFILES.CAPTION", ""), "Dateien hinzufügen...");
}

TEST_F(PoCatalogue, EmptyTranslationsAndObsoleteEntriesTranslateNothing) {
    EXPECT_EQ(Po.Find("fmain.suntranslated", "Untranslated"), nullptr);
    EXPECT_EQ(Po.Translate("fmain.suntranslated", "Untranslated"), "Untranslated");
    EXPECT_EQ(Po.Find("fmain.sobsolete", "Obsolete"), nullptr);
}

TEST_F(PoCatalogue, PluralEntriesUseTheFirstForm) {
    EXPECT_EQ(Po.Translate("fmain.sfiles", "%d file"), "%d Datei");
}

// The entry with the empty msgid is kept apart in Header(), its \n escapes already turned into CR
// LF. Left among the entries, it would translate an empty text to the whole header.
TEST_F(PoCatalogue, HeaderIsNoTranslation) {
    EXPECT_NE(Po.Header().find("X-Language-Name: German\r\n"), std::string::npos);
    EXPECT_EQ(Po.Find("", ""), nullptr);
    EXPECT_EQ(Po.Translate("", ""), "");
}

// Malformed input: what survives, and how much was counted as broken.
struct MalformedCase {
    const char* Name;
    std::string Text;
    std::vector<std::pair<std::string, std::string>> Entries; // msgid, msgstr
    // Counts the faulty line itself, not the sound lines after it in the same entry: in
    // UnterminatedMsgId the msgstr below the bad msgid adds nothing.
    int BadLines;
    // Counts entries given up, independently of BadLines: a lone msgstr costs an entry without a
    // bad line (0, 1), and a stray line before any entry is bad without costing one (1, 0).
    int Dropped;
};

class PoMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(PoMalformedTest, KeepsWhatIsWhole) {
    TPoFile po;
    po.LoadFromText(GetParam().Text);
    std::vector<std::pair<std::string, std::string>> got;
    for (const TPoEntry& e : po.Entries())
        got.emplace_back(e.MsgId, e.MsgStr);
    EXPECT_EQ(got, GetParam().Entries);
    EXPECT_EQ(po.BadLines(), GetParam().BadLines);
    EXPECT_EQ(po.DroppedEntries(), GetParam().Dropped);
}

const std::pair<std::string, std::string> kCD{"C", "D"};

// A blank line or a new msgid ends an entry, and that decides what a bad line costs. In NulBytes
// the garbage follows a blank line, so entry A is complete and survives (1, 0); in
// GarbageRightAfterAnEntry the same bytes follow directly and take A with them (1, 1). A msgid
// without msgstr counts in neither (0, 0). In EscapedQuoteAtEnd the last quote belongs to the
// text, so the string is never closed. The s suffix keeps embedded NUL bytes, at which a plain
// literal would be cut.
INSTANTIATE_TEST_SUITE_P(
    Table, PoMalformedTest,
    testing::Values(
        MalformedCase{"Empty", "", {}, 0, 0},
        MalformedCase{"OnlyComments", "# a\n#: x.y\n", {}, 0, 0},
        MalformedCase{"UnterminatedMsgStr",
                      "msgid \"A\"\nmsgstr \"B\n\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {kCD},
                      1,
                      1},
        MalformedCase{"UnterminatedMsgId",
                      "msgid \"A\nmsgstr \"B\"\n\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {kCD},
                      1,
                      1},
        MalformedCase{"EscapedQuoteAtEnd",
                      "msgid \"A\\\"\nmsgstr \"B\"\n\nmsgid \"C\"\nmsgstr \"D\"",
                      {kCD},
                      1,
                      1},
        MalformedCase{"UnterminatedContinuation",
                      "msgid \"A\"\nmsgstr \"B\"\n\"more\n\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {kCD},
                      1,
                      1},
        MalformedCase{"LoneMsgStr", "msgstr \"X\"\n\nmsgid \"C\"\nmsgstr \"D\"\n", {kCD}, 0, 1},
        MalformedCase{"LoneMsgStrRightBeforeAnEntry",
                      "msgstr \"X\"\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {kCD},
                      0,
                      1},
        MalformedCase{"TextAfterQuote",
                      "msgid \"A\" x\nmsgstr \"B\"\n\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {kCD},
                      1,
                      1},
        MalformedCase{
            "NoQuote", "msgid A\nmsgstr \"B\"\n\nmsgid \"C\"\nmsgstr \"D\"\n", {kCD}, 1, 1},
        MalformedCase{"UnknownKeyword",
                      "msgid \"A\"\nmsgfoo \"x\"\nmsgstr \"B\"\n\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {kCD},
                      1,
                      1},
        MalformedCase{"SecondMsgStr",
                      "msgid \"A\"\nmsgstr \"B\"\nmsgstr \"E\"\n\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {kCD},
                      1,
                      1},
        MalformedCase{"StrayContinuation", "\"stray\"\nmsgid \"C\"\nmsgstr \"D\"\n", {kCD}, 1, 0},
        MalformedCase{"StrayText", "hello world\n\nmsgid \"C\"\nmsgstr \"D\"\n", {kCD}, 1, 0},
        MalformedCase{"BadPluralIndex",
                      "msgid \"A\"\nmsgstr[x] \"B\"\n\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {kCD},
                      1,
                      1},
        MalformedCase{"PluralWithoutMsgId",
                      "msgid_plural \"As\"\nmsgstr \"B\"\n\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {kCD},
                      1,
                      1},
        MalformedCase{"NoBlankLinesBetween",
                      "msgid \"A\"\nmsgstr \"B\"\nmsgid \"C\"\nmsgstr \"D\"\n",
                      {{"A", "B"}, kCD},
                      0,
                      0},
        MalformedCase{"CrLfAndCrOnly",
                      "msgid \"A\"\r\nmsgstr \"B\"\r\n\r\nmsgid \"C\"\rmsgstr \"D\"\r",
                      {{"A", "B"}, kCD},
                      0,
                      0},
        MalformedCase{"IndentedAndByteOrderMark",
                      "\xEF\xBB\xBF  msgid \"A\"  \n\tmsgstr \"B\"\t\n  \"b\"\n",
                      {{"A", "Bb"}},
                      0,
                      0},
        MalformedCase{
            "NulBytes", "msgid \"A\0a\"\nmsgstr \"B\"\n\n\0\0\n"s, {{"A\0a"s, "B"}}, 1, 0},
        MalformedCase{"GarbageRightAfterAnEntry", "msgid \"A\"\nmsgstr \"B\"\n\0\0\n"s, {}, 1, 1},
        MalformedCase{
            "MsgIdWithoutMsgStr", "msgid \"A\"\n\nmsgid \"C\"\nmsgstr \"D\"\n", {kCD}, 0, 0},
        MalformedCase{"EndsInsideAnEntry", "msgid \"C\"\nmsgstr \"D\"\n\"E", {}, 1, 1}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.Name; });

// No blank line separates the two entries, so the #: line above the #~ lines has to be discarded
// with them. If it leaked on, the live entry would also answer to old.key.
TEST(PoFile, ObsoleteEntriesTakeTheirCommentsAlong) {
    TPoFile po;
    po.LoadFromText("#: old.key\n#~ msgid \"Old\"\n#~ msgstr \"Alt\"\n"
                    "#: new.key\nmsgid \"New\"\nmsgstr \"Neu\"\n");
    EXPECT_EQ(po.Find("old.key", ""), nullptr);
    EXPECT_EQ(po.Translate("new.key", ""), "Neu");
    ASSERT_EQ(po.Entries().size(), 1u);
    EXPECT_EQ(po.Entries()[0].Identifiers, std::vector<std::string>{"new.key"});
}

// A comment after a finished msgstr belongs to the next entry, even without a blank line.
// Identifiers gather over several #: lines and several per line, and C:Four is stored as c.four.
TEST(PoFile, CommentsStartTheNextEntry) {
    TPoFile po;
    po.LoadFromText("#: a.one\nmsgid \"A\"\nmsgstr \"B\"\n#: c.two c.three\n#: C:Four\n"
                    "msgid \"C\"\nmsgstr \"D\"\n");
    ASSERT_EQ(po.Entries().size(), 2u);
    EXPECT_EQ(po.Entries()[0].Identifiers, std::vector<std::string>{"a.one"});
    EXPECT_EQ(po.Entries()[1].Identifiers,
              (std::vector<std::string>{"c.two", "c.three", "c.four"}));
    EXPECT_EQ(po.Translate("C.FOUR", ""), "D");
    EXPECT_EQ(po.Translate("c.three", ""), "D");
}

TEST(PoFile, FirstOfEqualIdentifiersOrTextsWins) {
    TPoFile po;
    po.LoadFromText(
        "#: k.x\nmsgid \"A\"\nmsgstr \"first\"\n\n#: k.x\nmsgid \"A\"\nmsgstr \"second\"\n"
        "\n#: k.y\nmsgid \"E\"\nmsgstr \"\"\n\n#: k.y\nmsgid \"E\"\nmsgstr \"used\"\n");
    EXPECT_EQ(po.Translate("k.x", ""), "first");
    EXPECT_EQ(po.Translate("", "A"), "first");
    // An entry with an empty msgstr is not there at all, so the next one counts.
    EXPECT_EQ(po.Translate("k.y", ""), "used");
}

// The charset named in the header governs the entries after it: byte FC becomes C3 BC in UTF-8,
// and byte DF becomes C3 9F.
TEST(PoFile, ConvertsAForeignCharset) {
    TPoFile po;
    po.LoadFromText("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
                    "msgid \"Greeting\"\nmsgstr \"Gr\xFC\xDF Gott\"\n");
    EXPECT_EQ(po.Charset(), "ISO-8859-1");
    EXPECT_TRUE(po.CharsetConverted());
    EXPECT_EQ(po.Translate("", "Greeting"), "Gr\xC3\xBC\xC3\x9F Gott");
}

// Byte E9 lies above 7F and so outside ASCII. It becomes U+FFFD, in UTF-8 the bytes EF BF BD,
// while x and y stay; this still counts as converted.
TEST(PoFile, ReplacesBytesTheCharsetDoesNotHave) {
    TPoFile po;
    po.LoadFromText("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ASCII\\n\"\n\n"
                    "msgid \"A\"\nmsgstr \"x\xE9y\"\n");
    EXPECT_TRUE(po.CharsetConverted());
    EXPECT_EQ(po.Translate("", "A"), "x\xEF\xBF\xBDy");
}

// CHARSET is the placeholder gettext leaves in new templates and names no encoding. The text
// passes through as it is, so callers can receive bytes that are not valid UTF-8, here a lone E9.
TEST(PoFile, UnknownCharsetKeepsTheBytes) {
    TPoFile po;
    po.LoadFromText("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CHARSET\\n\"\n\n"
                    "msgid \"A\"\nmsgstr \"x\xE9y\"\n");
    EXPECT_FALSE(po.CharsetConverted());
    EXPECT_EQ(po.Translate("", "A"), "x\xE9y");
}

TEST(PoFile, TextHelpers) {
    EXPECT_EQ(UnescapePoText(R"(a\"b\\c\nd\te\x\)"), "a\"b\\c\r\nd\te\\x\\");
    // The doubled backslash is consumed as one unit, which leaves a plain n. A separate pass that
    // replaced \n would find a line break here.
    EXPECT_EQ(UnescapePoText(R"(\\n)"), "\\n");
    EXPECT_EQ(CharsetFromHeader("Content-Type: text/plain; charset=koi8-r\r\nX: y"), "koi8-r");
    EXPECT_EQ(CharsetFromHeader("Content-Type: text/plain; CHARSET=UTF-8"), "UTF-8");
    EXPECT_EQ(CharsetFromHeader("Content-Type: text/plain"), "");
    // An empty name counts as UTF-8, and empty is what CharsetFromHeader returns when the header
    // names no charset.
    for (const char* s : {"UTF-8", "utf-8", "utf8", "UTF_8", ""})
        EXPECT_TRUE(IsUtf8Charset(s)) << s;
    for (const char* s : {"ISO-8859-1", "UTF-16", "CHARSET", "utf-8x"})
        EXPECT_FALSE(IsUtf8Charset(s)) << s;
    EXPECT_EQ(NormalizePoIdentifier("TFormMain:ActionAddFiles.CAPTION"),
              "tformmain.actionaddfiles.caption");
}

// False means that nothing could be read, not that the content is poor: FiftyMegabytesOfGarbage
// loads noise and gets true. After a failure the same object can be loaded again.
TEST(PoFile, LoadFromFileReportsAMissingFile) {
    TempFolder dir;
    TPoFile po;
    EXPECT_FALSE(po.LoadFromFile(dir.File("missing.po")));
    EXPECT_TRUE(po.Entries().empty());
    EXPECT_FALSE(po.LoadFromFile(dir.Path.string())); // a folder
    ASSERT_TRUE(po.LoadFromFile(dir.Write("de.po", kCatalogue)));
    EXPECT_EQ(po.Entries().size(), 8u);
}

// Deterministic noise: the same bytes on every run.
std::string noise(std::size_t size, std::uint32_t seed) {
    std::string s(size, '\0');
    std::uint32_t x = seed;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte, as the low bits of such a generator repeat after short periods. With
        // seed 42 the first x is 1083814273, and the shift gives 64, the character @.
        c = char(x >> 24);
    }
    return s;
}

// The size is 52428800 bytes. A line feed turns up about once in 256 such bytes, roughly 200000
// times in all, so the bound of 1000 bad lines leaves ample room.
TEST(PoFile, FiftyMegabytesOfGarbage) {
    TempFolder dir;
    const std::string path = dir.Write("garbage.po", noise(50u << 20, 42));
    TPoFile po;
    ASSERT_TRUE(po.LoadFromFile(path));
    EXPECT_TRUE(po.Entries().empty());
    EXPECT_GT(po.BadLines(), 1000);
    EXPECT_EQ(po.Translate("any.key", "Any"), "Any");
}

TEST(PoFile, FiftyMegabyteStrings) {
    const std::string big(50u << 20, 'x');
    TPoFile whole;
    whole.LoadFromText("#: big.one\nmsgid \"A\"\nmsgstr \"" + big + "\"\n");
    ASSERT_EQ(whole.Entries().size(), 1u);
    EXPECT_EQ(whole.Translate("big.one", "").size(), big.size());

    // The missing closing quote costs just this entry: the string ends with its line, and the
    // blank line lets C start afresh. The reader has to get past the huge line to find it.
    TPoFile cut;
    cut.LoadFromText("msgid \"A\"\nmsgstr \"" + big + "\n\nmsgid \"C\"\nmsgstr \"D\"\n");
    ASSERT_EQ(cut.Entries().size(), 1u);
    EXPECT_EQ(cut.Translate("", "C"), "D");
    EXPECT_EQ(cut.DroppedEntries(), 1);
}

} // namespace
