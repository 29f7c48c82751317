// sumorasum -c: the coreutils-style report of a checked checksum file.

#include "cli/SumoraSum.h"
#include "engine/HashTypes.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Runs a shell command; its standard output, and its exit status in status.
std::string shell(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int wait = ::pclose(pipe);
    status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return output;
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
                                 "sumorasum: 'gone too.txt': No such file or directory\n"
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

// Tags of every type, as sumorasum writes them, read back without a word added.
TEST_F(ChecksumCheckTest, OwnTagsOfEveryTypeCheckOk) {
    for (THashType t = htFirst; t <= htLast; ++t) {
        SCOPED_TRACE(HashTypeName(t));
        const Result hashed = run({"-a", HashTypeName(t), Dir.File("abc.txt")});
        ASSERT_EQ(hashed.Status, 0);
        ASSERT_EQ(hashed.Out.rfind(HashTypeName(t) + " (", 0), 0u) << hashed.Out;
        const Result r = run({"-c", Dir.Write("out.txt", hashed.Out)});
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, Dir.File("abc.txt") + ": OK\n");
        EXPECT_EQ(r.Err, "");
    }
}

const std::string kMd2Abc = "da853b0d3f88d99b30283a69e6ded6bb";
const std::string kCrcAbc = "352441C2";
const std::string kSha256Abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// A list that names no type: the type that matched is said on the OK line; where the name or a
// tag gives the type, the line stays md5sum's.
struct TypeSaidCase {
    const char* Label;
    const char* ListName;
    std::string Text;
    std::string Out;
};

class TypeSaid : public testing::TestWithParam<TypeSaidCase> {};

TEST_P(TypeSaid, OnlyWhenTheLengthToldIt) {
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    dir.Write("def.txt", "deF");
    const TypeSaidCase& c = GetParam();
    const Result r = run({"-c", dir.Write(c.ListName, c.Text)});
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Status, c.Out.find("FAILED") == std::string::npos ? 0 : 1) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, TypeSaid,
    testing::Values(
        TypeSaidCase{"Md5Unnamed", "checksums.txt",
                     kMd5Abc + "  abc.txt\n" + kMd5Def + "  def.txt\n",
                     "abc.txt: OK (MD5)\ndef.txt: FAILED\n"},
        // Other tools never write MD2 lists: 32 digits are not read as MD2 by their length,
        // unless our writer's comment says the list is ours.
        TypeSaidCase{"Md2Unnamed", "checksums.txt", kMd2Abc + "  abc.txt\n", "abc.txt: FAILED\n"},
        TypeSaidCase{"Md2OursUnnamed", "checksums.txt",
                     "; Generated by Sumora (1.0) on 2026-12-18 09:00:00\n" + kMd2Abc +
                         "  abc.txt\n",
                     "abc.txt: OK (MD2)\n"},
        TypeSaidCase{"Md5Named", "MD5SUMS", kMd5Abc + "  abc.txt\n", "abc.txt: OK\n"},
        TypeSaidCase{"Md2Tag", "checksums.txt", "MD2 (abc.txt) = " + kMd2Abc + "\n",
                     "abc.txt: OK\n"},
        TypeSaidCase{"SfvCrc", "list.txt", "abc.txt " + kCrcAbc + "\n", "abc.txt: OK\n"},
        // rhash --sfv --crc32c: eight digits that are not CRC32.
        TypeSaidCase{"SfvCrc32c", "x.sfv", "abc.txt 364b3fb7\n", "abc.txt: OK (CRC32C)\n"},
        TypeSaidCase{"SfvSha256Unnamed", "list.txt", "abc.txt " + kSha256Abc + "\n",
                     "abc.txt: OK (SHA256)\n"}),
    [](const testing::TestParamInfo<TypeSaidCase>& info) { return std::string(info.param.Label); });

// A line whose digest cannot be of the type the list's name says is improperly formatted, as
// md5sum has it, with one warning for the list: read by its length it could pass as any type.
// ".sfv" names the form, which our writer lays out for every type.
TEST_F(ChecksumCheckTest, MisnamedLinesAreBadWithOneWarning) {
    const std::string md5 = Dir.Write("x.md5", kCrcAbc + "  abc.txt\n" + kMd5Abc + "  abc.txt\n" +
                                                   kSha256Abc + "  abc.txt\n");
    const Result r = run({"-c", md5});
    EXPECT_EQ(r.Out, "abc.txt: OK\n");
    EXPECT_EQ(r.Err, "sumorasum: WARNING: " + md5 +
                         ": its name says MD5, but it holds digests of another length; those "
                         "lines were not checked\n"
                         "sumorasum: WARNING: 2 lines are improperly formatted\n");
    EXPECT_EQ(r.Status, 0);

    const std::string sfv =
        Dir.Write("x.sfv", "abc.txt " + kSha256Abc + "\nsub/def.txt " + kSha256Abc + "\n");
    const Result s = run({"-c", sfv});
    EXPECT_EQ(s.Out, "abc.txt: OK (SHA256)\nsub/def.txt: FAILED\n");
    EXPECT_EQ(s.Err, "sumorasum: WARNING: 1 computed checksum did NOT match\n");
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
    int status = 0;
    const std::string output = shell(command, status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("abc.txt: OK\n"), std::string::npos) << output;
    EXPECT_NE(output.find("secret.txt: FAILED open or read\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Permission denied"), std::string::npos) << output;
    EXPECT_NE(output.find("WARNING: 1 listed file could not be read"), std::string::npos) << output;
}

// Lines md5sum reads in its own way: sumorasum reads them the same, in a list whose name says
// it is an MD5 list.
struct Md5sumCase {
    const char* Label;
    std::string Text;
};

class ReadsAsMd5sum : public testing::TestWithParam<Md5sumCase> {};

TEST_P(ReadsAsMd5sum, SameReportAndStatus) {
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    dir.Write("352441C2", "zzz");
    dir.Write(kMd5Abc, "abc");
    dir.Write("20231231", "abc");
    const std::string list = dir.Write("x.md5", GetParam().Text);
    int status = 0;
    const std::string expected =
        shell("cd '" + dir.Path.string() + "' && md5sum -c x.md5 2>/dev/null", status);
    const Result r = run({"-c", list});
    EXPECT_EQ(r.Out, expected);
    EXPECT_EQ(r.Status, status) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadsAsMd5sum,
    testing::Values(
        // Read as SFV, these would name the file the digest is made of.
        Md5sumCase{"OneSpaceAndACrcLikeName", kMd5Abc + " 352441C2\n"},
        Md5sumCase{"OneSpaceAndADateLikeName", kMd5Abc + " 20231231\n"},
        Md5sumCase{"LeadingSpaces", "   " + kMd5Abc + "  abc.txt\n"},
        Md5sumCase{"LeadingTab", "\t" + kMd5Abc + "  abc.txt\n"},
        Md5sumCase{"TabAfterTheDigest", kMd5Abc + "\tabc.txt\n"},
        Md5sumCase{"SpaceAndTabAfterTheDigest", kMd5Abc + " \tabc.txt\n"},
        Md5sumCase{"NulEndsTheLine", kMd5Abc + "  abc.txt" + std::string(1, '\0') + "junk\n" +
                                         kMd5Abc + "  20231231\n"},
        Md5sumCase{"CarriageReturns", kMd5Abc + "  abc.txt\r\n" + kMd5Abc + "  352441C2\r\n"}),
    [](const testing::TestParamInfo<Md5sumCase>& info) { return std::string(info.param.Label); });

// A list from a pipe names files relative to the current folder: there is no folder of its own.
// (Nor a name that tells the type: the OK line says it.)
TEST_F(ChecksumCheckTest, ListFromAPipeNamesFilesFromTheCurrentFolder) {
    const std::string folder = Dir.Path.string();
    const std::string line = "printf '%s  abc.txt\\n' " + kMd5Abc;
    int status = 0;
    EXPECT_EQ(
        shell("cd '" + folder + "' && " + line + " | " + SUMORASUM_EXE + " -c /dev/stdin", status),
        "abc.txt: OK (MD5)\n");
    EXPECT_EQ(status, 0);
    // So does a FIFO, wherever it lies; a list in a folder keeps its folder.
    ASSERT_EQ(::mkfifo(Dir.File("sub/fifo").c_str(), 0600), 0);
    EXPECT_EQ(shell("cd '" + folder + "' && (" + line + " > sub/fifo &) && " + SUMORASUM_EXE +
                        " -c sub/fifo",
                    status),
              "abc.txt: OK (MD5)\n");
    EXPECT_EQ(status, 0);
}

TEST_F(ChecksumCheckTest, AReadErrorIsReportedAfterWhatWasRead) {
    // A folder opens but cannot be read.
    const Result r = run({"-c", Dir.File("sub")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "sumorasum: " + Dir.File("sub") + ": Is a directory\n");
}

TEST_F(ChecksumCheckTest, HelpNamesTheOption) {
    const Result r = run({"--help"});
    EXPECT_NE(r.Out.find("-c, --check"), std::string::npos);
    EXPECT_NE(r.Out.find("--quiet"), std::string::npos);
}

// Lists of the newer types as the other tools write them check OK, and a changed file FAILED.
// The files: a short one, one in a sub-folder, and one of many BLAKE3 chunks and XXH3 stripes.
struct PeerListCase {
    const char* Label;
    const char* Writer; // run in the folder with the file names after it, output to List
    const char* List;
};

class PeerLists : public testing::TestWithParam<PeerListCase> {};

std::string bigInput() {
    std::string s(102400, '\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = char(i % 251);
    return s;
}

const char* const kPeerFiles = " abc.txt sub/def.txt big.bin";

TEST_P(PeerLists, SumorasumChecksThem) {
    const PeerListCase& c = GetParam();
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    dir.Write("sub/def.txt", "def");
    dir.Write("big.bin", bigInput());
    const std::string folder = "cd '" + dir.Path.string() + "' && ";
    int status = 0;
    shell(folder + c.Writer + kPeerFiles + " > " + c.List, status);
    ASSERT_EQ(status, 0) << c.Writer;
    const std::string list = dir.File(c.List);
    const std::string written = TempFolder::Read(list);
    ASSERT_FALSE(written.empty());

    Result r = run({"-c", list});
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err << written;
    EXPECT_EQ(r.Err, "");
    // One line per entry, every one OK, each file named.
    const auto entries = std::count(written.begin(), written.end(), '\n');
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), entries) << r.Out;
    for (const char* name : {"abc.txt: OK\n", "sub/def.txt: OK\n", "big.bin: OK\n"})
        EXPECT_NE(r.Out.find(name), std::string::npos) << name << "\n" << r.Out;

    std::string big = bigInput();
    big[70000] ^= 1;
    dir.Write("big.bin", big);
    r = run({"-c", list});
    EXPECT_EQ(r.Status, 1) << r.Out;
    EXPECT_NE(r.Out.find("big.bin: FAILED\n"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("big.bin: OK\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("abc.txt: OK\n"), std::string::npos) << r.Out;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, PeerLists,
    testing::Values(
        PeerListCase{"B3sum", "b3sum", "B3SUMS"}, PeerListCase{"B3sumB3", "b3sum", "list.b3"},
        PeerListCase{"B2sum", "b2sum", "B2SUMS"}, PeerListCase{"B2sumB2", "b2sum", "list.b2"},
        PeerListCase{"B2sumTag", "b2sum --tag", "list.txt"},
        PeerListCase{"Sha224sum", "sha224sum", "SHA224SUMS"},
        PeerListCase{"Sha384sumTag", "sha384sum --tag", "checksums.txt"},
        PeerListCase{"XxhsumH3", "xxhsum -H3", "list.txt"},
        PeerListCase{"XxhsumH2", "xxhsum -H2", "list.xxh128"},
        PeerListCase{"XxhsumH2Tag", "xxhsum -H2 --tag", "list.txt"},
        PeerListCase{"RhashBsdSha3", "rhash --bsd --sha3-224 --sha3-256 --sha3-384 --sha3-512",
                     "list.txt"},
        PeerListCase{"RhashBsdBlake2Crc32c", "rhash --bsd --blake2b --blake2s --crc32c",
                     "list.txt"},
        PeerListCase{"RhashSha3_256", "rhash --sha3-256", "list.sha3-256"},
        PeerListCase{"RhashCrc32c", "rhash --crc32c", "list.crc32c"}),
    [](const testing::TestParamInfo<PeerListCase>& info) { return std::string(info.param.Label); });

// What sumorasum -a prints for the newer types, kept as a list, passes the other tools' checks,
// and fails them once a file changed. (b3sum -c reads no tag lines; it checks the window's sum
// lists instead, in the export tests.)
struct OwnListCase {
    const char* Label;
    const char* Types;
    const char* Checker; // the list's name follows
};

class OwnListsForPeers : public testing::TestWithParam<OwnListCase> {};

TEST_P(OwnListsForPeers, ThePeerAcceptsThem) {
    const OwnListCase& c = GetParam();
    TempFolder dir;
    dir.Write("abc.txt", "abc");
    dir.Write("sub/def.txt", "def");
    dir.Write("big.bin", bigInput());
    const std::string folder = "cd '" + dir.Path.string() + "' && ";
    int status = 0;
    shell(folder + SUMORASUM_EXE + " -a " + c.Types + kPeerFiles + " > out.txt", status);
    ASSERT_EQ(status, 0);
    const std::string written = TempFolder::Read(dir.File("out.txt"));
    std::string output = shell(folder + c.Checker + " out.txt 2>&1", status);
    EXPECT_EQ(status, 0) << output << written;
    for (const char* name : {"abc.txt", "sub/def.txt", "big.bin"})
        EXPECT_NE(output.find(name), std::string::npos) << name << "\n" << output;

    std::string big = bigInput();
    big[70000] ^= 1;
    dir.Write("big.bin", big);
    output = shell(folder + c.Checker + " out.txt 2>&1", status);
    EXPECT_NE(status, 0) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, OwnListsForPeers,
    testing::Values(OwnListCase{"BLAKE2b", "BLAKE2b", "b2sum -c"},
                    OwnListCase{"XXH3", "XXH3", "xxhsum -c"},
                    OwnListCase{"XXH128", "xxh128", "xxhsum -c"},
                    OwnListCase{"SHA224", "SHA224", "sha224sum -c"},
                    OwnListCase{"SHA384", "sha384", "sha384sum -c"},
                    OwnListCase{"SHA3", "SHA3-224,SHA3-256,SHA3-384,SHA3-512", "rhash -c"},
                    OwnListCase{"BLAKE2sAndCRC32C", "blake2s,crc32c,BLAKE2b", "rhash -c"}),
    [](const testing::TestParamInfo<OwnListCase>& info) { return std::string(info.param.Label); });

} // namespace
