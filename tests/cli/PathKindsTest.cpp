// What sumorasum reads besides regular files, against md5sum on the same paths: standard
// input from a pipe, a FIFO with a writer, process substitution, character and block devices,
// and list entries naming any of these. Both must print the same lines, the same messages and
// exit with the same status.

#include "ShellRun.h"

#include <gtest/gtest.h>

namespace {

const std::string kExe = SUMORASUM_EXE;

struct PathCase {
    const char* Label;
    // Shell lines run in a folder holding x (the bytes "abc"); TOOL stands for md5sum or for
    // sumorasum in md5sum's form.
    const char* Command;
};

const PathCase kPaths[] = {
    {"Pipe", "printf abc | TOOL -"},
    {"FileAndPipe", "printf abc | TOOL x -"},
    {"PipeTwice", "printf abc | TOOL - -"},
    {"RedirectedFile", "TOOL - < x"},
    {"RedirectedFileReadOn", "{ head -c 1 >/dev/null; TOOL -; } < x"},
    {"ProcessSubstitution", "TOOL <(printf abc) x"},
    {"FifoWithWriter", "mkfifo f && { printf abc > f & } && TOOL f; wait"},
    {"FifoWriterLate", "mkfifo f && { { sleep 0.3; printf abc > f; } & TOOL f; wait; }"},
    {"DevNull", "TOOL /dev/null"},
    {"Missing", "TOOL x gone"},
    {"ReadError", "TOOL /proc/self/mem"},
    // Lists naming what is not a regular file.
    {"ListNamesDevNull", "TOOL /dev/null > l && TOOL -c l"},
    {"ListEntryDash", "printf x | TOOL - > s && printf x | TOOL -c s"},
    {"ListEntryDashFails", "printf x | TOOL - > s && printf y | TOOL -c s"},
    {"ListFromPipeNamesDash", "printf x | TOOL - > s && TOOL -c - < s"},
};

std::string command(const char* text, const std::string& tool) {
    std::string line = text;
    for (std::size_t at = 0; (at = line.find("TOOL", at)) != std::string::npos; at += tool.size())
        line.replace(at, 4, tool);
    return line;
}

class PathKinds : public testing::TestWithParam<PathCase> {};

TEST_P(PathKinds, ReadAsMd5sumReadsThem) {
    TempFolder folder;
    folder.Write("x", "abc");
    const PathCase& c = GetParam();
    const ShellResult theirs = RunShell(folder.Path.string(), command(c.Command, "md5sum"));
    TempFolder ours;
    ours.Write("x", "abc");
    const ShellResult mine =
        RunShell(ours.Path.string(), command(c.Command, "'" + kExe + "' -a md5 --untagged"));
    EXPECT_EQ(mine.Out, theirs.Out) << c.Command;
    EXPECT_EQ(mine.Err, AsOurs(theirs.Err, "md5sum")) << c.Command;
    EXPECT_EQ(mine.Status, theirs.Status) << c.Command;
}

INSTANTIATE_TEST_SUITE_P(Paths, PathKinds, testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.Label); });

// A folder's FIFOs are passed over with a note each, and do not hold the walk: the files
// around them are hashed.
TEST(PathKinds, FolderWalkPassesOverFifos) {
    TempFolder folder;
    folder.Write("d/a", "abc");
    folder.Write("d/c", "");
    const ShellResult r = RunShell(folder.Path.string(),
                                   "mkfifo d/b && timeout 10 '" + kExe + "' -a md5 --untagged d");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "900150983cd24fb0d6963f7d28e17f72  d/a\n"
                     "d41d8cd98f00b204e9800998ecf8427e  d/c\n");
    EXPECT_EQ(r.Err, "sumorasum: d/b: Not a regular file\n");
}

// A written USB stick is a block device: read to its size, as md5sum reads it. The test makes
// a loop device where it may (root, a kernel with loop devices), else it says why it skips.
TEST(PathKinds, BlockDeviceIsReadToItsSize) {
    TempFolder folder;
    const ShellResult setup = RunShell(
        folder.Path.string(), "head -c 3000000 /dev/urandom > img && losetup --find --show img");
    if (setup.Status != 0 || setup.Out.rfind("/dev/loop", 0) != 0)
        GTEST_SKIP() << "no loop device here: " << setup.Err;
    const std::string device = setup.Out.substr(0, setup.Out.find('\n'));
    // Block devices come in whole sectors: the image's tail is zeros to the sector's end.
    const ShellResult theirs = RunShell(folder.Path.string(), "md5sum " + device);
    const ShellResult mine =
        RunShell(folder.Path.string(), "'" + kExe + "' -a md5 --untagged " + device);
    RunShell(folder.Path.string(), "losetup -d " + device);
    EXPECT_EQ(theirs.Status, 0) << theirs.Err;
    EXPECT_EQ(mine.Out, theirs.Out);
    EXPECT_EQ(mine.Err, "");
    EXPECT_EQ(mine.Status, 0);
}

} // namespace
