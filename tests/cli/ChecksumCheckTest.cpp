// sumorasum -c: the coreutils-style report of a checked checksum file.

#include "cli/SumoraSum.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Result {
    int Status;
    std::string Out, Err;
};

Result run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = SumoraSumMain(args, out, err);
    return {status, out.str(), err.str()};
}

const std::string kMd5Abc = "900150983cd24fb0d6963f7d28e17f72";
const std::string kMd5Def = "4ed9407630eb1000c0f6b63842defa7d";

class ChecksumCheckTest : public testing::Test {
protected:
    void SetUp() override {
        Dir.Write("abc.txt", "abc");
        Dir.Write("sub/def.txt", "def");
    }
    TempFolder Dir;
};

TEST_F(ChecksumCheckTest, AllOkExitsZero) {
    // Names are found from the checksum file's folder, not from the working folder.
    const std::string sums =
        Dir.Write("x.md5", kMd5Abc + "  abc.txt\r\n" + kMd5Def + " *sub/def.txt\r\n");
    const Result r = run({"-c", sums});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "abc.txt: OK\nsub/def.txt: OK\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(run({"--check", "--quiet", sums}).Out, "");
}

TEST_F(ChecksumCheckTest, ProblemsAreReportedAsCoreutilsDoes) {
    const std::string sums = Dir.Write(
        "x.md5", "; a comment\n" + kMd5Abc + "  abc.txt\n" + kMd5Abc +
                     "  sub/def.txt\n"
                     "not a checksum line\n" +
                     kMd5Abc + "  gone.txt\n" + kMd5Abc + "  gone too.txt\n" + kMd5Def + "\n");
    const std::string problems = "sub/def.txt: FAILED\n"
                                 "gone.txt: FAILED open or read\n"
                                 "gone too.txt: FAILED open or read\n";
    const std::string warnings = "sumorasum: gone.txt: No such file or directory\n"
                                 "sumorasum: gone too.txt: No such file or directory\n"
                                 "sumorasum: WARNING: 2 lines are improperly formatted\n"
                                 "sumorasum: WARNING: 2 listed files could not be read\n"
                                 "sumorasum: WARNING: 1 computed checksum did NOT match\n";
    Result r = run({"-c", sums});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "abc.txt: OK\n" + problems);
    EXPECT_EQ(r.Err, warnings);
    r = run({"--quiet", "-c", sums});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, problems);
    EXPECT_EQ(r.Err, warnings);
}

TEST_F(ChecksumCheckTest, SingularAndPluralWarnings) {
    Dir.Write("abc.txt", "abC");
    Dir.Write("sub/def.txt", "deF");
    const std::string sums = Dir.Write("x.md5", kMd5Abc + "  abc.txt\n" + kMd5Def +
                                                    "  sub/def.txt\nbad\n" + kMd5Abc + "  gone\n");
    const Result r = run({"-c", sums});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "sumorasum: gone: No such file or directory\n"
                     "sumorasum: WARNING: 1 line is improperly formatted\n"
                     "sumorasum: WARNING: 1 listed file could not be read\n"
                     "sumorasum: WARNING: 2 computed checksums did NOT match\n");
}

TEST_F(ChecksumCheckTest, NothingToCheckFails) {
    const std::string junk = Dir.Write("junk.md5", "no checksum here\n");
    Result r = run({"-c", junk});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "sumorasum: " + junk + ": no properly formatted checksum lines found\n");
    r = run({"-c", Dir.File("absent.md5")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "sumorasum: " + Dir.File("absent.md5") + ": No such file or directory\n");
    // One good file does not hide a bad one.
    const std::string good = Dir.Write("good.md5", kMd5Abc + "  abc.txt\n");
    r = run({"-c", good, junk});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "abc.txt: OK\n");
}

TEST_F(ChecksumCheckTest, OwnOutputChecksOk) {
    const Result hashed = run({Dir.File("abc.txt"), Dir.File("sub/def.txt")});
    ASSERT_EQ(hashed.Status, 0);
    const std::string sums = Dir.Write("out.txt", hashed.Out);
    const Result r = run({"-c", sums});
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::string expected;
    for (const char* name : {"abc.txt", "sub/def.txt"})
        for (int i = 0; i < 10; ++i)
            expected += Dir.File(name) + ": OK\n";
    EXPECT_EQ(r.Out, expected);
}

TEST_F(ChecksumCheckTest, NameWithLineBreakIsShownEscaped) {
    Dir.Write("two\nlines", "abc");
    const std::string sums = Dir.Write("x.md5", "\\" + kMd5Abc + "  two\\nlines\n");
    const Result r = run({"-c", sums});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "\\two\\nlines: OK\n");
}

// Root reads every file, so the command runs as nobody to meet one it may not read.
TEST_F(ChecksumCheckTest, UnreadableFileIsAnError) {
    ASSERT_EQ(::chmod(Dir.Path.c_str(), 0755), 0);
    Dir.Write("secret.txt", "abc");
    ASSERT_EQ(::chmod(Dir.File("secret.txt").c_str(), 0), 0);
    const std::string sums =
        Dir.Write("x.md5", kMd5Abc + "  abc.txt\n" + kMd5Abc + "  secret.txt\n");
    ::chmod(sums.c_str(), 0644);
    const std::string prefix =
        ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string command = prefix + SUMORASUM_EXE + std::string(" -c '") + sums + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("abc.txt: OK\n"), std::string::npos) << output;
    EXPECT_NE(output.find("secret.txt: FAILED open or read\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Permission denied"), std::string::npos) << output;
    EXPECT_NE(output.find("WARNING: 1 listed file could not be read"), std::string::npos) << output;
}

TEST_F(ChecksumCheckTest, HelpNamesTheOption) {
    const Result r = run({"--help"});
    EXPECT_NE(r.Out.find("-c, --check"), std::string::npos);
    EXPECT_NE(r.Out.find("--quiet"), std::string::npos);
}

} // namespace
