// A portable copy of sumorasum without its Crypto++ module beside it: the types only that module
// computes (MD2, RipeMD128) are named once, every other type is computed, and the exit status
// says that something was left out.

#include "ShellRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kExe = SUMORASUM_EXE;
const std::string kMissing =
    "sumorasum: MD2, RipeMD128: not supported, libsumora-cryptopp.so was not found beside "
    "the program\n";

// Lines of text without those naming the types the module computes.
std::string withoutModuleTypes(const std::string& text) {
    std::string kept, line;
    for (std::size_t at = 0; at < text.size(); at += line.size() + 1) {
        line = text.substr(at, text.find('\n', at) - at);
        if (line.rfind("MD2 ", 0) != 0 && line.rfind("RipeMD128 ", 0) != 0)
            kept += line + "\n";
    }
    return kept;
}

class MissingModule : public testing::Test {
protected:
    void SetUp() override {
        Folder.Write("abc.txt", "abc");
        Alone = Programs.File("sumorasum");
        std::filesystem::copy_file(kExe, Alone);
    }
    ShellResult Run(const std::string& arguments) {
        return RunShell(Folder.Path.string(), "'" + Alone + "' " + arguments);
    }
    TempFolder Folder, Programs;
    std::string Alone;
};

TEST_F(MissingModule, TheOtherTypesAreComputedAndTheMissingOnesNamedOnce) {
    const ShellResult whole = RunShell(Folder.Path.string(), "'" + kExe + "' abc.txt abc.txt");
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    const ShellResult r = Run("abc.txt abc.txt");
    EXPECT_EQ(r.Out, withoutModuleTypes(whole.Out));
    EXPECT_NE(r.Out, whole.Out);
    EXPECT_EQ(r.Err, kMissing);
    EXPECT_EQ(r.Status, 1);
}

TEST_F(MissingModule, OnlyItsTypesAskedForGiveNoDigest) {
    const ShellResult r = Run("-a md2,ripemd128 abc.txt");
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, kMissing);
    EXPECT_EQ(r.Status, 1);
}

TEST_F(MissingModule, OtherTypesAloneAreUntouched) {
    const ShellResult r = Run("-a md5,sha256 abc.txt");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("MD5 (abc.txt) = 900150983cd24fb0d6963f7d28e17f72\n"), std::string::npos);
}

// In a list, an entry of such a type was not checked: no FAILED, whatever it is read beside.
TEST_F(MissingModule, ListEntriesOfItsTypesAreNotCheckedNorFailed) {
    Folder.Write("l.txt", "MD2 (abc.txt) = da853b0d3f88d99b30283a69e6ded6bb\n"
                          "MD5 (abc.txt) = 900150983cd24fb0d6963f7d28e17f72\n");
    const ShellResult r = Run("-c l.txt");
    EXPECT_EQ(r.Out, "abc.txt: FAILED open or read\nabc.txt: OK\n");
    EXPECT_EQ(r.Err, "sumorasum: abc.txt: MD2: not supported, libsumora-cryptopp.so was not "
                     "found beside the program\n"
                     "sumorasum: WARNING: 1 listed file could not be read\n");
    EXPECT_EQ(r.Status, 1);
}

} // namespace
