#include "cli/SumoraSum.h"
#include "engine/HashResults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Result {
    int Status;
    std::string Out, Err;
};

Result run(std::vector<std::string> args) {
    std::ostringstream out, err;
    int status = SumoraSumMain(args, out, err);
    return {status, out.str(), err.str()};
}

enum class TOutput { Pipe, DevFull, Closed };

// Runs a command (no shell: names may hold anything) with its standard output going to a
// pipe, /dev/full or nowhere (closed); standard error is always captured.
Result spawn(const std::vector<std::string>& argv, TOutput output = TOutput::Pipe,
             const std::string& folder = {}) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {-1, "", "pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::dup2(err[1], 2);
        if (output == TOutput::Pipe)
            ::dup2(out[1], 1);
        else if (output == TOutput::DevFull)
            ::dup2(::open("/dev/full", O_WRONLY), 1);
        else
            ::close(1);
        ::close(out[0]);
        ::close(err[0]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    auto drain = [](int fd) {
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            text.append(buf, std::size_t(n));
        ::close(fd);
        return text;
    };
    // Both pipes hold far less than a pipe's buffer in these tests, so reading one after the
    // other cannot block the child.
    Result r{};
    r.Out = drain(out[0]);
    r.Err = drain(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class SumoraSumTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sumorasum-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        std::ofstream(Dir / "abc.txt", std::ios::binary) << "abc";
        std::ofstream(Dir / "empty", std::ios::binary);
        std::ofstream(Dir / "with space ü.bin", std::ios::binary) << "abc";
        fs::create_directory(Dir / "folder");
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string path(const char* name) const { return (Dir / name).string(); }
    fs::path Dir;
};

TEST_F(SumoraSumTest, TheTenClassicTypesInAscendingOrderByDefault) {
    const std::string p = path("abc.txt");
    Result r = run({p});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, "CRC32 (" + p +
                         ") = 352441C2\n"
                         "MD2 (" +
                         p +
                         ") = da853b0d3f88d99b30283a69e6ded6bb\n"
                         "MD4 (" +
                         p +
                         ") = a448017aaf21d8525fc10ae87aa6729d\n"
                         "MD5 (" +
                         p +
                         ") = 900150983cd24fb0d6963f7d28e17f72\n"
                         "SHA1 (" +
                         p +
                         ") = a9993e364706816aba3e25717850c26c9cd0d89d\n"
                         "SHA256 (" +
                         p +
                         ") = BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\n"
                         "SHA512 (" +
                         p +
                         ") = DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
                         "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F\n"
                         "RipeMD128 (" +
                         p +
                         ") = C14A12199C66E4BA84636B0F69144C77\n"
                         "RipeMD160 (" +
                         p +
                         ") = 8EB208F7E05D987A9B044A8E98C6B087F15A0BFC\n"
                         "ED2K (" +
                         p + ") = a448017aaf21d8525fc10ae87aa6729d\n");
}

TEST_F(SumoraSumTest, ChosenTypesComeOutAscendingWhateverTheirOrder) {
    const std::string e = path("empty"), s = path("with space ü.bin");
    for (const char* flag : {"-a", "--algorithms"}) {
        Result r = run({flag, "SHA1,CRC32,SHA1", e, s});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, "CRC32 (" + e +
                             ") = 00000000\n"
                             "SHA1 (" +
                             e +
                             ") = da39a3ee5e6b4b0d3255bfef95601890afd80709\n"
                             "CRC32 (" +
                             s +
                             ") = 352441C2\n"
                             "SHA1 (" +
                             s + ") = a9993e364706816aba3e25717850c26c9cd0d89d\n");
    }
    EXPECT_EQ(run({"-aMD5", e}).Out, "MD5 (" + e + ") = d41d8cd98f00b204e9800998ecf8427e\n");
    EXPECT_EQ(run({"-a", "md5", e}).Out, run({"-aMD5", e}).Out) << "names in any case";
    // all is every type, the ten of the default first.
    const std::string every = run({"--algorithms=all", e}).Out;
    const std::string ten = run({e}).Out;
    EXPECT_EQ(std::count(ten.begin(), ten.end(), '\n'), 10);
    EXPECT_EQ(std::count(every.begin(), every.end(), '\n'), htLast);
    EXPECT_EQ(every.rfind(ten, 0), 0u);
    EXPECT_EQ(run({"-a", "ALL", e}).Out, every);
}

// The newer types by name in any case, printed with their names as the other tools tag them,
// in lower case as they print them; the digests are the published ones and the other tools'.
TEST_F(SumoraSumTest, NewerTypesAsTheirToolsTagThem) {
    const std::string p = path("abc.txt");
    Result r = run({"-a",
                    "crc64,CRC32C,xxh128,Xxh3,blake3,BLAKE2S,blake2b,sha3-512,SHA3-384,Sha3-256,"
                    "sha3-224,sha384,SHA224",
                    p});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::pair<const char*, const char*> lines[] = {
        {"SHA224", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {"SHA384", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2"
                   "358baeca134c825a7"},
        {"SHA3-224", "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
        {"SHA3-256", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
        {"SHA3-384", "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927a"
                     "c7f539f1edf228376d25"},
        {"SHA3-512", "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192a"
                     "f3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0"},
        {"BLAKE2b", "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab79"
                    "2dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
        {"BLAKE2s", "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982"},
        {"BLAKE3", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"},
        {"XXH3", "78af5f94892f3950"},
        {"XXH128", "06b05ab6733a618578af5f94892f3950"},
        {"CRC32C", "364b3fb7"},
        {"CRC64", "2cd8094a1a277627"}, // xz's check of "abc"
    };
    std::string expected;
    for (const auto& [name, digest] : lines)
        expected += std::string(name) + " (" + p + ") = " + digest + "\n";
    EXPECT_EQ(r.Out, expected);
    // xxhsum -H3 prints the same line for the same file.
    fs::current_path(Dir);
    FILE* pipe = popen(("cd '" + Dir.string() + "' && xxhsum -H3 abc.txt").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    const std::size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(buffer, n), run({"-a", "XXH3", "abc.txt"}).Out);
}

// Loading a digest library costs each start of the program time: each is loaded only for its
// types, and outside the sanitizer builds the program carries its own C++ runtime (the loader's
// own report names every library it opens).
TEST_F(SumoraSumTest, DigestLibrariesAreLoadedOnlyForTheirTypes) {
    struct TCase {
        std::string Types;
        bool RHash, ISAL;
        std::optional<bool> OpenSSL; // librhash opens libcrypto for types it hands over to it
        bool CryptoPP;
    };
    for (const TCase& c : {TCase{"XXH3,BLAKE3", false, false, false, false},
                           TCase{"CRC32,CRC64", false, true, false, false},
                           TCase{"MD5,SHA512", true, false, std::nullopt, false},
                           TCase{"SHA3-256", false, false, true, false},
                           TCase{"MD2,RipeMD128", false, false, false, true}}) {
        const Result r =
            spawn({"env", "LD_DEBUG=files", SUMORASUM_EXE, "-a", c.Types, path("abc.txt")});
        EXPECT_EQ(r.Status, 0) << c.Types;
        const auto loaded = [&r](const char* library) {
            return r.Err.find(library) != std::string::npos;
        };
        EXPECT_EQ(loaded("librhash.so"), c.RHash) << c.Types;
        EXPECT_EQ(loaded("libisal.so"), c.ISAL) << c.Types;
        if (c.OpenSSL) {
            EXPECT_EQ(loaded("libcrypto.so"), *c.OpenSSL) << c.Types;
        }
        EXPECT_EQ(loaded("libcrypto++.so"), c.CryptoPP) << c.Types;
#ifdef SUMORASUM_OWN_CXX_RUNTIME
        // Crypto++ itself needs the shared runtime.
        EXPECT_EQ(loaded("libstdc++.so"), c.CryptoPP) << c.Types;
#endif
    }
}

TEST_F(SumoraSumTest, BadPathsAreReportedAndTheRestHashed) {
    std::ofstream(Dir / "folder" / "inside.txt", std::ios::binary) << "abc";
    const std::string missing = path("missing"), inside = path("folder/inside.txt"),
                      good = path("abc.txt");
    Result r = run({"-a", "MD5", missing, path("folder"), good});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "MD5 (" + inside +
                         ") = 900150983cd24fb0d6963f7d28e17f72\n"
                         "MD5 (" +
                         good + ") = 900150983cd24fb0d6963f7d28e17f72\n");
    EXPECT_EQ(r.Err, "sumorasum: " + missing + ": No such file or directory\n");
}

TEST_F(SumoraSumTest, AFolderStandsForItsFilesThenThoseOfItsVisibleSubFolders) {
    const fs::path top = Dir / "folder";
    fs::create_directories(top / "sub");
    fs::create_directories(top / ".secret");
    std::ofstream(top / "top.txt", std::ios::binary) << "abc";
    std::ofstream(top / ".hidden.txt", std::ios::binary) << "abc";
    std::ofstream(top / "sub" / "deep.txt", std::ios::binary);
    std::ofstream(top / ".secret" / "not-searched.txt", std::ios::binary);
    fs::create_directory_symlink(".", top / "sub" / "loop");
    fs::create_directory_symlink("..", top / "sub" / "up");

    // A trailing "/" is not doubled in the printed paths.
    Result r = run({"-a", "CRC32", top.string() + "/"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    std::vector<std::string> lines;
    std::istringstream in(r.Out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << r.Out;
    // The folder's own files in byte order, then the sub-folder's.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"CRC32 (" + path("folder/.hidden.txt") + ") = 352441C2",
                                        "CRC32 (" + path("folder/top.txt") + ") = 352441C2",
                                        "CRC32 (" + path("folder/sub/deep.txt") + ") = 00000000"}));
}

// What a folder holds is read only when it is a regular file: a FIFO there would wait for a
// writer, a device (here through a link) may never end. Each is named once and passed over.
TEST_F(SumoraSumTest, FifosAndDevicesInAFolderAreRefusedWithoutWaiting) {
    const fs::path folder = Dir / "odd";
    fs::create_directories(folder);
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "zero");
    std::ofstream(folder / "abc.txt", std::ios::binary) << "abc";
    Result r = run({"-a", "CRC32", folder.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "CRC32 (" + (folder / "abc.txt").string() + ") = 352441C2\n");
    EXPECT_EQ(r.Err, "sumorasum: " + fifo +
                         ": Not a regular file\n"
                         "sumorasum: " +
                         (folder / "zero").string() + ": Not a regular file\n");
}

TEST_F(SumoraSumTest, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> Args;
        const char* ErrorStart;
    };
    const std::string p = path("abc.txt");
    const Case cases[] = {
        {{"-a", "whirlpool", p},
         "sumorasum: unknown hash type 'whirlpool'; valid names: CRC32,MD2,MD4,MD5,SHA1,"
         "SHA256,SHA512,RipeMD128,RipeMD160,ED2K,SHA224,SHA384,SHA3-224,SHA3-256,SHA3-384,"
         "SHA3-512,BLAKE2b,BLAKE2s,BLAKE3,XXH3,XXH128,CRC32C,CRC64,XXH64,XXH32,all\n"},
        // Other tools' spellings are for reading lists; -a takes the names alone.
        {{"-a", "RMD160", p}, "sumorasum: unknown hash type 'RMD160'"},
        {{"-a", "SHA3_256", p}, "sumorasum: unknown hash type 'SHA3_256'"},
        {{"-a", "b3", p}, "sumorasum: unknown hash type 'b3'"},
        {{"-a", ",", p}, "sumorasum: no hash type given"},
        {{p, "-a"}, "sumorasum: -a needs a list of hash types"},
        {{"--bogus", p}, "sumorasum: unrecognized option '--bogus'\n"},
        {{"-x", p}, "sumorasum: invalid option -- 'x'\n"},
        {{"-cwx", p}, "sumorasum: invalid option -- 'x'\n"},
        {{"--s", p},
         "sumorasum: option '--s' is ambiguous; possibilities: '--status' '--strict'\n"},
        {{"--zero=1", p}, "sumorasum: option '--zero' doesn't allow an argument\n"},
        {{"--tag", "-t", p}, "sumorasum: --tag does not support --text mode\n"},
        {{"-cz", p}, "sumorasum: the --zero option is not supported when verifying checksums\n"},
        {{"--update"}, "sumorasum: --update needs a CHECKSUMFILE\n"},
        {{"--threads", "0", p}, "sumorasum: --threads needs a whole number from 1 to 9999\n"},
        {{"--threads=-1", p}, "sumorasum: --threads needs a whole number"},
        {{"--threads=two", p}, "sumorasum: --threads needs a whole number"},
        {{"--threads=", p}, "sumorasum: --threads needs a whole number"},
        {{p, "--threads"}, "sumorasum: --threads needs a whole number"},
    };
    for (const Case& c : cases) {
        Result r = run(c.Args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.rfind(c.ErrorStart, 0), 0u) << r.Err;
        // As coreutils: the one line, then where to look, never the whole help.
        const std::string hint = "Try 'sumorasum --help' for more information.\n";
        EXPECT_TRUE(r.Err.ends_with("\n" + hint)) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 2) << r.Err;
    }
}

// Large enough for the types to be split over threads; the digests must not depend on how many.
TEST_F(SumoraSumTest, ThreadsChangeNothingButTheSpeed) {
    std::string data(3 * 262144 + 17, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char((i * 2654435761u) >> 13);
    std::ofstream(Dir / "large.bin", std::ios::binary) << data;
    const std::string p = path("large.bin");
    Result one = run({"--threads", "1", p});
    EXPECT_EQ(one.Status, 0);
    EXPECT_EQ(std::count(one.Out.begin(), one.Out.end(), '\n'), 10);
    for (const char* threads : {"--threads=2", "--threads=3", "--threads=64"})
        EXPECT_EQ(run({threads, p}).Out, one.Out) << threads;
    EXPECT_EQ(run({p}).Out, one.Out);
}

TEST_F(SumoraSumTest, DoubleDashEndsOptions) {
    std::ofstream(Dir / "-a", std::ios::binary) << "abc";
    fs::current_path(Dir);
    Result r = run({"-a", "CRC32", "--", "-a"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "CRC32 (-a) = 352441C2\n");
}

TEST_F(SumoraSumTest, HelpAndVersion) {
    Result help = run({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: sumorasum [-a TYPES] [PATH]..."), std::string::npos);
    EXPECT_NE(help.Out.find("--threads N"), std::string::npos);
    // The default is the classic ten, named; the newer types are named apart from them.
    const std::size_t classic = help.Out.find("without -a, the ten classic types:\n");
    ASSERT_NE(classic, std::string::npos) << help.Out;
    const std::size_t ten =
        help.Out.find("CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K\n", classic);
    const std::size_t newer = help.Out.find("SHA224,SHA384,SHA3-224,SHA3-256,SHA3-384,SHA3-512,"
                                            "BLAKE2b,BLAKE2s,BLAKE3,XXH3,XXH128,CRC32C,CRC64,"
                                            "XXH64,XXH32\n");
    EXPECT_NE(ten, std::string::npos) << help.Out;
    EXPECT_NE(newer, std::string::npos) << help.Out;
    EXPECT_LT(ten, newer);
    Result version = run({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("sumorasum ", 0), 0u);
}

TEST_F(SumoraSumTest, TheInstalledCommandGivesTheSameExitStatus) {
    const std::string cmd = std::string(SUMORASUM_EXE) + " -a CRC32 '" + path("abc.txt") + "' '" +
                            path("missing") + "' 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    int status = pclose(pipe);
    EXPECT_EQ(std::string(line), "CRC32 (" + path("abc.txt") + ") = 352441C2\n");
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

struct WriteErrorCase {
    const char* Name;
    TOutput Output;
    std::vector<std::string> Args; // after the command; "FILE" stands for abc.txt
};

void PrintTo(const WriteErrorCase& c, std::ostream* os) {
    *os << c.Name;
}

class SumoraSumWriteError : public SumoraSumTest,
                            public testing::WithParamInterface<WriteErrorCase> {};

// As coreutils: output that cannot be written is an error, named on standard error.
TEST_P(SumoraSumWriteError, IsReportedWithExitStatusOne) {
    const WriteErrorCase& c = GetParam();
    if (c.Output == TOutput::DevFull && !fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    std::vector<std::string> argv{SUMORASUM_EXE};
    for (const std::string& a : c.Args)
        argv.push_back(a == "FILE" ? path("abc.txt") : a);
    const Result r = spawn(argv, c.Output);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "sumorasum: write error\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SumoraSumWriteError,
    testing::Values(WriteErrorCase{"FullDisk", TOutput::DevFull, {"-a", "MD5", "FILE"}},
                    WriteErrorCase{"ClosedOutput", TOutput::Closed, {"-a", "MD5", "FILE"}},
                    WriteErrorCase{"AllTypesToAFullDisk", TOutput::DevFull, {"FILE"}},
                    WriteErrorCase{"HelpToAFullDisk", TOutput::DevFull, {"--help"}},
                    WriteErrorCase{"VersionWithClosedOutput", TOutput::Closed, {"--version"}}),
    [](const testing::TestParamInfo<WriteErrorCase>& info) { return info.param.Name; });

TEST_F(SumoraSumTest, AWriteErrorAndAMissingFileAreBothNamed) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Result r =
        spawn({SUMORASUM_EXE, "-a", "CRC32", path("abc.txt"), path("missing")}, TOutput::DevFull);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("sumorasum: " + path("missing") + ": "), std::string::npos) << r.Err;
    EXPECT_TRUE(r.Err.ends_with("sumorasum: write error\n")) << r.Err;
}

// Names that would break a line are escaped as md5sum --tag does, so no line can be forged.
TEST_F(SumoraSumTest, NamesWithLineBreaksOrBackslashesAreEscapedAsMd5sumTagDoes) {
    const std::vector<std::string> names = {"plain.txt",
                                            "a\nb",
                                            "c\\d",
                                            "e\rf",
                                            "x) = 00000000000000000000000000000000\nMD5 (y",
                                            "back\\slash\nand break"};
    std::vector<std::string> argv{SUMORASUM_EXE, "-a", "MD5"};
    std::vector<std::string> md5sum{"md5sum", "--tag"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::ofstream(Dir / names[i], std::ios::binary) << "content " << i;
        argv.push_back(names[i]);
        md5sum.push_back(names[i]);
    }
    const Result ours = spawn(argv, TOutput::Pipe, Dir.string());
    const Result theirs = spawn(md5sum, TOutput::Pipe, Dir.string());
    ASSERT_EQ(theirs.Status, 0) << theirs.Err;
    EXPECT_EQ(ours.Status, 0) << ours.Err;
    EXPECT_EQ(ours.Out, theirs.Out);
    // One line per file, whatever the names hold.
    EXPECT_EQ(std::count(ours.Out.begin(), ours.Out.end(), '\n'), std::ptrdiff_t(names.size()));
    EXPECT_NE(ours.Out.find("\\MD5 (a\\nb) = "), std::string::npos) << ours.Out;
    EXPECT_TRUE(ours.Out.starts_with("MD5 (plain.txt) = ")) << ours.Out;

    // md5sum -c reads the lines back to the same files.
    std::ofstream(Dir / "sums", std::ios::binary) << ours.Out;
    const Result check = spawn({"md5sum", "-c", "sums"}, TOutput::Pipe, Dir.string());
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
}

// The CRC-32 of zlib and SFV, bit by bit: the digests are checked without the engine.
std::uint32_t crc32Of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= std::uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A folder of thousands of files is hashed while it is walked, and never more than
// kMostFilesWaiting of its files are given out and unreported at once: what a run holds does
// not grow with the number of files. Each report still comes in the order walked with the digest of
// its own file, an unreadable file in its place among them, on one worker or several.
TEST_F(SumoraSumTest, AFolderOfThousandsOfFilesIsHashedWithABoundedNumberInFlight) {
    const fs::path many = Dir / "many";
    fs::create_directories(many / "sub");
    constexpr int kFiles = 3000;
    // The folder's own files come first, then its sub-folder's.
    std::string expected;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d", i);
        const fs::path file = i < 2500 ? many / name : many / "sub" / name;
        std::ofstream(file, std::ios::binary) << name;
        char digest[9];
        std::snprintf(digest, sizeof digest, "%08X", crc32Of(name));
        expected += file.string() + " " + digest + "\n";
        if (i == 1234) {
            // Sorted right after f1234, and refused without being opened.
            const std::string fifo = (many / "f1234-fifo").string();
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            expected += "sumorasum: " + fifo + ": Not a regular file\n";
        }
    }

    for (const int threads : {1, 2, 4}) {
        std::ostringstream log;
        THashRunStats stats;
        const int status = HashFiles(
            {many.string()}, HashTypeBit(htCRC32), threads,
            [&log](const THashFile& file) {
                log << file.FileName << " " << file.Hashes.GetHash(htCRC32) << "\n";
            },
            log, &stats);
        EXPECT_EQ(status, 1) << threads;
        EXPECT_EQ(log.str(), expected) << threads;
        EXPECT_GT(stats.MostWaiting, 0u) << threads;
        EXPECT_LE(stats.MostWaiting, kMostFilesWaiting) << threads;
    }
}

} // namespace
