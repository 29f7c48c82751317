/*
 * Creates a temporary folder with entries of several kinds and checks the attributes, size and
 * times GetFileProperties reports for them. Every test gets its own folder from SetUp, and
 * TearDown removes it with all that the test added. Some tests change modes, times or lengths
 * through system calls before reading the properties, and the read-only bit is handled apart
 * because it depends on the user.
 */
#include "engine/FileProperties.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FilePropertiesTest : public testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, since mkdtemp writes the chosen name over the X
        // characters.
        char tmpl[] = "/tmp/sumora-props-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        std::ofstream(Dir / "plain.txt") << "hello";
        std::ofstream(Dir / ".hidden") << "x";
        fs::create_directory(Dir / "sub");
        fs::create_symlink(Dir / "plain.txt", Dir / "link");
        fs::create_symlink(Dir / "gone", Dir / "dangling");
        ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(Dir); }

    TFileProperties read(const fs::path& p) {
        TFileProperties props;
        EXPECT_TRUE(GetFileProperties(p.string(), props)) << p;
        EXPECT_TRUE(props.Valid);
        return props;
    }

    fs::path Dir;
};

TEST_F(FilePropertiesTest, AttributeBitsByKind) {
    struct Case {
        const char* Name;
        std::uint32_t Attributes;
        // A negative size means the size is not compared for this entry.
        std::int64_t Size;
    };
    const Case cases[] = {
        {"plain.txt", faArchive, 5},
        {".hidden", faHidden | faArchive, 1},
        {"sub", faDirectory, -1},
        {"link", faSymLink | faArchive, 5}, // a link reports its target, marked as a link
        {"dangling", faSymLink, -1},
        {"fifo", faSysFile, 0},
    };
    for (const Case& c : cases) {
        TFileProperties p = read(Dir / c.Name);
        // The read-only bit depends on who runs the test; it is checked on its own below.
        EXPECT_EQ(p.Attributes & ~std::uint32_t(faReadOnly), c.Attributes) << c.Name;
        if (c.Size >= 0) {
            EXPECT_EQ(p.Size, c.Size) << c.Name;
        }
    }
}

TEST_F(FilePropertiesTest, ReadOnlyFollowsWriteAccess) {
    const fs::path p = Dir / "plain.txt";
    EXPECT_EQ(read(p).Attributes & faReadOnly, 0u);
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    const bool mayWrite = access(p.c_str(), W_OK) == 0; // root may write anyway
    EXPECT_EQ((read(p).Attributes & faReadOnly) != 0, !mayWrite);
}

// Runs as an unprivileged user (see tests/CMakeLists.txt), for whom mode 444 means read-only.
class FilePropertiesAsUser : public FilePropertiesTest {};

TEST_F(FilePropertiesAsUser, AFileWithoutWritePermissionIsReadOnly) {
    // Root passes the write check whatever the mode, so the result below would mean nothing for
    // it.
    ASSERT_NE(geteuid(), 0u) << "meant to run as an unprivileged user";
    const fs::path p = Dir / "plain.txt";
    EXPECT_EQ(read(p).Attributes & faReadOnly, 0u);
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    EXPECT_NE(read(p).Attributes & faReadOnly, 0u);
}

TEST_F(FilePropertiesTest, ModifiedTimeIsTheFileTime) {
    const fs::path p = Dir / "plain.txt";
    // The first entry is the access time, left as it is by UTIME_OMIT; the second is the
    // modification time, half a second past 1700000000.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    TFileProperties props = read(p);
    EXPECT_DOUBLE_EQ(props.Modified, UnixTimeToLocalDateTime(1700000000, 500000000));
    EXPECT_GE(props.Created, 0.0); // 0 where the file system keeps no birth time
}

TEST_F(FilePropertiesTest, SparseFileBeyondFourGiB) {
    const fs::path p = Dir / "sparse.bin";
    // That is 5,368,709,127 bytes; kept in 32 bits it would come out as 1,073,741,831. ftruncate
    // sets the length without writing data, so a file system with sparse files needs hardly any
    // space for it.
    const std::int64_t size = 5LL * 1024 * 1024 * 1024 + 7;
    int fd = open(p.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    EXPECT_EQ(read(p).Size, size);
}

TEST_F(FilePropertiesTest, MissingPathLeavesPropertiesAlone) {
    TFileProperties props;
    // A marker value, to show that a failed call does not write to the structure.
    props.Size = 42;
    EXPECT_FALSE(GetFileProperties((Dir / "missing").string(), props));
    EXPECT_FALSE(GetFileProperties("", props));
    EXPECT_EQ(props.Size, 42);
    EXPECT_FALSE(props.Valid);
}

} // namespace
