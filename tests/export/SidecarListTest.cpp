/*
 * Checks how TSidecarFinder gathers the digests that checksum lists lying beside a file give for
 * it, and how list names and list contents are recognised. SidecarTest gives each test built on it
 * a temporary folder, where Write places data files and lists before a finder is asked about a
 * path. The table of ListCase rows runs through one parameterised body, while separate tests cover
 * a FIFO, the reuse of folder listings and lists belonging to other files. The finder keeps what
 * it learned of a folder between Find calls, so the order of writes, Find and Forget matters.
 */
#include "export/SidecarList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both constants are digests of the three bytes "abc", the text that the tests write into the
// files they look up.
const std::string kMd5Abc = "900150983cd24fb0d6963f7d28e17f72";
const std::string kSha256Abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class SidecarTest : public testing::Test {
protected:
    // Ends with a slash, so names are appended directly and the expected ListPath values are plain
    // concatenations.
    std::string Dir;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char templ[] = "/tmp/sumora-sidecar-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        Dir = std::string(templ) + "/";
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + Dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string Write(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before the path is returned. A folder within the name must already
        // exist, as "sub" does before "sub/g" is written.
        std::ofstream(Dir + name, std::ios::binary) << text;
        return Dir + name;
    }
};

struct ListCase {
    const char* Label;
    std::string ListName;
    std::string Text;
    std::string Digest; // empty: the list says nothing of a.bin
    // A bit mask, since a digest's length can fit more than one algorithm. It is not compared when
    // Digest is empty.
    THashTypes Types;
};

class SidecarListCase : public SidecarTest, public testing::WithParamInterface<ListCase> {};

TEST_P(SidecarListCase, ReadsWhatTheListSaysOfTheFile) {
    const ListCase& c = GetParam();
    const std::string file = Write("a.bin", "abc");
    Write(c.ListName, c.Text);
    TSidecarFinder finder;
    const std::vector<TSidecarDigest> found = finder.Find(file);
    if (c.Digest.empty()) {
        EXPECT_TRUE(found.empty());
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ListPath, Dir + c.ListName);
    EXPECT_EQ(found[0].Digest, c.Digest);
    EXPECT_EQ(found[0].Types, c.Types);
}

// A valid 40-byte entry followed by MaxListBytes of filler, so the size exceeds the cap by 40.
// With the entry at the front, reading only a truncated prefix would still find a.bin; the
// expected empty result rules that out.
const std::string kHugeList =
    kMd5Abc + "  a.bin\n" + std::string(TSidecarFinder::MaxListBytes, '#');

// Label becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores. The binary case passes its length, 12, because the text contains NUL bytes, and
// splits the literal so that the E is not read as another hex digit of \x7f.
INSTANTIATE_TEST_SUITE_P(
    Lists, SidecarListCase,
    testing::Values(
        ListCase{"named_after_it", "a.bin.md5", kMd5Abc + "  a.bin\n", kMd5Abc, HashTypeBit(htMD5)},
        ListCase{"mismatching_digest_still_reported", "a.bin.md5",
                 "00000000000000000000000000000000 *a.bin\n", "00000000000000000000000000000000",
                 HashTypeBit(htMD5)},
        ListCase{"sums_list_of_the_folder", "SHA256SUMS",
                 kSha256Abc + "  other\n" + kSha256Abc + "  a.bin\n", kSha256Abc,
                 HashTypeBit(htSHA256)},
        // Eight digits in SFV are CRC32, or CRC32C as rhash writes them.
        ListCase{"sfv", "a.sfv", "; comment\na.bin 352441C2\n", "352441C2",
                 HashTypeBit(htCRC32) | HashTypeBit(htCRC32C)},
        ListCase{"tag_in_a_list_of_another_name", "release.sha256",
                 "SHA256 (a.bin) = " + kSha256Abc + "\n", kSha256Abc, HashTypeBit(htSHA256)},
        // As sha256sum -c opens it.
        ListCase{"dot_slash_name", "SHA256SUMS", kSha256Abc + "  ././a.bin\n", kSha256Abc,
                 HashTypeBit(htSHA256)},
        ListCase{"names_other_files_only", "a.bin.md5", kMd5Abc + "  b.bin\n", "", 0},
        ListCase{"malformed_line", "a.bin.md5", kMd5Abc + "  a.bin\nnot a checksum line\n", "", 0},
        ListCase{"binary_junk", "a.bin.md5",
                 std::string("\x7f"
                             "ELF\x01\x02\0\0junk",
                             12),
                 "", 0},
        ListCase{"larger_than_the_cap", "a.bin.md5", kHugeList, "", 0},
        ListCase{"not_a_list_name", "a.bin.txt", kMd5Abc + "  a.bin\n", "", 0}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.Label); });

// Opening a FIFO for reading normally blocks until a writer appears, so a finder that picked lists
// by name alone could hang here.
TEST_F(SidecarTest, AFifoNamedLikeAListIsNeverOpened) {
    const std::string file = Write("x", "abc");
    ASSERT_EQ(::mkfifo((Dir + "x.md5").c_str(), 0600), 0);
    // A regular list that also names x shows that the FIFO is passed over without ending the
    // search.
    Write("MD5SUMS", kMd5Abc + "  x\n");
    // Find runs apart so that a hang fails the test instead of stalling it.
    auto result = std::async(std::launch::async, [&] { return TSidecarFinder().Find(file); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::vector<TSidecarDigest> found = result.get();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ListPath, Dir + "MD5SUMS");
    // No reader ever came: a writer that will not wait is refused.
    const int fd = ::open((Dir + "x.md5").c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking, write-only open of a FIFO fails while nobody has it open for reading, so
    // success here would reveal a reader still holding it.
    EXPECT_EQ(fd, -1);
    if (fd >= 0)
        ::close(fd);
}

TEST_F(SidecarTest, AFolderIsListedOncePerBatch) {
    std::string sums;
    for (const char* name : {"f1", "f2", "f3", "f4", "f5"}) {
        Write(name, "abc");
        sums += kMd5Abc + "  " + name + "\n";
    }
    Write("MD5SUMS", sums);
    ::mkdir((Dir + "sub").c_str(), 0700);
    Write("sub/g", "abc");
    TSidecarFinder finder;
    for (const char* name : {"f1", "f2", "f3", "f4", "f5"}) {
        const std::vector<TSidecarDigest> found = finder.Find(Dir + name);
        ASSERT_EQ(found.size(), 1u) << name;
        EXPECT_EQ(found[0].Digest, kMd5Abc);
    }
    // Five lookups in one folder cost a single listing.
    EXPECT_EQ(finder.Listings(), 1);
    EXPECT_TRUE(finder.Find(Dir + "sub/g").empty());
    // A folder without lists costs a listing too, even though Find returned nothing.
    EXPECT_EQ(finder.Listings(), 2);
    // A new batch sees a list written meanwhile.
    Write("sub/g.md5", kMd5Abc + "  g\n");
    // Still empty because the listing taken before g.md5 existed is reused; Forget drops it, and
    // the next Find raises the count from 2 to 3.
    EXPECT_TRUE(finder.Find(Dir + "sub/g").empty());
    finder.Forget();
    EXPECT_EQ(finder.Find(Dir + "sub/g").size(), 1u);
    EXPECT_EQ(finder.Listings(), 3);
}

TEST_F(SidecarTest, ListsOfOtherFilesAreNotConsulted) {
    const std::string a = Write("a", "abc");
    Write("b", "abc");
    Write("b.md5", kMd5Abc + "  a\n"); // b's own list, which happens to name a too
    Write("a.md5", kMd5Abc + "  a\n");
    TSidecarFinder finder;
    const std::vector<TSidecarDigest> found = finder.Find(a);
    // Two results would mean that b.md5 was consulted as well, since its entry for a is well
    // formed.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ListPath, Dir + "a.md5");
}

TEST(SidecarNames, ListNamesAreKnownByTheirTypes) {
    // Covers an upper-case extension, whole-name lists without an extension, and a name behind a
    // folder.
    for (const char* name : {"x.md5", "x.SHA256", "SHA256SUMS", "x.sfv", "x.b3", "d/MD5SUMS"})
        EXPECT_TRUE(IsChecksumListName(name)) << name;
    for (const char* name : {"x.txt", "x.iso", "README", "x"})
        EXPECT_FALSE(IsChecksumListName(name)) << name;
}

} // namespace

namespace {

// A file given to --verify that is not named as a list is one when its first lines say so,
// however long it is.
TEST_F(SidecarTest, AFileReadsAsAListByItsFirstLines) {
    std::string big;
    // Whole lines are added until the text reaches 2 MiB, and the current size in each name keeps
    // the entries distinct.
    while (big.size() < 2 * 1024 * 1024)
        big += kMd5Abc + "  file " + std::to_string(big.size()) + ".bin\n";
    std::string junk(100 * 1024, '\0');
    // Gives a repeatable pattern of 0, 131, 11, 142 and so on, which recurs every 251 bytes.
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = char(i * 131 % 251);
    // In some-bad.txt a bad line before a valid one is tolerated, unlike in the malformed_line
    // case, where Find drops the whole list over one bad line.
    const struct {
        const char* Name;
        std::string Text;
        bool List;
    } cases[] = {
        {"big.txt", big, true},
        {"some-bad.txt", "not a line\n" + kMd5Abc + "  a.bin\n", true},
        {"junk.iso", junk, false},
        {"prose.txt", "Release notes\n\nNothing to check here.\n", false},
        {"empty.txt", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadsAsChecksumList(Write(c.Name, c.Text)), c.List) << c.Name;
}

} // namespace
