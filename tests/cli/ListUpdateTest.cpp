// sumorasum --update: lists grown in their own form, read back by coreutils and rhash, and
// lists that cannot be written left byte for byte as they were.

#include "ShellRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const std::string kExe = SUMORASUM_EXE;

// A tree with a file the list names, files it does not, one in a sub-folder, one with a
// backslash and one with a line break in its name.
void fillTree(const TempFolder& dir) {
    dir.Write("listed.txt", "abc");
    dir.Write("new one.txt", "def");
    dir.Write("sub/deep.bin", std::string(70000, 'x'));
    dir.Write("back\\slash", "back");
    dir.Write("new\nline", "new");
}

struct RoundTripCase {
    const char* Label;
    const char* List;    // the list's name
    const char* Make;    // writes it, naming listed.txt
    const char* Checker; // reads it back; the list's name follows
    bool OddNames;       // the checker reads the backslash and line-break names
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ThePeerReadsTheGrownList) {
    const RoundTripCase& c = GetParam();
    TempFolder dir;
    fillTree(dir);
    const std::string folder = dir.Path.string();
    ASSERT_EQ(RunShell(folder, c.Make).Status, 0);
    if (!c.OddNames) {
        std::remove(dir.File("back\\slash").c_str());
        std::remove(dir.File("new\nline").c_str());
    }
    const std::string before = TempFolder::Read(dir.File(c.List));

    ShellResult r = RunShell(folder, kExe + " --update '" + c.List + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const int added = c.OddNames ? 4 : 2;
    EXPECT_EQ(r.Err, "sumorasum: " + std::string(c.List) + ": " + std::to_string(added) +
                         " files added\n");
    const std::string after = TempFolder::Read(dir.File(c.List));
    // Only appended to: what was there stays, byte for byte.
    ASSERT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.find(c.List), std::string::npos) << "the list names itself:\n" << after;
    // The line ending stays the list's own.
    const bool crlf = before.find("\r\n") != std::string::npos;
    EXPECT_EQ(after.find("\r\n", before.size()) != std::string::npos, crlf) << after;

    const ShellResult checked = RunShell(folder, std::string(c.Checker) + " '" + c.List + "'");
    EXPECT_EQ(checked.Status, 0) << checked.Out << checked.Err << after;
    for (const char* name : {"listed.txt", "new one.txt", "sub/deep.bin"})
        EXPECT_NE(checked.Out.find(name), std::string::npos) << name << "\n" << checked.Out;

    // A changed file fails the peer's check: the lines are real digests.
    dir.Write("sub/deep.bin", std::string(70000, 'y'));
    EXPECT_NE(RunShell(folder, std::string(c.Checker) + " '" + c.List + "'").Status, 0);
    dir.Write("sub/deep.bin", std::string(70000, 'x'));

    // A second run adds nothing and leaves the list as it is.
    r = RunShell(folder, kExe + " --update '" + c.List + "'");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "sumorasum: " + std::string(c.List) + ": 0 files added\n");
    EXPECT_EQ(TempFolder::Read(dir.File(c.List)), after);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RoundTrip,
    testing::Values(
        RoundTripCase{"Md5sum", "MD5SUMS", "md5sum listed.txt > MD5SUMS", "md5sum -c", true},
        // One space between digest and name: md5sum reads two on a later line as a name that
        // starts with a space, so the new lines have one too.
        RoundTripCase{"Md5sumOneSpace", "MD5SUMS", "md5sum listed.txt | sed 's/  / /' > MD5SUMS",
                      "md5sum -c", true},
        RoundTripCase{"Sha256sum", "SHA256SUMS", "sha256sum listed.txt > SHA256SUMS",
                      "sha256sum -c", true},
        RoundTripCase{"Md5sumTags", "tags.txt", "md5sum --tag listed.txt > tags.txt", "md5sum -c",
                      true},
        RoundTripCase{"RhashSfv", "list.sfv", "rhash --sfv listed.txt > list.sfv", "rhash -c",
                      false},
        RoundTripCase{"RhashSfvCrlf", "list.sfv", "printf 'listed.txt 352441C2\\r\\n' > list.sfv",
                      "rhash -c", false},
        RoundTripCase{"RhashBsdTwoTypes", "list.txt",
                      "rhash --bsd --md5 --sha1 listed.txt > list.txt", "rhash -c", false},
        RoundTripCase{"Md5sumCrlfNoLastLineEnd", "MD5SUMS",
                      "md5sum listed.txt | tr -d '\\n' > MD5SUMS", "md5sum -c", true},
        RoundTripCase{"OwnTagsAllTen", "own.txt", SUMORASUM_EXE " listed.txt > own.txt",
                      SUMORASUM_EXE " -c", true},
        // The list is read 64 KiB at a time: the first line's CR ends one piece, its LF
        // starts the next.
        RoundTripCase{"Md5sumCrlfAcrossReads", "MD5SUMS",
                      "{ printf '#'; head -c 65534 /dev/zero | tr '\\0' x; printf '\\r\\n'; "
                      "md5sum listed.txt | sed 's/$/\\r/'; } > MD5SUMS",
                      "md5sum -c", true}),
    [](const testing::TestParamInfo<RoundTripCase>& info) {
        return std::string(info.param.Label);
    });

// Only the PATHs given, and only inside the list's tree.
TEST(Update, PathsLimitWhatIsAddedAndMayNotLeaveTheTree) {
    TempFolder dir, outside;
    fillTree(dir);
    outside.Write("stranger.txt", "x");
    const std::string folder = dir.Path.string();
    ASSERT_EQ(RunShell(folder, "mkdir -p lists && md5sum listed.txt > MD5SUMS").Status, 0);
    const std::string before = TempFolder::Read(dir.File("MD5SUMS"));
    for (const std::string& path :
         {outside.File("stranger.txt"), std::string("../"), std::string("sub/../../x")}) {
        SCOPED_TRACE(path);
        const ShellResult r = RunShell(folder, kExe + " --update MD5SUMS sub '" + path + "'");
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find("not below the list's folder"), std::string::npos) << r.Err;
        EXPECT_EQ(TempFolder::Read(dir.File("MD5SUMS")), before);
    }
    const ShellResult r = RunShell(folder, kExe + " --update MD5SUMS sub ./sub/deep.bin");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "sumorasum: MD5SUMS: 1 file added\n");
    const ShellResult checked = RunShell(folder, "md5sum -c MD5SUMS");
    EXPECT_EQ(checked.Out, "listed.txt: OK\nsub/deep.bin: OK\n");
}

// Lists that cannot take the lines are left exactly as they were, with exit status 1.
struct UnwritableCase {
    const char* Label;
    const char* Make;    // shell lines in the folder that make "list.md5" what it is
    const char* Run;     // what runs sumorasum; $S stands for it
    const char* Message; // part of the message
};

class Unwritable : public testing::TestWithParam<UnwritableCase> {};

TEST_P(Unwritable, IsLeftAsItWas) {
    const UnwritableCase& c = GetParam();
    TempFolder dir;
    fillTree(dir);
    const std::string folder = dir.Path.string();
    // 990 bytes: the file-size limit below (1024 bytes) is met within the first new line.
    ASSERT_EQ(RunShell(folder, "md5sum listed.txt > real.md5 && for i in $(seq 21); do "
                               "md5sum listed.txt >> real.md5; done && " +
                                   std::string(c.Make))
                  .Status,
              0);
    const std::string before = TempFolder::Read(dir.File("real.md5"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("real.md5").c_str(), &st), 0);
    std::string run = c.Run;
    run.replace(run.find("$S"), 2, kExe);
    const ShellResult r = RunShell(folder, run);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("files added"), std::string::npos) << r.Err;
    EXPECT_EQ(TempFolder::Read(dir.File("real.md5")), before);
    struct stat now {};
    ASSERT_EQ(::stat(dir.File("real.md5").c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, st.st_mode);
    EXPECT_EQ(now.st_ino, st.st_ino);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Unwritable,
    testing::Values(
        // Refused even by the superuser, who could write it.
        UnwritableCase{"ReadOnly", "chmod 444 real.md5", "$S --update real.md5", "read-only"},
        UnwritableCase{"LinkToDevFull", "ln -s /dev/full list.md5", "$S --update list.md5",
                       "not a regular file"},
        UnwritableCase{"DevFullItself", "true", "$S --update /dev/full", "not a regular file"},
        // A file-size limit makes the append fail part-way, as a full disk does: the list is
        // cut back to its old end.
        UnwritableCase{"FullDisk", "true", "ulimit -f 1 && $S --update real.md5", "File too large"},
        // The list's folder is inner/; the file the link leads to lies above it.
        UnwritableCase{"LinkOutOfTheTree", "mkdir inner && ln -s ../real.md5 inner/l.md5",
                       "$S --update inner/l.md5", "leads out of its folder"}),
    [](const testing::TestParamInfo<UnwritableCase>& info) {
        return std::string(info.param.Label);
    });

// The reader meets junk in the list it grows: the junk stays, the new lines follow it.
TEST(Update, AListWithJunkStillGrows) {
    TempFolder dir;
    fillTree(dir);
    std::remove(dir.File("back\\slash").c_str());
    std::remove(dir.File("new\nline").c_str());
    const std::string folder = dir.Path.string();
    ASSERT_EQ(RunShell(folder, "{ md5sum listed.txt; head -c 300000 /dev/urandom | tr -d '\\n'; "
                               "echo; head -c 1048576 /dev/zero | tr '\\0' a; echo; } > MD5SUMS")
                  .Status,
              0);
    const std::string before = TempFolder::Read(dir.File("MD5SUMS"));
    const ShellResult r = RunShell(folder, kExe + " --update MD5SUMS");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "sumorasum: MD5SUMS: 2 files added\n");
    const std::string after = TempFolder::Read(dir.File("MD5SUMS"));
    EXPECT_EQ(after.substr(0, before.size()), before);
    const ShellResult checked = RunShell(folder, "md5sum -c MD5SUMS");
    EXPECT_EQ(checked.Out, "listed.txt: OK\nnew one.txt: OK\nsub/deep.bin: OK\n");
}

// A list that names no type by its name or its digests' length needs -a.
TEST(Update, AnUndecidedTypeAsksForA) {
    TempFolder dir;
    fillTree(dir);
    const std::string folder = dir.Path.string();
    ASSERT_EQ(RunShell(folder, "md5sum listed.txt > sums.txt").Status, 0);
    const std::string before = TempFolder::Read(dir.File("sums.txt"));
    ShellResult r = RunShell(folder, kExe + " --update sums.txt");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("name it with -a"), std::string::npos) << r.Err;
    EXPECT_EQ(TempFolder::Read(dir.File("sums.txt")), before);
    r = RunShell(folder, kExe + " -a md5 --update sums.txt sub");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(RunShell(folder, "md5sum -c sums.txt").Out, "listed.txt: OK\nsub/deep.bin: OK\n");
}

// -a must agree with a list's own type: md5sum -c passes over a SHA256 line in an MD5 list as
// improperly formatted, so the file it names would never be checked.
TEST(Update, ATypeOtherThanTheListsIsRefused) {
    TempFolder dir;
    fillTree(dir);
    const std::string folder = dir.Path.string();
    ASSERT_EQ(RunShell(folder, "md5sum listed.txt > l.md5 && md5sum listed.txt > sums.txt && "
                               "sha256sum listed.txt > l.sfv.sha256")
                  .Status,
              0);
    for (const char* list : {"l.md5", "sums.txt"}) {
        const std::string before = TempFolder::Read(dir.File(list));
        const ShellResult r = RunShell(folder, kExe + " --update -a sha256 " + list);
        EXPECT_EQ(r.Status, 1) << list;
        EXPECT_NE(r.Err.find(std::string(list) + " holds MD"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("-a must name that type"), std::string::npos) << r.Err;
        EXPECT_EQ(TempFolder::Read(dir.File(list)), before) << list;
    }
    // Its own type is taken.
    const ShellResult r = RunShell(folder, kExe + " --update -a md5 l.md5 sub");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(RunShell(folder, "md5sum --strict -c l.md5").Status, 0);
}

// Two updates of one list at once: the second waits for the first, then reads what it
// appended, so both runs' lines are kept whole and every line checks.
TEST(Update, TwoRunsAtOnceKeepEveryLine) {
    constexpr int kFiles = 400;
    for (int round = 0; round < 3; ++round) {
        TempFolder dir;
        for (int i = 0; i < kFiles; ++i)
            for (const char* part : {"one", "two"})
                dir.Write(std::string(part) + "/" + part + "_file_with_a_longer_name_" +
                              std::to_string(i),
                          std::string(part) + std::to_string(i));
        const std::string folder = dir.Path.string();
        ASSERT_EQ(RunShell(folder, ": > l.md5").Status, 0);
        const ShellResult r = RunShell(
            folder, "{ " + kExe + " --update l.md5 one 2>one.err; echo $? >one.status; } & " +
                        "{ " + kExe + " --update l.md5 two 2>two.err; echo $? >two.status; } & " +
                        "wait");
        ASSERT_EQ(r.Status, 0) << r.Err;
        for (const char* part : {"one", "two"}) {
            const std::string err = TempFolder::Read(dir.File(std::string(part) + ".err"));
            EXPECT_EQ(TempFolder::Read(dir.File(std::string(part) + ".status")), "0\n") << err;
            EXPECT_NE(err.find("l.md5: " + std::to_string(kFiles) + " files added\n"),
                      std::string::npos)
                << err;
        }
        const ShellResult checked =
            RunShell(folder, "md5sum --strict -c --quiet l.md5 && wc -l < l.md5");
        EXPECT_EQ(checked.Status, 0) << checked.Err;
        EXPECT_EQ(checked.Out, std::to_string(2 * kFiles) + "\n") << "round " << round;
    }
}

// Names an SFV line cannot hold are refused with the reason, every run, and never appended;
// the other files are, and rhash reads the list back. A sum list escapes them instead.
TEST(Update, NamesSfvCannotHoldAreRefusedEveryRunAndNeverAppended) {
    TempFolder dir;
    dir.Write("plain.txt", "abc");
    dir.Write("readme\nvictim.iso 12345678\nz", "x");
    dir.Write(";semi", "y");
    dir.Write("trail ", "z");
    const std::string folder = dir.Path.string();
    ASSERT_EQ(RunShell(folder, ": > l.sfv && : > l.md5").Status, 0);
    for (int run = 0; run < 2; ++run) {
        const ShellResult r = RunShell(folder, kExe + " --update l.sfv");
        EXPECT_EQ(r.Status, 1) << r.Err;
        for (const char* reason : {"a line break", "begins with ';'", "ends in a space"})
            EXPECT_NE(r.Err.find(reason), std::string::npos) << reason << "\n" << r.Err;
        EXPECT_NE(r.Err.find(run == 0 ? "l.sfv: 1 file added" : "l.sfv: 0 files added"),
                  std::string::npos)
            << r.Err;
        EXPECT_EQ(TempFolder::Read(dir.File("l.sfv")), "plain.txt 352441C2\n");
    }
    const ShellResult sfv = RunShell(folder, "rhash -c l.sfv");
    EXPECT_EQ(sfv.Status, 0) << sfv.Out << sfv.Err;

    const ShellResult r = RunShell(folder, kExe + " --update l.md5");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const ShellResult sum = RunShell(folder, "md5sum --strict -c l.md5");
    EXPECT_EQ(sum.Status, 0) << sum.Out << sum.Err;
}

// A list named after a file beside it speaks for that file alone: the folder's other files are
// never appended to it.
TEST(Update, AFilesOwnListIsLeftAsItWas) {
    TempFolder dir;
    dir.Write("x.iso", "other");
    dir.Write("y.iso", "abc");
    const std::string list = dir.Write("y.iso.md5", "900150983cd24fb0d6963f7d28e17f72  y.iso\n");
    const ShellResult r = RunShell(dir.Path.string(), kExe + " --update y.iso.md5");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "sumorasum: y.iso.md5 is the list of y.iso alone; it was left as it was\n");
    EXPECT_EQ(TempFolder::Read(list), "900150983cd24fb0d6963f7d28e17f72  y.iso\n");
}

} // namespace
