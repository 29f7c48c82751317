// sumorasum against coreutils on the same inputs: the check options, standard input, and the
// untagged and NUL-ended output, compared line for line with what md5sum and sha256sum print.

#include "ShellRun.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

const std::string kExe = SUMORASUM_EXE;

struct Peer {
    const char* Tool; // md5sum, sha256sum
    const char* Type; // our -a for it
};

// The lists, each written by the peer itself and then spoilt as its label says.
struct ListCase {
    const char* Label;
    const char* Make; // shell lines run in the folder, writing "list"
};

const ListCase kLists[] = {
    {"Mixed", "TOOL abc.txt def.txt 'sp ace' > list && echo 'not a line' >> list && "
              "TOOL abc.txt | sed 's/abc.txt/gone.txt/' >> list && "
              "TOOL abc.txt | sed 's/abc.txt/def.txt/' >> list"},
    {"AllGood", "TOOL abc.txt def.txt > list"},
    {"OnlyMissing", "TOOL abc.txt | sed 's/abc.txt/gone.txt/' > list"},
    {"MissingAndBad", "echo junk > list && TOOL abc.txt | sed 's/abc.txt/gone.txt/' >> list"},
    {"BadAndGood", "printf 'x\\n\\n' > list && TOOL abc.txt >> list && echo '# y' >> list"},
    {"OnlyJunk", "printf 'junk\\nmore junk\\n' > list"},
    // Lines of another type's length are not this type's, whatever their form.
    {"OtherLength", "sha1sum abc.txt > list && TOOL def.txt >> list"},
    {"Escaped", "TOOL 'back\\slash' \"$(printf 'new\\nline')\" abc.txt > list"},
};

const char* const kFlags[] = {"",
                              "--quiet",
                              "--status",
                              "--strict",
                              "-w",
                              "--warn --strict",
                              "--ignore-missing",
                              "--quiet -w",
                              "-w --status",
                              "--status --quiet",
                              "--status --strict",
                              "--ignore-missing --status",
                              "--ignore-missing -w --strict",
                              "-cw"};

using CheckCase = std::tuple<Peer, ListCase, const char*, bool>; // the last: list on stdin

class CheckOptions : public testing::TestWithParam<CheckCase> {};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST_P(CheckOptions, SameLinesAndStatusAsCoreutils) {
    const auto& [peer, list, flags, standardInput] = GetParam();
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    dir.Write("def.txt", "def");
    dir.Write("sp ace", "space");
    dir.Write("back\\slash", "back");
    dir.Write("new\nline", "new");
    const std::string folder = dir.Path.string();
    ASSERT_EQ(RunShell(folder, replaced(list.Make, "TOOL", peer.Tool)).Status, 0);
    dir.Write("def.txt", "DEF"); // after the lists were made: its digest fails

    const std::string options = std::string(" -c ") + flags + " ";
    const std::string source = standardInput ? "- < list" : "list";
    const ShellResult theirs = RunShell(folder, peer.Tool + options + source);
    const ShellResult ours = RunShell(folder, kExe + " -a " + peer.Type + options + source);
    EXPECT_EQ(ours.Out, theirs.Out);
    EXPECT_EQ(ours.Err, AsOurs(theirs.Err, peer.Tool));
    EXPECT_EQ(ours.Status, theirs.Status);
    // Every case must reach coreutils' own checking, not a usage error of either.
    EXPECT_LE(theirs.Status, 1) << theirs.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Peers, CheckOptions,
    testing::Combine(testing::Values(Peer{"md5sum", "MD5"}, Peer{"sha256sum", "sha256"}),
                     testing::ValuesIn(kLists), testing::ValuesIn(kFlags), testing::Bool()),
    [](const testing::TestParamInfo<CheckCase>& info) {
        std::string flags = std::get<2>(info.param);
        std::string name;
        for (char c : flags)
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return std::string(std::get<0>(info.param).Tool) + "_" + std::get<1>(info.param).Label +
               "_" + (name.empty() ? "none" : name) + (std::get<3>(info.param) ? "_stdin" : "");
    });

// Lists that are no lists, on every way in: standard input, a 1 MB line, binary junk.
struct MalformedCase {
    const char* Label;
    const char* Make; // writes "list"
    const char* Flags;
};

class MalformedLists : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedLists, SameAsMd5sum) {
    const MalformedCase& c = GetParam();
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    const std::string folder = dir.Path.string();
    ASSERT_EQ(RunShell(folder, c.Make).Status, 0);
    for (const char* source : {"list", "- < list", "/dev/stdin < list"}) {
        SCOPED_TRACE(source);
        const std::string tail = std::string(" -c ") + c.Flags + " " + source;
        const ShellResult theirs = RunShell(folder, "md5sum" + tail);
        const ShellResult ours = RunShell(folder, kExe + " -a md5" + tail);
        EXPECT_EQ(ours.Out, theirs.Out);
        EXPECT_EQ(ours.Status, theirs.Status) << ours.Err << theirs.Err;
        // md5sum names /dev/stdin as it was given; so do we.
        EXPECT_EQ(ours.Err, AsOurs(theirs.Err, "md5sum"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MalformedLists,
    testing::Values(
        // The junk starts with a fixed byte: a first ';' makes the line an SFV comment to us
        // and a bad line to md5sum (see the README), one run in 256.
        MalformedCase{"BinaryJunk",
                      "{ printf x; head -c 65536 /dev/urandom | tr -d '\\n'; } > list", ""},
        MalformedCase{"BinaryJunkWarned",
                      "{ printf x; head -c 200000 /dev/urandom | tr -d '\\n'; } > list", "-w"},
        MalformedCase{
            "JunkThenALine",
            "{ printf x; head -c 100000 /dev/urandom | tr -d '\\n'; echo; md5sum abc.txt; } > list",
            "-w --strict"},
        MalformedCase{"OneMegabyteLine",
                      "{ head -c 1048576 /dev/zero | tr '\\0' a; echo; md5sum abc.txt; } > list",
                      "-w"},
        MalformedCase{"NulsAndCarriageReturns",
                      "{ printf '\\0\\0\\r\\n\\r\\n'; md5sum abc.txt; printf '\\0junk'; } > list",
                      "-w"}),
    [](const testing::TestParamInfo<MalformedCase>& info) {
        return std::string(info.param.Label);
    });

// Lists written by the peer tools and bent as other tools or hands bend them, checked by the
// peer and by us: the same lines, messages and exit status. Rows whose peer is not installed
// are skipped.
struct ReadingCase {
    const char* Label;
    const char* Tool; // the peer
    const char* Make; // shell lines writing the list and its files
    const char* Theirs;
    const char* Ours;
};

class ListReading : public testing::TestWithParam<ReadingCase> {};

TEST_P(ListReading, IsThePeers) {
    const ReadingCase& c = GetParam();
    TempFolder dir;
    const std::string folder = dir.Path.string();
    if (RunShell(folder, std::string("command -v ") + c.Tool).Status != 0)
        GTEST_SKIP() << c.Tool << " is not installed";
    ASSERT_EQ(RunShell(folder, "echo a > a && echo ' b' > ' b' && echo c > '*c'").Status, 0);
    const ShellResult made = RunShell(folder, c.Make);
    ASSERT_EQ(made.Status, 0) << made.Err;
    const ShellResult theirs = RunShell(folder, std::string(c.Tool) + " " + c.Theirs);
    const ShellResult ours = RunShell(folder, kExe + " " + c.Ours);
    EXPECT_EQ(ours.Out, theirs.Out);
    EXPECT_EQ(ours.Err, AsOurs(theirs.Err, c.Tool));
    EXPECT_EQ(ours.Status, theirs.Status);
    // A row must reach the peer's checking, not its usage error.
    EXPECT_LE(theirs.Status, 1) << theirs.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListReading,
    testing::Values(
        // One space between digest and name: so on every line, and what follows is the name.
        ReadingCase{"OneSpace", "md5sum", "md5sum a ' b' '*c' | sed 's/  / /' > l.md5",
                    "--strict -c l.md5", "--strict -c l.md5"},
        ReadingCase{"OneSpaceSha256", "sha256sum", "sha256sum a ' b' '*c' | sed 's/  / /' > list",
                    "-c -w list", "-a sha256 -c -w list"},
        ReadingCase{"OneSpaceAfterMarks", "md5sum",
                    "{ md5sum -b a; md5sum a | sed 's/  / /'; md5sum ' b'; } > l.md5",
                    "-c -w --strict l.md5", "-c -w --strict l.md5"},
        ReadingCase{"OneSpaceAfterJunkAndTags", "md5sum",
                    "{ echo junk; md5sum --tag a; md5sum a | sed 's/  / /'; md5sum ' b'; } > l.md5",
                    "-c -w l.md5", "-c -w l.md5"},
        // -w names the type of the lines read so far, as each peer names its own.
        ReadingCase{"WarnNamesTheTagsType", "cksum",
                    "{ cksum -a md5 a; echo junk; cksum -a sha1 a; echo junk; } > list",
                    "-c -w list", "-c -w list"},
        ReadingCase{"WarnNamesTheTypeSha256sum", "sha256sum",
                    "{ sha256sum --tag a; echo junk; } > list", "-c -w list", "-c -w list"},
        ReadingCase{"WarnNamesTheListNamesType", "sha256sum",
                    "{ echo junk; sha256sum a; } > SHA256SUMS", "-c -w SHA256SUMS",
                    "-c -w SHA256SUMS"},
        // Tags of types we do not know are improperly formatted, not SFV lines.
        ReadingCase{"UnknownTags", "md5sum",
                    "{ echo \"SHA2-128 (f) = $(md5sum a | cut -c1-32)\"; "
                    "echo 'TIGER (a) = 0123456789abcdef'; b2sum -l 256 --tag a; "
                    "md5sum --tag a; } > list",
                    "-c list", "-c list"},
        ReadingCase{"UnknownTagsStrict", "md5sum",
                    "{ b2sum -l 256 --tag a; echo \"SHA2-128 (f) = $(md5sum a | cut -c1-32)\"; "
                    "md5sum --tag a; } > list",
                    "--strict -c list", "--strict -c list"},
        // A NUL after the digest's space and mark: an empty name, which cannot be opened.
        ReadingCase{"NulAfterTheMark", "md5sum",
                    "{ md5sum a; printf '%s  \\0junk\\n' $(md5sum a | cut -c1-32); } > l.md5",
                    "-c l.md5", "-c l.md5"},
        ReadingCase{"NulAfterTheSpace", "md5sum",
                    "{ printf '%s \\0\\n' $(md5sum a | cut -c1-32); md5sum ' b'; } > l.md5",
                    "-c l.md5", "-c l.md5"},
        // Names of files that cannot be read are quoted in the message as coreutils quotes them.
        ReadingCase{"MissingNamesQuoted", "md5sum",
                    R"(d=$(md5sum a | cut -c1-32); printf "%s  %s\n" $d "it's" $d 'tab	here' )"
                    R"($d 'a\b' $d 'sp ace' > l.md5; printf '\\%s  new\\nline\n' $d >> l.md5)",
                    "-c l.md5", "-c l.md5"},
        ReadingCase{"NulAfterTheSpaceInAMarkedList", "md5sum",
                    "{ md5sum a; printf '%s \\0\\n' $(md5sum a | cut -c1-32); } > l.md5",
                    "-c -w l.md5", "-c -w l.md5"}),
    [](const testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.Label); });

// xxhsum 0.8.2 and later write an untagged XXH3 line as "XXH3_DIGEST  NAME". Where the installed
// xxhsum writes or reads that form, its check is the one to match; an older one tags XXH3, and
// its tag's digest, moved into that form, must then check OK here and fail once the file changes.
TEST(ListReadingXxh3, PrefixedLinesAreXxh3) {
    TempFolder dir;
    const std::string folder = dir.Path.string();
    if (RunShell(folder, "command -v xxhsum").Status != 0)
        GTEST_SKIP() << "xxhsum is not installed";
    dir.Write("abc.txt", "abc");
    ASSERT_EQ(RunShell(folder, "xxhsum -H3 abc.txt | "
                               "sed -E 's/^XXH3 \\((.*)\\) = ([0-9a-f]+)$/XXH3_\\2  \\1/' > list")
                  .Status,
              0);
    ASSERT_TRUE(TempFolder::Read(dir.File("list")).starts_with("XXH3_"))
        << TempFolder::Read(dir.File("list"));
    const ShellResult theirs = RunShell(folder, "xxhsum -c list");
    const ShellResult ours = RunShell(folder, kExe + " -c list");
    if (theirs.Status == 0) {
        EXPECT_EQ(ours.Out, theirs.Out);
    } else {
        EXPECT_EQ(ours.Out, "abc.txt: OK\n");
    }
    EXPECT_EQ(ours.Status, 0) << ours.Err;
    EXPECT_EQ(ours.Err, "");
    EXPECT_EQ(RunShell(folder, kExe + " -a xxh3 -c list").Out, ours.Out);
    dir.Write("abc.txt", "abd");
    const ShellResult changed = RunShell(folder, kExe + " -c list");
    EXPECT_EQ(changed.Out, "abc.txt: FAILED\n");
    EXPECT_EQ(changed.Status, 1);
}

// A line longer than any path and digest is improperly formatted here, where md5sum would try
// to open a file of that name and fail; the lines after it are checked.
TEST(LongLines, AreImproperlyFormattedAndTheRestIsChecked) {
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    const std::string folder = dir.Path.string();
    ASSERT_EQ(RunShell(folder, "{ printf '%s  ' 900150983cd24fb0d6963f7d28e17f72; "
                               "head -c 1048576 /dev/zero | tr '\\0' a; echo; "
                               "md5sum abc.txt; } > list")
                  .Status,
              0);
    for (const char* source : {"list", "- < list"}) {
        SCOPED_TRACE(source);
        ShellResult r = RunShell(folder, kExe + " -a md5 -c -w " + source);
        EXPECT_EQ(r.Out, "abc.txt: OK\n");
        EXPECT_EQ(r.Status, 0);
        EXPECT_NE(r.Err.find(": 1: improperly formatted MD5 checksum line\n"), std::string::npos)
            << r.Err;
        r = RunShell(folder, kExe + " -a md5 -c --strict " + source);
        EXPECT_EQ(r.Out, "abc.txt: OK\n");
        EXPECT_EQ(r.Status, 1);
    }
}

// What we print for one type, and for standard input, is what the peer prints, byte for byte,
// and the peer reads it back: names with a backslash and a line break included.
struct OutputCase {
    const char* Label;
    const char* Ours;   // options after -a TYPE
    const char* Theirs; // the peer's options
    const char* Check;  // how the peer reads it back, "" when it cannot
};

std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class UntaggedOutput : public testing::TestWithParam<std::tuple<Peer, OutputCase>> {};

TEST_P(UntaggedOutput, IsTheirsAndReadsBack) {
    const auto& [peer, c] = GetParam();
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    dir.Write("back\\slash", "back");
    dir.Write("new\nline", "new");
    dir.Write("both\\\nof them", "both");
    const std::string folder = dir.Path.string();
    const std::string files = " abc.txt 'back\\slash' \"$(printf 'new\\nline')\" "
                              "\"$(printf 'both\\\\\\nof them')\" - < abc.txt";
    const ShellResult ours =
        RunShell(folder, kExe + " -a " + peer.Type + " " + c.Ours + files + " > ours && cat ours");
    const ShellResult theirs = RunShell(folder, std::string(peer.Tool) + " " + c.Theirs + files);
    ASSERT_EQ(ours.Status, 0) << ours.Err;
    ASSERT_EQ(theirs.Status, 0) << theirs.Err;
    if (std::string(c.Label) == "ZeroTagged") // tags keep our digest case; md5sum --tag's is lower
        EXPECT_EQ(lower(ours.Out), lower(theirs.Out));
    else
        EXPECT_EQ(ours.Out, theirs.Out);
    EXPECT_NE(ours.Out.find("back"), std::string::npos);
    if (*c.Check == '\0')
        return;
    // Read back: every file but standard input, which is gone by then.
    RunShell(folder, "grep -v -- '  -$' ours > list || true");
    const ShellResult checked = RunShell(folder, std::string(peer.Tool) + " " + c.Check + " list");
    EXPECT_EQ(checked.Status, 0) << checked.Out << checked.Err;
    EXPECT_EQ(checked.Err, "");
    // coreutils escapes a name on a result line only when it holds a line break.
    for (const char* name :
         {"abc.txt: OK", "back\\slash: OK", "\\new\\nline: OK", "\\both\\\\\\nof them: OK"})
        EXPECT_NE(checked.Out.find(name), std::string::npos) << name << "\n" << checked.Out;
    // And our own check reads the escaped lines as the peer does.
    const ShellResult again = RunShell(folder, kExe + " -a " + peer.Type + " " + c.Check + " list");
    EXPECT_EQ(again.Out, checked.Out);
    EXPECT_EQ(again.Status, 0) << again.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Peers, UntaggedOutput,
    testing::Combine(testing::Values(Peer{"md5sum", "MD5"}, Peer{"sha256sum", "SHA256"}),
                     testing::Values(OutputCase{"Untagged", "--untagged", "", "-c"},
                                     OutputCase{"Zero", "--untagged -z", "-z", ""},
                                     OutputCase{"ZeroTagged", "-z", "--tag -z", ""})),
    [](const testing::TestParamInfo<std::tuple<Peer, OutputCase>>& info) {
        return std::string(std::get<0>(info.param).Tool) + "_" + std::get<1>(info.param).Label;
    });

// NUL-ended lines keep names whole, and a NUL-ended list reads back in coreutils.
TEST(ZeroOutput, NamesStayAsTheyAre) {
    TempFolder dir;
    dir.Write("new\nline", "new");
    const ShellResult r = RunShell(dir.Path.string(), kExe + " -a md5 --untagged -z *");
    ASSERT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, std::string("22af645d1859cb5ca6da0c484f1f37ea  new\nline") + '\0');
}

// Options md5sum and cksum take or refuse, run by the peer and by us on the same file. A usage
// error is the peer's line and its pointer to --help, with the exit status 2 we have always
// given one (coreutils gives 1).
struct OptionCase {
    const char* Label;
    const char* Theirs; // the peer's command line after its name
    const char* Ours;   // ours, after sumorasum
    const char* Tool = "md5sum";
};

class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, AreTakenAndRefusedAsThePeerDoes) {
    const OptionCase& c = GetParam();
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    dir.Write("list", "900150983cd24fb0d6963f7d28e17f72  abc.txt\n");
    const std::string folder = dir.Path.string();
    const ShellResult theirs = RunShell(folder, std::string(c.Tool) + " " + c.Theirs);
    const ShellResult ours = RunShell(folder, kExe + " " + c.Ours);
    EXPECT_EQ(ours.Out, theirs.Out);
    std::string expected = AsOurs(theirs.Err, c.Tool);
    const std::string hint = std::string("Try '") + c.Tool + " --help'";
    if (const std::size_t at = expected.find(hint); at != std::string::npos)
        expected.replace(at, hint.size(), "Try 'sumorasum --help'");
    EXPECT_EQ(ours.Err, expected);
    if (theirs.Err.find("Try '") != std::string::npos) {
        EXPECT_EQ(theirs.Status, 1);
        EXPECT_EQ(ours.Status, 2);
    } else {
        EXPECT_EQ(ours.Status, theirs.Status) << ours.Err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, Options,
    testing::Values(
        OptionCase{"UnknownLong", "--foo abc.txt", "--foo abc.txt"},
        OptionCase{"UnknownShort", "-x abc.txt", "-x abc.txt"},
        OptionCase{"UnknownInABundle", "-cx abc.txt", "-cx abc.txt"},
        OptionCase{"Ambiguous", "--s abc.txt", "--s abc.txt"},
        OptionCase{"FlagWithAValue", "--check=1 list", "--check=1 list"},
        OptionCase{"TagAndCheck", "--tag -c list", "-a md5 --tag -c list"},
        OptionCase{"CheckThenTagAndBinary", "-c --tag -b list", "-a md5 -c --tag -b list"},
        OptionCase{"TagThenText", "--tag --text abc.txt", "-a md5 --tag --text abc.txt"},
        OptionCase{"TagThenT", "--tag -t abc.txt", "-a md5 --tag -t abc.txt"},
        OptionCase{"TextThenTag", "-t --tag abc.txt", "-a md5 -t --tag abc.txt"},
        OptionCase{"TagWithBinary", "--tag -b abc.txt", "-a md5 --tag -b abc.txt"},
        OptionCase{"CheckZero", "-c -z list", "-a md5 -c -z list"},
        OptionCase{"CheckZeroLong", "--check --zero list", "-a md5 --check --zero list"},
        OptionCase{"CheckZeroBundled", "-cz list", "-a md5 -cz list"},
        OptionCase{"CheckBinary", "-c -b list", "-a md5 -c -b list"},
        OptionCase{"CheckTextBundled", "-ct list", "-a md5 -ct list"},
        OptionCase{"Binary", "-b abc.txt", "-a md5 --untagged -b abc.txt"},
        OptionCase{"BinaryLong", "--binary abc.txt", "-a md5 --untagged --binary abc.txt"},
        OptionCase{"Text", "-t abc.txt", "-a md5 --untagged -t abc.txt"},
        OptionCase{"TextLong", "--text abc.txt", "-a md5 --untagged --text abc.txt"},
        OptionCase{"LastModeCounts", "-tb abc.txt", "-a md5 --untagged -tb abc.txt"},
        OptionCase{"BinaryZero", "-bz abc.txt", "-a md5 --untagged -bz abc.txt"},
        OptionCase{"Shortened", "--ch --sta list", "-a md5 --ch --sta list"},
        OptionCase{"StandardInputUnasked", "< abc.txt", "-a md5 --untagged < abc.txt"},
        OptionCase{"ListOnStandardInputUnasked", "-c < list", "-a md5 -c < list"},
        OptionCase{"CheckWarnBundled", "-cw list", "-a md5 -cw list"},
        // cksum: --tag and --untagged, the last one counts.
        OptionCase{"CksumTagThenUntagged", "-a md5 --tag --untagged abc.txt",
                   "-a md5 --tag --untagged abc.txt", "cksum"},
        OptionCase{"CksumUntaggedThenTag", "-a md5 --untagged --tag abc.txt",
                   "-a md5 --untagged --tag abc.txt", "cksum"},
        OptionCase{"CksumUntaggedCheck", "-a md5 --untagged -c list", "-a md5 --untagged -c list",
                   "cksum"}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.Label); });

TEST(UsageErrors, UntaggedNeedsOneType) {
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    for (const char* options : {"--untagged", "-a md5,sha1 --untagged"}) {
        const ShellResult r = RunShell(dir.Path.string(), kExe + " " + options + " abc.txt");
        EXPECT_EQ(r.Status, 2) << options;
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("--untagged needs exactly one hash type"), std::string::npos);
    }
    const ShellResult r = RunShell(dir.Path.string(), kExe + " -a md5,sha1 -c x");
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("with --check, -a names the one type"), std::string::npos) << r.Err;
}

} // namespace
