/*
 * Feeds argument lists to ParseCommandLine() and compares six fields of the returned TCommandLine
 * with a table. Each row of the table runs as a test of its own, named by its Label; a separate
 * test looks for the long options in the usage text. The tests share no state, so a new row can go
 * anywhere in the table.
 */
#include "config/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    // Becomes part of the test name, so it must be unique in the table and made of letters, digits
    // and underscores.
    const char* Label;
    std::vector<std::string> Arguments;
    bool Version, Help, NewWindow;
    std::string Language;
    std::vector<std::string> Paths, VerifyFiles;
};

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, Parses) {
    const LineCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(c.Arguments);
    EXPECT_EQ(line.Version, c.Version);
    EXPECT_EQ(line.Help, c.Help);
    EXPECT_EQ(line.NewWindow, c.NewWindow);
    EXPECT_EQ(line.Language, c.Language);
    EXPECT_EQ(line.Paths, c.Paths);
    EXPECT_EQ(line.VerifyFiles, c.VerifyFiles);
}

// "--LANG" works like "--lang", but "--Lang" is a path. --lang takes the argument after it and is
// itself a path when it comes last, while a last --verify leaves no trace. Plain arguments after
// --verify go to VerifyFiles, and a --lang among them still takes its "ru".
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    testing::Values(
        LineCase{"Nothing", {}, false, false, false, "", {}, {}},
        LineCase{"Version", {"--version"}, true, false, false, "", {}, {}},
        LineCase{"Help", {"--help"}, false, true, false, "", {}, {}},
        LineCase{"ShortHelp", {"-h"}, false, true, false, "", {}, {}},
        // Beside paths they are file names, as they always were.
        LineCase{"HelpAmongPaths", {"a", "--help"}, false, false, false, "", {"a", "--help"}, {}},
        LineCase{"PathsAndLanguage",
                 {"a", "--lang", "de", "--new-window", "", "b"},
                 false,
                 false,
                 true,
                 "de",
                 {"a", "b"},
                 {}},
        LineCase{"LastLanguageWins",
                 {"--LANG", "de", "--lang", "fr"},
                 false,
                 false,
                 false,
                 "fr",
                 {},
                 {}},
        LineCase{"FinalLangIsAPath",
                 {"--lang", "de", "--lang"},
                 false,
                 false,
                 false,
                 "de",
                 {"--lang"},
                 {}},
        LineCase{
            "MixedCaseIsAPath", {"--Lang", "de"}, false, false, false, "", {"--Lang", "de"}, {}},
        LineCase{"ChecksumFilesFollowVerify",
                 {"a", "--verify", "x.md5", "--lang", "ru", "y.sfv", "--verify"},
                 false,
                 false,
                 false,
                 "ru",
                 {"a"},
                 {"x.md5", "y.sfv"}},
        LineCase{"NotUtf8StaysAsItIs", {"\xff\xfe"}, false, false, false, "", {"\xff\xfe"}, {}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.Label); });

TEST(CommandLine, UsageNamesEveryOption) {
    const std::string usage = CommandLineUsage();
    // The list is kept by hand: an option added to the program has to be added here too.
    for (const char* option : {"--new-window", "--lang", "--verify", "--version", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
