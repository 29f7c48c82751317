/*
 * Tests TConfig from its text form to the file on disk. The first tests compare defaults, the
 * written text and the values read back, mostly through tables of small INI texts given to
 * LoadFromText(). The next group saves into a TempFolder and checks that a refused or failed save
 * leaves the old file, links and folder listing as they were. The last ones cover the listeners
 * told by the setters, the choice of the settings path and the creation of its folder. Several
 * save tests change process-wide or user-dependent state, such as a file-size limit or the user of
 * a forked child, and their order of steps matters.
 */
#include "config/Config.h"

#include "../support/TempFolder.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds the bit set that TConfig keeps for hash types by OR-ing one bit per type, so order and
// duplicates in the list make no difference and an empty list gives 0.
THashTypes types(std::initializer_list<THashType> list) {
    THashTypes s = 0;
    for (THashType t : list)
        s |= HashTypeBit(t);
    return s;
}

// The hash types selected by a set, ignoring bit 0 ("none").
THashTypes realTypes(THashTypes s) {
    // Tests that read HashTypes from text compare through this mask, so they pass whether or not
    // the "none" bit is set beside the real types.
    return s & AllHashTypes();
}

// Shared by the tests for a new object, a reset object and the program-wide one. A changed default
// has to be changed here and in the exact text of FirstRunWritesTheDefaultsExactly.
void expectDefaults(const TConfig& c) {
    EXPECT_FALSE(c.UpperCaseHash);
    EXPECT_EQ(c.HashTypes, ClassicHashTypes());
    EXPECT_EQ(c.ShownHashTypes, ClassicHashTypes());
    EXPECT_EQ(c.SaveLogHashType, htNone);
    EXPECT_EQ(c.SaveLogFormat, vfSFV);
    EXPECT_EQ(c.SaveLogFileName, "");
    EXPECT_FALSE(c.SaveLogUseFullPath);
    EXPECT_FALSE(c.SaveLogRelativePaths);
    EXPECT_EQ(c.SaveLogLineEnding, TLineEnding::CRLF);
    EXPECT_FALSE(c.ToolbarCaptions);
    EXPECT_FALSE(c.CompareToAnyHash);
    EXPECT_EQ(c.LanguageCode, "");
    EXPECT_EQ(c.MainFormLocation.ToText(), "0");
    EXPECT_EQ(c.LogViewerLocation.ToText(), "0");
}

// Lists one level only: a file inside a subfolder does not show up, just the subfolder's name. The
// save tests compare this list to find temporary files left behind.
std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // directory_iterator gives the entries in no fixed order, so without the sort two lists of the
    // same folder could differ.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Config, NewObjectAndSetDefaultsGiveTheDefaults) {
    TConfig c;
    expectDefaults(c);
    // From here each field checked by expectDefaults() gets a value other than its default, so a
    // field that SetDefaults() forgets makes the second check fail. A new setting needs a line
    // here as well.
    c.UpperCaseHash = true;
    c.HashTypes = 0;
    c.ShownHashTypes = AllHashTypes();
    c.SaveLogHashType = htMD5;
    c.SaveLogFormat = vfSUM;
    c.SaveLogFileName = "x";
    c.SaveLogUseFullPath = c.ToolbarCaptions = c.CompareToAnyHash = true;
    c.SaveLogRelativePaths = true;
    c.SaveLogLineEnding = TLineEnding::LF;
    c.LanguageCode = "de";
    c.MainFormLocation.FromText("1,1,2,3,4");
    c.LogViewerLocation.FromText("1");
    c.SetDefaults();
    expectDefaults(c);
}

TEST(Config, FirstRunWritesTheDefaultsExactly) {
    TempFolder dir;
    TConfig c;
    c.SaveToFile(dir.File("Settings.ini"));
    // The whole file is compared, byte for byte: order of sections and keys, CR LF at each line
    // end, and an empty line between sections but none after the last. Empty settings still get
    // their key, as in "LanguageCode=", and a location without a remembered position is written as
    // "0".
    EXPECT_EQ(TempFolder::Read(dir.File("Settings.ini")),
              "[General]\r\n"
              "UpperCaseHash=0\r\n"
              "HashTypes=CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K\r\n"
              "ShownHashTypes=CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K\r\n"
              "ToolbarCaptions=0\r\n"
              "CompareToAnyHash=0\r\n"
              "LanguageCode=\r\n"
              "\r\n"
              "[SaveLog]\r\n"
              "HashType=\r\n"
              "VerifyFormat=SFV\r\n"
              "FileName=\r\n"
              "UseFullPath=0\r\n"
              "RelativePaths=0\r\n"
              "LineEnding=CRLF\r\n"
              "\r\n"
              "[Location]\r\n"
              "MainForm=0\r\n"
              "LogViewer=0\r\n");
}

// Saves an object in which each setting differs from its default, checks the exact text, then
// loads it into a fresh object. A key that is not written fails the first half; one that is
// written but not read leaves the default in the second object and fails the other.
TEST(Config, EveryFieldRoundTrips) {
    TempFolder dir;
    TConfig c;
    c.UpperCaseHash = true;
    c.HashTypes = types({htCRC32, htMD5, htED2K});
    // Contains the three types of HashTypes too. It has to, since loading adds a row for a ticked
    // type that has none, and the two sets would then no longer compare equal.
    c.ShownHashTypes = types({htCRC32, htMD5, htED2K, htSHA3_256, htBLAKE3});
    c.SaveLogHashType = htSHA256;
    c.SaveLogFormat = vfSUM;
    // Holds two UTF-8 characters and a space, which must come back as the same bytes, with no
    // quoting or escaping in the file.
    c.SaveLogFileName = "/home/j\xC3\xBCrgen/my sums/\xE2\x82\xAC.sum";
    c.SaveLogUseFullPath = true;
    c.SaveLogRelativePaths = true;
    c.SaveLogLineEnding = TLineEnding::LF;
    c.ToolbarCaptions = true;
    c.CompareToAnyHash = true;
    c.LanguageCode = "pt_BR";
    // The first number is the Remember flag and the other four are the bounds: "1,120,80,449,600"
    // reads back as Remember set and TRect{120, 80, 449, 600}.
    c.MainFormLocation.FromText("1,120,80,449,600");
    // Bounds are kept even with Remember off, and a coordinate may be negative, here -1900.
    c.LogViewerLocation.FromText("0,-1900,5,300,200");
    const std::string path = dir.File("Settings.ini");
    c.SaveToFile(path);

    EXPECT_EQ(TempFolder::Read(path),
              "[General]\r\nUpperCaseHash=1\r\nHashTypes=CRC32,MD5,ED2K\r\n"
              "ShownHashTypes=CRC32,MD5,ED2K,SHA3-256,BLAKE3\r\nToolbarCaptions=1\r\n"
              "CompareToAnyHash=1\r\nLanguageCode=pt_BR\r\n\r\n"
              "[SaveLog]\r\nHashType=SHA256\r\nVerifyFormat=SUM\r\n"
              "FileName=/home/j\xC3\xBCrgen/my sums/\xE2\x82\xAC.sum\r\nUseFullPath=1\r\n"
              "RelativePaths=1\r\nLineEnding=LF\r\n\r\n"
              "[Location]\r\nMainForm=1,120,80,449,600\r\nLogViewer=0,-1900,5,300,200\r\n");

    TConfig back;
    // ASSERT, because the comparisons below would just repeat the failure if the file could not be
    // read.
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_TRUE(back.UpperCaseHash);
    EXPECT_EQ(back.HashTypes, c.HashTypes);
    EXPECT_EQ(back.ShownHashTypes, c.ShownHashTypes);
    EXPECT_EQ(back.SaveLogHashType, htSHA256);
    EXPECT_EQ(back.SaveLogFormat, vfSUM);
    EXPECT_EQ(back.SaveLogFileName, c.SaveLogFileName);
    EXPECT_TRUE(back.SaveLogUseFullPath);
    EXPECT_TRUE(back.SaveLogRelativePaths);
    EXPECT_EQ(back.SaveLogLineEnding, TLineEnding::LF);
    EXPECT_TRUE(back.ToolbarCaptions);
    EXPECT_TRUE(back.CompareToAnyHash);
    EXPECT_EQ(back.LanguageCode, "pt_BR");
    EXPECT_TRUE(back.MainFormLocation.Remember);
    EXPECT_EQ(back.MainFormLocation.Bounds(), (TRect{120, 80, 449, 600}));
    EXPECT_FALSE(back.LogViewerLocation.Remember);
    EXPECT_TRUE(back.LogViewerLocation.HasBounds);
    EXPECT_EQ(back.LogViewerLocation.Bounds(), (TRect{-1900, 5, 300, 200}));
    // Comparing the texts also covers a setting that has no line of its own above, provided
    // ToText() writes it.
    EXPECT_EQ(back.ToText(), c.ToText());
}

// A file from before the portable choices has neither key: names or full paths as UseFullPath
// says, CR LF; a line ending it does not know is CR LF too.
TEST(Config, SaveLogNamesAndLineEndsFromOlderAndOddFiles) {
    struct Case {
        const char* Lines;
        bool FullPath, Relative;
        TLineEnding Ending;
    };
    const Case cases[] = {
        {"UseFullPath=1\r\n", true, false, TLineEnding::CRLF},
        {"UseFullPath=0\r\n", false, false, TLineEnding::CRLF},
        {"UseFullPath=0\r\nRelativePaths=1\r\nLineEnding=LF\r\n", false, true, TLineEnding::LF},
        {"LineEnding=CRLF\r\n", false, false, TLineEnding::CRLF},
        {"LineEnding=lf\r\n", false, false, TLineEnding::CRLF},
        {"LineEnding=\\n\r\n", false, false, TLineEnding::CRLF},
    };
    for (const Case& k : cases) {
        TConfig c;
        // Only the [SaveLog] section is given, to a new object, so a key that the row leaves out
        // shows its default. The names of line endings are matched exactly: "LF" is known, while
        // "lf" and a backslash followed by n fall back to CR LF.
        c.LoadFromText(std::string("[SaveLog]\r\n") + k.Lines);
        EXPECT_EQ(c.SaveLogUseFullPath, k.FullPath) << k.Lines;
        EXPECT_EQ(c.SaveLogRelativePaths, k.Relative) << k.Lines;
        EXPECT_EQ(c.SaveLogLineEnding, k.Ending) << k.Lines;
    }
}

// Booleans: empty keeps the default, a leading "1" is true, anything else false.
struct BoolCase {
    const char* Value;
    // Opposite to Expected in each row with a value, so a key that was not read at all cannot
    // pass. The two empty rows have both alike, since there the old value has to stay.
    bool Initial;
    bool Expected;
};

class ConfigBoolTest : public testing::TestWithParam<BoolCase> {};

TEST_P(ConfigBoolTest, ReadsEveryBooleanKeyAlike) {
    struct Key {
        const char* Section;
        const char* Name;
        // Pointer to the member that the key fills, so that one loop can set and check five
        // different fields. A new boolean setting is covered by adding a row to keys.
        bool TConfig::*Field;
    };
    const Key keys[] = {{"General", "UpperCaseHash", &TConfig::UpperCaseHash},
                        {"General", "ToolbarCaptions", &TConfig::ToolbarCaptions},
                        {"General", "CompareToAnyHash", &TConfig::CompareToAnyHash},
                        {"SaveLog", "UseFullPath", &TConfig::SaveLogUseFullPath},
                        {"SaveLog", "RelativePaths", &TConfig::SaveLogRelativePaths}};
    for (const Key& k : keys) {
        TConfig c;
        // Set before loading: the loader works on the object as it is and does not reset it first.
        c.*k.Field = GetParam().Initial;
        c.LoadFromText(std::string("[") + k.Section + "]\r\n" + k.Name + "=" + GetParam().Value +
                       "\r\n");
        EXPECT_EQ(c.*k.Field, GetParam().Expected) << k.Name << "=" << GetParam().Value;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigBoolTest,
                         testing::Values(BoolCase{"1", false, true}, BoolCase{"0", true, false},
                                         BoolCase{"yes", true, false},
                                         BoolCase{"true", true, false}, BoolCase{"10", false, true},
                                         BoolCase{"1x", false, true}, BoolCase{"2", true, false},
                                         BoolCase{"", true, true}, BoolCase{"", false, false},
                                         BoolCase{" 1 ", false, true})); // lines are trimmed

TEST(Config, MissingBooleanKeysKeepTheirValues) {
    TConfig c;
    c.UpperCaseHash = true;
    // The section is there but the key is not, which keeps the value just as an empty one does.
    c.LoadFromText("[General]\r\n");
    EXPECT_TRUE(c.UpperCaseHash);
}

struct HashTypesCase {
    const char* Name;
    const char* Ini;
    THashTypes Expected;
};

class ConfigHashTypesTest : public testing::TestWithParam<HashTypesCase> {};

TEST_P(ConfigHashTypesTest, Reads) {
    TConfig c;
    // A start value that no table row names in its HashTypes list as a valid type: SHA1 in the
    // result means the old set was kept, its absence that the list replaced it.
    c.HashTypes = types({htSHA1});
    c.LoadFromText(GetParam().Ini);
    EXPECT_EQ(realTypes(c.HashTypes), GetParam().Expected) << GetParam().Ini;
}

// An empty list and a missing key differ: "HashTypes=" clears the set, while no such key keeps
// SHA1. Sections and keys match in any case, type names only exactly. Pieces between commas are
// not trimmed, so "CRC32, MD5" gives CRC32 alone, because " MD5" with its space is no name.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigHashTypesTest,
    testing::Values(
        HashTypesCase{"EmptyPieces", "[General]\r\nHashTypes=CRC32,,MD5\r\n",
                      types({htCRC32, htMD5})},
        HashTypesCase{"SpaceAfterComma", "[General]\r\nHashTypes=CRC32, MD5\r\n", types({htCRC32})},
        HashTypesCase{"EmptyValueSelectsNothing", "[General]\r\nHashTypes=\r\n", 0},
        HashTypesCase{"NoValidName", "[General]\r\nHashTypes=md5,sha1\r\n", 0},
        HashTypesCase{"LowerCaseNamesAreNotNames", "[General]\r\nHashTypes=crc32,MD5\r\n",
                      types({htMD5})},
        HashTypesCase{"AnyOrder", "[General]\r\nHashTypes=ED2K,RipeMD128,CRC32\r\n",
                      types({htCRC32, htRipeMD128, htED2K})},
        HashTypesCase{"MissingKeyKeeps", "[General]\r\nUpperCaseHash=1\r\n", types({htSHA1})},
        HashTypesCase{"KeyInAnotherCase", "[general]\r\nhashtypes=MD4\r\n", types({htMD4})},
        HashTypesCase{"KeyInAnotherSectionIgnored", "[SaveLog]\r\nHashTypes=MD4\r\n",
                      types({htSHA1})}),
    [](const testing::TestParamInfo<HashTypesCase>& info) { return info.param.Name; });

// Rows: a file from before there were rows to choose has none and means the ten; a ticked type
// always has its row.
struct ShownCase {
    const char* Name;
    const char* Ini;
    THashTypes Shown;
    THashTypes Ticked;
};

class ConfigShownTypesTest : public testing::TestWithParam<ShownCase> {};

// Starts from the defaults, where the shown rows are the classic ten. ShownHashTypes is compared
// without the mask, so no extra bit may be set in it, whereas HashTypes may carry the "none" bit.
TEST_P(ConfigShownTypesTest, Reads) {
    TConfig c;
    c.LoadFromText(GetParam().Ini);
    EXPECT_EQ(c.ShownHashTypes, GetParam().Shown) << GetParam().Ini;
    EXPECT_EQ(realTypes(c.HashTypes), GetParam().Ticked) << GetParam().Ini;
}

// The rows are read first and then widened by the ticked types: with "HashTypes=MD5,CRC64" and
// "ShownHashTypes=MD5" the result shows both. An older file that ticks SHA3-512 gets the ten and
// that one. A list without a valid name counts as no list, so the rows cannot end up empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigShownTypesTest,
    testing::Values(ShownCase{"OlderFileMeansTheTen", "[General]\r\nHashTypes=MD5,SHA1\r\n",
                              ClassicHashTypes(), types({htMD5, htSHA1})},
                    ShownCase{
                        "NewerTypes",
                        "[General]\r\nHashTypes=BLAKE3\r\nShownHashTypes=SHA256,BLAKE3,XXH128\r\n",
                        types({htSHA256, htBLAKE3, htXXH128}), types({htBLAKE3})},
                    ShownCase{"TickWithoutRowGetsItsRow",
                              "[General]\r\nHashTypes=MD5,CRC64\r\nShownHashTypes=MD5\r\n",
                              types({htMD5, htCRC64}), types({htMD5, htCRC64})},
                    ShownCase{"OlderFileTickingANewerType", "[General]\r\nHashTypes=SHA3-512\r\n",
                              ClassicHashTypes() | types({htSHA3_512}), types({htSHA3_512})},
                    ShownCase{"NoValidNameMeansTheTen",
                              "[General]\r\nHashTypes=\r\nShownHashTypes=blake3,,x\r\n",
                              ClassicHashTypes(), 0}),
    [](const testing::TestParamInfo<ShownCase>& info) { return info.param.Name; });

TEST(Config, HidingARowDropsItsTick) {
    TConfig c;
    std::vector<TSettingKey> told;
    c.Subscribe([&](TSettingKey k) { told.push_back(k); });
    c.SetHashTypes(types({htMD5, htSHA1}));
    // Drops what SetHashTypes() reported, so that the list below holds the calls of
    // SetShownHashTypes() alone.
    told.clear();
    c.SetShownHashTypes(types({htMD5, htBLAKE3}));
    EXPECT_EQ(c.ShownHashTypes, types({htMD5, htBLAKE3}));
    // SHA1's row went, BLAKE3's came: it comes ticked, as a row added is meant to be used.
    EXPECT_EQ(c.HashTypes, types({htMD5, htBLAKE3}));
    // One call changes two settings and tells of both, the ticks before the rows.
    EXPECT_EQ(told,
              (std::vector<TSettingKey>{TSettingKey::HashTypes, TSettingKey::ShownHashTypes}));
    // An empty set of rows is not accepted and turns into the classic ten, the same rule as when a
    // file names no valid row.
    c.SetShownHashTypes(0);
    EXPECT_EQ(c.ShownHashTypes, ClassicHashTypes());
}

struct NameCase {
    const char* Ini;
    THashType HashType;
    TVerificationFormat Format;
};

class ConfigNameLookupTest : public testing::TestWithParam<NameCase> {};

TEST_P(ConfigNameLookupTest, Reads) {
    TConfig c; // defaults: HashType 0 ("Auto"), VerifyFormat SFV
    c.LoadFromText(GetParam().Ini);
    EXPECT_EQ(c.SaveLogHashType, GetParam().HashType) << GetParam().Ini;
    EXPECT_EQ(c.SaveLogFormat, GetParam().Format) << GetParam().Ini;
}

// A key with an unknown or empty value gives htNone or vfNone, it does not keep the default. Only
// a missing key does that, as the row with just FileName shows: its format stays vfSFV. Numbers
// are no names either, so "11" and "2" are not taken as positions in a list.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigNameLookupTest,
    testing::Values(NameCase{"[SaveLog]\r\nHashType=MD5\r\nVerifyFormat=SUM\r\n", htMD5, vfSUM},
                    NameCase{"[SaveLog]\r\nHashType=md5\r\nVerifyFormat=sfv\r\n", htNone, vfNone},
                    NameCase{"[SaveLog]\r\nHashType=\r\nVerifyFormat=\r\n", htNone, vfNone},
                    NameCase{"[SaveLog]\r\nHashType=RipeMD160\r\nVerifyFormat=SFV\r\n", htRipeMD160,
                             vfSFV},
                    NameCase{"[SaveLog]\r\nHashType=11\r\nVerifyFormat=2\r\n", htNone, vfNone},
                    NameCase{"[SaveLog]\r\nFileName=a\r\n", htNone, vfSFV},
                    NameCase{"[SAVELOG]\r\nHASHTYPE=ED2K\r\nverifyformat=SUM\r\n", htED2K, vfSUM}));

// Locations differ from the other settings: a missing key resets them instead of keeping the
// value. Here MainForm has no key and loses both its flag and its bounds, and LogViewer, given as
// "1", loses its old bounds 5,6,7,8 but is remembered.
TEST(Config, MissingLocationKeysResetTheLocations) {
    TConfig c;
    c.MainFormLocation.FromText("1,1,2,3,4");
    c.LogViewerLocation.FromText("1,5,6,7,8");
    c.LoadFromText("[Location]\r\nLogViewer=1\r\n");
    EXPECT_EQ(c.MainFormLocation.ToText(), "0");
    EXPECT_FALSE(c.MainFormLocation.HasBounds);
    EXPECT_EQ(c.LogViewerLocation.ToText(), "1");
}

TEST(Config, MissingTextKeysKeepTheirValues) {
    TConfig c;
    c.LanguageCode = "de";
    c.SaveLogFileName = "/tmp/a.sfv";
    c.LoadFromText("[General]\r\n[SaveLog]\r\n");
    EXPECT_EQ(c.LanguageCode, "de");
    EXPECT_EQ(c.SaveLogFileName, "/tmp/a.sfv");
    // The keys are now present but empty, and that clears both texts. For text settings an empty
    // value is a value, unlike for the booleans, where it keeps the old one.
    c.LoadFromText("[General]\r\nLanguageCode=\r\n[SaveLog]\r\nFileName=\r\n");
    EXPECT_EQ(c.LanguageCode, "");
    EXPECT_EQ(c.SaveLogFileName, "");
}

TEST(Config, UnknownSectionsAndKeysAreDroppedOnSave) {
    TempFolder dir;
    const std::string path = dir.Write("Settings.ini", "; written by hand\n"
                                                       "[Extra]\nColour=red\n"
                                                       "[General]\nFavourite=yes\n"
                                                       "UpperCaseHash=1\n");
    TConfig c;
    ASSERT_TRUE(c.LoadFromFile(path));
    EXPECT_TRUE(c.UpperCaseHash);
    // Saving writes the object's own text over the file, with nothing merged from the old one, so
    // a comment or key added by hand is lost.
    c.SaveToFile(path);
    const std::string text = TempFolder::Read(path);
    EXPECT_EQ(text.find("Extra"), std::string::npos);
    EXPECT_EQ(text.find("Colour"), std::string::npos);
    EXPECT_EQ(text.find("Favourite"), std::string::npos);
    EXPECT_EQ(text.find("written by hand"), std::string::npos);
    // 32 characters are 11 for the section line, 17 for the key line and 4 for the start of the
    // next key. The LF of the input has become CR LF, and no other key stands between.
    EXPECT_EQ(text.substr(0, 32), "[General]\r\nUpperCaseHash=1\r\nHash");
}

TEST(Config, ReadsForeignLineEndsAndAByteOrderMark) {
    TConfig c;
    // Mixes LF and a lone CR in one text. If the byte order mark were not skipped, "[General]"
    // would not be recognised and UpperCaseHash would stay off.
    c.LoadFromText("\xEF\xBB\xBF[General]\nUpperCaseHash=1\n\n[SaveLog]\rVerifyFormat=SUM\r");
    EXPECT_TRUE(c.UpperCaseHash);
    EXPECT_EQ(c.SaveLogFormat, vfSUM);
}

// Shows the difference between the two calls: Load() takes a missing file or a folder as "no
// settings yet" and returns true, while LoadFromFile() returns false for both. Neither touches the
// object then, which the value set at the start makes visible.
TEST(Config, LoadReadsOnlyAnExistingFile) {
    TempFolder dir;
    TConfig c;
    c.UpperCaseHash = true;
    // No file: nothing changes, and that is no error.
    EXPECT_TRUE(c.Load(dir.File("Settings.ini")));
    EXPECT_TRUE(c.UpperCaseHash);
    EXPECT_EQ(c.HashTypes, ClassicHashTypes());
    // A folder of that name does not count.
    fs::create_directory(dir.File("Settings.ini"));
    EXPECT_TRUE(c.Load(dir.File("Settings.ini")));
    EXPECT_TRUE(c.UpperCaseHash);
    // LoadFromFile on something unreadable reports it and changes nothing.
    EXPECT_FALSE(c.LoadFromFile(dir.File("Settings.ini")));
    EXPECT_FALSE(c.LoadFromFile(dir.File("missing.ini")));
    EXPECT_TRUE(c.UpperCaseHash);
    // A real file is read.
    const std::string path = dir.Write("other.ini", "[General]\r\nUpperCaseHash=0\r\n");
    EXPECT_TRUE(c.Load(path));
    EXPECT_FALSE(c.UpperCaseHash);
}

TEST(Config, SaveReplacesTheFileAndLeavesNothingElse) {
    TempFolder dir;
    // Much longer than the settings text, so a save that overwrote the start without shortening
    // the file would leave a tail of x and fail the comparison.
    const std::string path = dir.Write("Settings.ini", std::string(100000, 'x'));
    TConfig c;
    c.LanguageCode = "de";
    c.Save(path);
    EXPECT_EQ(TempFolder::Read(path), c.ToText());
    EXPECT_EQ(folderNames(dir.Path), std::vector<std::string>{"Settings.ini"});
}

TEST(Config, SaveKeepsPermissionsAndFollowsALink) {
    TempFolder dir;
    const std::string real = dir.Write("real/Settings.ini", "old");
    // An unusual mode, so that a new file created with default permissions would be noticed.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const std::string link = dir.File("Settings.ini");
    fs::create_symlink(real, link);
    TConfig c;
    c.SaveToFile(link);
    // Putting a new file in place of the link would also make the settings readable by that name,
    // but would cut the link and leave "old" in the real file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(TempFolder::Read(real), c.ToText());
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// What Settings.ini may be besides a plain file. Make returns the path to save to; Check
// tells whether what it names was left exactly as it was.
struct SaveTargetCase {
    const char* Name;
    bool Written; // through to a regular file
    // Gives an empty path when the system cannot make the target, and the test is then skipped.
    std::function<std::string(const TempFolder& dir)> Make;
    std::function<void(const TempFolder& dir)> Check;
};

// GoogleTest finds this function by its parameter type and prints the row's name. Without it the
// row would be shown as raw bytes.
void PrintTo(const SaveTargetCase& c, std::ostream* os) {
    *os << c.Name;
}

class ConfigSaveTarget : public testing::TestWithParam<SaveTargetCase> {};

TEST_P(ConfigSaveTarget, WritesThroughALinkOnlyToARegularFile) {
    const SaveTargetCase& c = GetParam();
    TempFolder dir;
    const std::string path = c.Make(dir);
    if (path.empty())
        GTEST_SKIP() << "this system cannot make that target";
    // Taken after Make(), so the link and its target belong to the expected list.
    std::vector<std::string> before = folderNames(dir.Path);
    TConfig config;
    // Not the default, so the rows that are written can find "LanguageCode=de" in the target.
    config.LanguageCode = "de";
    EXPECT_EQ(config.TrySave(path), c.Written);
    if (!c.Written) {
        // The same refused target is tried through both calls: TrySave() reports it as false,
        // SaveToFile() as an exception. Check() then looks at what two attempts left.
        EXPECT_THROW(config.SaveToFile(path), std::system_error);
    }
    c.Check(dir);
    EXPECT_EQ(folderNames(dir.Path), before); // no temporary file left, nothing made
}

// Puts the link at the name that is saved to. The target need not exist, which the dangling row
// relies on.
std::string linkTo(const TempFolder& dir, const std::string& target) {
    fs::create_symlink(target, dir.File("Settings.ini"));
    return dir.File("Settings.ini");
}

// Compares the text stored in the link and does not follow it, so it works for a dangling link and
// fails if the link was replaced or pointed elsewhere.
bool isLinkTo(const TempFolder& dir, const std::string& target) {
    return fs::is_symlink(dir.File("Settings.ini")) &&
           fs::read_symlink(dir.File("Settings.ini")) == target;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ConfigSaveTarget,
    testing::Values(
        SaveTargetCase{
            "LinkToAFile", true,
            [](const TempFolder& dir) {
                return linkTo(dir, dir.Write("real/Settings.ini", "old"));
            },
            [](const TempFolder& dir) {
                EXPECT_TRUE(isLinkTo(dir, dir.File("real/Settings.ini")));
                EXPECT_NE(
                    TempFolder::Read(dir.File("real/Settings.ini")).find("LanguageCode=de\r\n"),
                    std::string::npos);
            }},
        SaveTargetCase{"LinkToAFifo", false,
                       [](const TempFolder& dir) {
                           // Nobody reads from this FIFO. Opening it for writing in the usual
                           // blocking way would wait for a reader, so a save that tried it would
                           // hang the test instead of failing.
                           EXPECT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
                           return linkTo(dir, dir.File("fifo"));
                       },
                       [](const TempFolder& dir) {
                           EXPECT_TRUE(isLinkTo(dir, dir.File("fifo")));
                           EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
                       }},
        // A device node of our own, the same device as /dev/null; the real one is never
        // touched. Making it needs the right to make devices, which root usually has.
        SaveTargetCase{"LinkToADevice", false,
                       [](const TempFolder& dir) {
                           if (::mknod(dir.File("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) !=
                               0)
                               return std::string();
                           // Reached only if the node could be made; the link is not created for a
                           // skipped row, and the empty path is returned before it.
                           return linkTo(dir, dir.File("null"));
                       },
                       [](const TempFolder& dir) {
                           EXPECT_TRUE(isLinkTo(dir, dir.File("null")));
                           EXPECT_TRUE(fs::is_character_file(dir.File("null")));
                       }},
        SaveTargetCase{"LinkToAFolder", false,
                       [](const TempFolder& dir) {
                           fs::create_directory(dir.File("folder"));
                           return linkTo(dir, dir.File("folder"));
                       },
                       [](const TempFolder& dir) {
                           EXPECT_TRUE(isLinkTo(dir, dir.File("folder")));
                           // Also catches a temporary file put inside the folder, which the
                           // listing in the test body would not see.
                           EXPECT_TRUE(fs::is_empty(dir.File("folder")));
                       }},
        SaveTargetCase{"DanglingLink", false,
                       [](const TempFolder& dir) { return linkTo(dir, dir.File("nowhere")); },
                       [](const TempFolder& dir) {
                           EXPECT_TRUE(isLinkTo(dir, dir.File("nowhere")));
                           // A plain open with creation would follow the link and make the file
                           // "nowhere", so its absence has to be checked as well as the link.
                           EXPECT_FALSE(fs::exists(dir.File("nowhere")));
                       }},
        SaveTargetCase{
            "AFifoItself", false,
            [](const TempFolder& dir) {
                EXPECT_EQ(::mkfifo(dir.File("Settings.ini").c_str(), 0600), 0);
                return dir.File("Settings.ini");
            },
            [](const TempFolder& dir) { EXPECT_TRUE(fs::is_fifo(dir.File("Settings.ini"))); }},
        // Read-only by its mode: kept also for root, who could write it.
        SaveTargetCase{"ReadOnlyFile", false,
                       [](const TempFolder& dir) {
                           const std::string p = dir.Write("Settings.ini", "[General]\r\n");
                           // The folder stays writable, so renaming a new file over this one would
                           // succeed. The refusal has to come from looking at the file's own mode.
                           EXPECT_EQ(::chmod(p.c_str(), 0444), 0);
                           return p;
                       },
                       [](const TempFolder& dir) {
                           EXPECT_EQ(TempFolder::Read(dir.File("Settings.ini")), "[General]\r\n");
                           struct stat st {};
                           EXPECT_EQ(::stat(dir.File("Settings.ini").c_str(), &st), 0);
                           EXPECT_EQ(st.st_mode & 07777, 0444u);
                       }},
        SaveTargetCase{"LinkToAReadOnlyFile", false,
                       [](const TempFolder& dir) {
                           const std::string p = dir.Write("real/Settings.ini", "[General]\r\n");
                           EXPECT_EQ(::chmod(p.c_str(), 0444), 0);
                           // The mode that counts is that of the file behind the link; a link has
                           // no useful mode of its own on Linux.
                           return linkTo(dir, p);
                       },
                       [](const TempFolder& dir) {
                           EXPECT_EQ(TempFolder::Read(dir.File("real/Settings.ini")),
                                     "[General]\r\n");
                       }}),
    [](const testing::TestParamInfo<SaveTargetCase>& info) { return info.param.Name; });

// A file this user may not write, in a folder that would let it be replaced: root makes the
// fixture, and the save runs in a child that has become nobody.
TEST(ConfigAsRoot, AnotherUsersFileIsNotReplacedThroughAWritableFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file that belongs to someone else";
    TempFolder dir;
    // Lets the later user create and rename files here, so that the folder's permissions cannot be
    // what stops the save.
    ASSERT_EQ(::chmod(dir.Path.c_str(), 0777), 0);
    const std::string path = dir.Write("Settings.ini", "[General]\r\n");
    // Others may read the file but not write it, and it belongs to root.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // The change of user happens in a child because it cannot be undone there, and the parent must
    // stay root to inspect the result and clean up the folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go first, then the group ID, then the user ID: once the user is no longer root,
        // the process may not change the others. Real, effective and saved IDs are all set, so
        // nothing of root is left to return to.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        // The child reports through its exit code, 0 meaning that the save was refused. It leaves
        // by _exit() so that it neither destroys its copy of TempFolder nor goes on running the
        // test program.
        TConfig config;
        ::_exit(config.TrySave(path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 3: could not become nobody";
    EXPECT_EQ(TempFolder::Read(path), "[General]\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A file put in place by the child would belong to user 65534, even if its text were the same.
    EXPECT_EQ(st.st_uid, 0u);
}

// Runs as an unprivileged user (see tests/CMakeLists.txt): the user's own read-only file.
TEST(ConfigAsUser, AReadOnlyFileIsNotReplaced) {
    // Fails instead of skipping, so a run as root has to leave this test out.
    ASSERT_NE(::geteuid(), 0u) << "meant to run as an unprivileged user";
    TempFolder dir;
    const std::string path = dir.Write("Settings.ini", "[General]\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TConfig config;
    EXPECT_FALSE(config.TrySave(path));
    EXPECT_EQ(TempFolder::Read(path), "[General]\r\n");
    // The refused save must not leave a temporary file, even though this user could create one in
    // the folder.
    EXPECT_EQ(folderNames(dir.Path), std::vector<std::string>{"Settings.ini"});
    // Its owner may make it writable again, and then it is saved.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(config.TrySave(path));
    EXPECT_EQ(TempFolder::Read(path), config.ToText());
}

TEST(Config, FailedSaveReportsAndLeavesNoTrace) {
    TempFolder dir;
    TConfig c;
    // The folder does not exist.
    EXPECT_THROW(c.SaveToFile(dir.File("missing/Settings.ini")), std::system_error);
    EXPECT_FALSE(c.TrySave(dir.File("missing/Settings.ini")));
    // The target is a folder: the rename fails and the temporary file goes away.
    fs::create_directory(dir.File("Settings.ini"));
    // Unlike Load(), which passes over a folder of that name, saving to one is a failure.
    EXPECT_FALSE(c.TrySave(dir.File("Settings.ini")));
    EXPECT_TRUE(fs::is_directory(dir.File("Settings.ini")));
    EXPECT_EQ(folderNames(dir.Path), std::vector<std::string>{"Settings.ini"});
    // A parent that is a file.
    dir.Write("plain", "x");
    EXPECT_FALSE(c.TrySave(dir.File("plain/Settings.ini")));
}

TEST(Config, AWriteThatFailsHalfwayKeepsTheOldFile) {
    TempFolder dir;
    const std::string old = "[General]\r\nUpperCaseHash=1\r\n";
    const std::string path = dir.Write("Settings.ini", old);
    TConfig c;
    // The text must not fit in the 1024 bytes allowed below; 8000 characters of file name alone
    // exceed that.
    c.SaveLogFileName = std::string(8000, 'n'); // longer than the size limit below

    // A file-size limit makes the write fail part-way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that TrySave() can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later: the limit holds for the whole process, and a failed
    // expectation should not write its message, or end the test, before limit and handler are
    // back.
    bool saved_ok = c.TrySave(path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    // The old text is complete, so the new one cannot have been written straight into this file.
    EXPECT_EQ(TempFolder::Read(path), old);
    EXPECT_EQ(folderNames(dir.Path), std::vector<std::string>{"Settings.ini"});
    // And with the limit lifted the same save works.
    EXPECT_TRUE(c.TrySave(path));
    EXPECT_EQ(TempFolder::Read(path), c.ToText());
}

TEST(Config, TheProgramWideObjectUsesTheFileBesideTheProgram) {
    // Only looked at, never saved: no test writes beside the executable.
    EXPECT_EQ(SettingsFileName(), ProgramFolder() + "Settings.ini");
    // Holds only as long as no test changes or loads the program-wide object, so tests that set
    // something use a TConfig of their own.
    expectDefaults(Config);
}

} // namespace

TEST(ConfigListeners, ASetterTellsEachListenerItsKeyInOrderUntilItUnsubscribes) {
    TConfig config;
    std::vector<std::pair<int, TSettingKey>> told;
    // The returned number is what Unsubscribe() takes, so the caller has to keep it. The 1 and 2
    // in the lambdas are just marks for this test.
    const int first = config.Subscribe([&](TSettingKey k) { told.emplace_back(1, k); });
    const int second = config.Subscribe([&](TSettingKey k) { told.emplace_back(2, k); });
    EXPECT_NE(first, second);
    // Must neither remove the two listeners nor call them: the exact list below holds just the two
    // calls made by the setter after it.
    config.SetDefaults(); // listeners are no settings
    config.SetUpperCaseHash(!config.UpperCaseHash);
    EXPECT_EQ(told, (std::vector<std::pair<int, TSettingKey>>{{1, TSettingKey::UpperCaseHash},
                                                              {2, TSettingKey::UpperCaseHash}}));
    config.Unsubscribe(first);
    config.SetSaveLogFileName("/tmp/x.sfv");
    EXPECT_EQ(config.SaveLogFileName, "/tmp/x.sfv");
    EXPECT_EQ(told.back(), std::make_pair(2, TSettingKey::SaveLogFileName));
    // Two calls from the first change and one from this one, as only the second listener is left.
    EXPECT_EQ(told.size(), 3u);
    // The same value again changes nothing and tells nobody.
    config.SetSaveLogFileName("/tmp/x.sfv");
    EXPECT_EQ(told.size(), 3u);
    // Works on a copy. Changing config.MainFormLocation directly would tell nobody, and the setter
    // would then find no difference to report.
    TFormLocation moved = config.MainFormLocation;
    moved.Remember = !moved.Remember;
    config.SetMainFormLocation(moved);
    EXPECT_EQ(told.back(), std::make_pair(2, TSettingKey::MainFormLocation));
    config.SetSaveLogRelativePaths(true);
    EXPECT_EQ(told.back(), std::make_pair(2, TSettingKey::SaveLogRelativePaths));
    config.SetSaveLogLineEnding(TLineEnding::LF);
    EXPECT_EQ(told.back(), std::make_pair(2, TSettingKey::SaveLogLineEnding));
    // Three more changes with one listener: 3 + 3. Each value differs from its default, otherwise
    // the setter would have stayed silent.
    EXPECT_EQ(told.size(), 6u);
    config.Unsubscribe(second);
    // A real change, from ten types to one, so the unchanged count shows that nobody is listening
    // and not that nothing happened.
    config.SetHashTypes(HashTypeBit(htMD5));
    EXPECT_EQ(told.size(), 6u);
}

namespace {

// The order of choice: portable wins over both variables, then an absolute XDG folder, then
// .config under the home folder, and with neither of these the program's folder again. "/x/cfg"
// and "/x/cfg/" give the same path, without a double slash.
TEST(Config, SettingsFileLocation) {
    struct Case {
        bool Portable;
        const char* Xdg;
        const char* Home;
        const char* Expected;
    };
    for (Case c : {
             Case{true, "/x/cfg", "/home/u", "/opt/sumora/Settings.ini"},
             Case{false, "/x/cfg", "/home/u", "/x/cfg/sumora/Settings.ini"},
             Case{false, "/x/cfg/", "/home/u", "/x/cfg/sumora/Settings.ini"},
             Case{false, "", "/home/u", "/home/u/.config/sumora/Settings.ini"},
             // A relative XDG_CONFIG_HOME is invalid and ignored.
             Case{false, "cfg", "/home/u", "/home/u/.config/sumora/Settings.ini"},
             Case{false, "", "", "/opt/sumora/Settings.ini"},
         }) {
        // The variables are passed as arguments, so the table needs no change to the real
        // environment.
        EXPECT_EQ(SettingsFileNameFor(c.Portable, "/opt/sumora/", c.Xdg, c.Home), c.Expected)
            << c.Portable << " " << c.Xdg << " " << c.Home;
    }
}

TEST(Config, ThePerUserFolderIsCreatedPrivately) {
    TempFolder dir;
    // Two levels are missing, config and sumora, and a single call has to make both.
    const std::string file = dir.File("config/sumora/Settings.ini");
    TConfig c;
    c.SetDefaults();
    c.ToolbarCaptions = true;
    ASSERT_TRUE(CreateFileFolder(file));
    // An existing folder counts as success, so the call can be made before each save.
    ASSERT_TRUE(CreateFileFolder(file)); // already there
    ASSERT_TRUE(c.TrySave(file));
    EXPECT_EQ(TempFolder::Read(file), c.ToText());
    // Both levels are checked: a parent made with the usual wider mode would fail here even if the
    // last folder were private.
    for (const char* folder : {"config", "config/sumora"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.File(folder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // A file in the way is no folder.
    dir.Write("plain", "x");
    // One component of the path is a regular file, so nothing can be made below it, and the call
    // says so by returning false.
    EXPECT_FALSE(CreateFileFolder(dir.File("plain/sumora/Settings.ini")));
}

} // namespace
