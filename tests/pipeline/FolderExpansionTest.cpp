#include "pipeline/FolderExpansion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// root/
//   a.txt  .hidden.txt  fifo  file-link -> a.txt  dangling -> nowhere
//   loop -> .            (a link back to root)
//   sub1/  x.txt  deeper/y.txt  again -> ../sub1
//   sub2/  w.txt  up -> ..
//   .hidden-dir/  z.txt
//   empty/
class FolderExpansionTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sumora-expand-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Root = tmpl;
        for (const char* dir : {"sub1/deeper", "sub2", ".hidden-dir", "empty"})
            fs::create_directories(Root / dir);
        for (const char* file : {"a.txt", ".hidden.txt", "sub1/x.txt", "sub1/deeper/y.txt",
                                 "sub2/w.txt", ".hidden-dir/z.txt"})
            std::ofstream(Root / file) << file;
        ASSERT_EQ(mkfifo((Root / "fifo").c_str(), 0600), 0);
        fs::create_symlink("a.txt", Root / "file-link");
        fs::create_symlink("nowhere", Root / "dangling");
        fs::create_directory_symlink(".", Root / "loop");
        fs::create_directory_symlink("../sub1", Root / "sub1/again");
        fs::create_directory_symlink("..", Root / "sub2/up");
    }
    void TearDown() override { fs::remove_all(Root); }

    std::vector<std::string> Expand(const std::string& folder) {
        std::vector<std::string> pushed;
        ExpandFolder(
            folder, [&](const std::string& p) { pushed.push_back(p); },
            [&](const std::string& f, int error) { Errors.emplace_back(f, error); });
        return pushed;
    }

    // The pushed paths relative to root, in the order pushed.
    std::vector<std::string> Relative(const std::vector<std::string>& pushed) {
        std::vector<std::string> names;
        for (const std::string& p : pushed)
            names.push_back(p.substr(Root.string().size() + 1));
        return names;
    }

    fs::path Root;
    std::vector<std::pair<std::string, int>> Errors;
};

std::size_t position(const std::vector<std::string>& list, const std::string& item) {
    return std::size_t(std::find(list.begin(), list.end(), item) - list.begin());
}

TEST_F(FolderExpansionTest, FilesFirstThenVisibleSubFoldersDepthFirstEachFolderOnce) {
    const std::vector<std::string> names = Relative(Expand(Root.string()));

    // Hidden files, FIFOs and links that are not folders are files; hidden folders are not
    // entered, folders are not pushed, and no real folder is searched twice.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted,
              (std::vector<std::string>{".hidden.txt", "a.txt", "dangling", "fifo", "file-link",
                                        "sub1/deeper/y.txt", "sub1/x.txt", "sub2/w.txt"}));
    EXPECT_TRUE(Errors.empty());

    // Byte order within each folder, files before sub-folders.
    EXPECT_EQ(names,
              (std::vector<std::string>{".hidden.txt", "a.txt", "dangling", "fifo", "file-link",
                                        "sub1/x.txt", "sub1/deeper/y.txt", "sub2/w.txt"}));
    // Root's own files come before any file of a sub-folder.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(names[i].find('/'), std::string::npos) << names[i];
    // A folder's files before its sub-folders' files, and a whole sub-tree before the next.
    EXPECT_LT(position(names, "sub1/x.txt"), position(names, "sub1/deeper/y.txt"));
    const std::size_t w = position(names, "sub2/w.txt");
    EXPECT_TRUE(w < position(names, "sub1/x.txt") || w > position(names, "sub1/deeper/y.txt"));
}

// Each folder's names in byte order, files before sub-folders, whatever order they were made in
// and the file system lists them: upper case before lower, "10" before "9", "_" between the
// two cases, and a UTF-8 name after all of ASCII.
TEST_F(FolderExpansionTest, EachFolderIsQueuedInByteOrderTheSameOnEveryRun) {
    const fs::path top = Root / "order";
    for (const char* dir : {"b-dir", "B-dir", "a-dir"})
        fs::create_directories(top / dir);
    for (const char* file : {"b", "\xc3\xa4", "_x", "a", "9", "Z", "10", "B", ".z", "b-dir/2",
                             "b-dir/1", "B-dir/y", "a-dir/x", "a-dir/X"})
        std::ofstream(top / file) << file;

    const std::vector<std::string> first = Relative(Expand(top.string()));
    EXPECT_EQ(first, (std::vector<std::string>{"order/.z", "order/10", "order/9", "order/B",
                                               "order/Z", "order/_x", "order/a", "order/b",
                                               "order/\xc3\xa4", "order/B-dir/y", "order/a-dir/X",
                                               "order/a-dir/x", "order/b-dir/1", "order/b-dir/2"}));
    EXPECT_EQ(Relative(Expand(top.string())), first);
    EXPECT_TRUE(Errors.empty());
}

// Whether the folder's names are in memory or merged from runs on disk.
TEST_F(FolderExpansionTest, ACancelledSearchPushesNothingMore) {
    std::atomic<bool> cancel{false};
    std::vector<std::string> pushed;
    for (std::size_t runNames : {std::size_t(2), std::size_t(1) << 17}) {
        SetFolderRunNames(runNames);
        cancel = false;
        pushed.clear();
        ExpandFolder(
            Root.string(),
            [&](const std::string& p) {
                pushed.push_back(p);
                if (pushed.size() == 2)
                    cancel = true; // as another thread would, between two pushes
            },
            {}, &cancel);
        EXPECT_EQ(Relative(pushed), (std::vector<std::string>{".hidden.txt", "a.txt"}))
            << runNames << " names a run";
    }
    cancel = true;
    pushed.clear();
    EXPECT_EQ(QueuePath(
                  Root.string(), [&](const std::string& p) { pushed.push_back(p); }, {}, nullptr,
                  &cancel),
              TPathKind::Folder);
    EXPECT_TRUE(pushed.empty());
}

TEST_F(FolderExpansionTest, ATrailingDelimiterIsNotDoubled) {
    const std::vector<std::string> pushed = Expand(Root.string() + "/");
    ASSERT_FALSE(pushed.empty());
    for (const std::string& p : pushed)
        EXPECT_EQ(p.find("//"), std::string::npos) << p;
    EXPECT_EQ(pushed.size(), 8u);
}

TEST_F(FolderExpansionTest, AFolderReachedOnlyThroughALinkIsSearched) {
    fs::path outside = Root.string() + "-outside";
    fs::create_directory(outside);
    std::ofstream(outside / "o.txt") << "o";
    fs::create_directory_symlink(outside, Root / "empty/link-out");
    const std::vector<std::string> names = Relative(Expand((Root / "empty").string()));
    fs::remove_all(outside);
    EXPECT_EQ(names, std::vector<std::string>{"empty/link-out/o.txt"});
}

TEST_F(FolderExpansionTest, AFolderThatCannotBeListedIsNamedAndGivesNothing) {
    const std::string missing = (Root / "missing").string();
    EXPECT_TRUE(Expand(missing).empty());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], std::make_pair(missing, ENOENT));
}

// A folder of more names than are held in memory is sorted in runs written to temporary files
// and merged: the same paths in the same order, whatever the run's size.
class FolderExpansionInRuns : public FolderExpansionTest {
protected:
    void TearDown() override {
        SetFolderRunNames(std::size_t(1) << 17);
        FolderExpansionTest::TearDown();
    }
};

TEST_F(FolderExpansionInRuns, GiveTheSamePathsInTheSameOrder) {
    const fs::path big = Root / "big";
    fs::create_directories(big / "m-dir");
    fs::create_directories(big / ".z-dir");
    std::ofstream(big / "m-dir/inner") << "x";
    std::ofstream(big / ".z-dir/hidden") << "x";
    // Names that differ only past their first eight bytes, and one of 255 bytes.
    for (int i = 0; i < 300; ++i)
        std::ofstream(big / ("name-of-" + std::to_string(i * 7919 % 1000))) << i;
    std::ofstream(big / std::string(255, 'q')) << "long";

    const std::vector<std::string> inMemory = Expand(Root.string());
    ASSERT_EQ(inMemory.size(), 8u + 302u);
    for (std::size_t names : {1, 2, 7, 64}) {
        SetFolderRunNames(names);
        EXPECT_EQ(Expand(Root.string()), inMemory) << names << " names a run";
    }
    EXPECT_TRUE(Errors.empty());

    // Where no temporary file can be made, the names stay in memory.
    const char* tmp = std::getenv("TMPDIR");
    const std::string saved = tmp ? tmp : "";
    setenv("TMPDIR", (Root / "no-such-folder").c_str(), 1);
    SetFolderRunNames(2);
    const std::vector<std::string> unspilled = Expand(Root.string());
    if (tmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(unspilled, inMemory);
    EXPECT_TRUE(Errors.empty());
}

// Runs as an unprivileged user (see tests/CMakeLists.txt): the superuser reads every folder.
class FolderExpansionAsUser : public FolderExpansionTest {};

TEST_F(FolderExpansionAsUser, AnUnreadableSubFolderIsNamedAndTheRestQueued) {
    ASSERT_NE(geteuid(), 0u) << "meant to run as an unprivileged user";
    fs::permissions(Root / "sub2", fs::perms::none);
    const std::vector<std::string> names = Relative(Expand(Root.string()));
    fs::permissions(Root / "sub2", fs::perms::owner_all);
    EXPECT_EQ(position(names, "sub2/w.txt"), names.size());
    EXPECT_NE(position(names, "sub1/x.txt"), names.size());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], std::make_pair((Root / "sub2").string(), EACCES));
}

struct QueueCase {
    const char* Path; // relative to root
    TPathKind Kind;
    std::size_t Pushed;
};

class QueuePathTest : public FolderExpansionTest, public testing::WithParamInterface<QueueCase> {};

TEST_P(QueuePathTest, AFileIsQueuedAFolderExpandedAndNothingElse) {
    const QueueCase& c = GetParam();
    const std::string path = (Root / c.Path).string();
    std::vector<std::string> pushed;
    int error = 0;
    EXPECT_EQ(QueuePath(
                  path, [&](const std::string& p) { pushed.push_back(p); }, {}, &error),
              c.Kind);
    EXPECT_EQ(pushed.size(), c.Pushed);
    if (c.Kind == TPathKind::File) {
        EXPECT_EQ(pushed, std::vector<std::string>{path}); // as given, not normalised
    }
    EXPECT_EQ(error, c.Kind == TPathKind::None ? ENOENT : 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, QueuePathTest,
                         testing::Values(QueueCase{"a.txt", TPathKind::File, 1},
                                         QueueCase{"sub1/../a.txt", TPathKind::File, 1},
                                         QueueCase{".hidden.txt", TPathKind::File, 1},
                                         QueueCase{"fifo", TPathKind::File, 1},
                                         QueueCase{"sub1", TPathKind::Folder, 2},
                                         QueueCase{".hidden-dir", TPathKind::Folder, 1},
                                         QueueCase{"loop", TPathKind::Folder, 8},
                                         QueueCase{"empty", TPathKind::Folder, 0},
                                         QueueCase{"missing", TPathKind::None, 0},
                                         QueueCase{"dangling", TPathKind::None, 0}));

TEST(QueuePath, TheEmptyPathNamesNothing) {
    int error = 0;
    bool pushed = false;
    EXPECT_EQ(QueuePath(
                  "", [&](const std::string&) { pushed = true; }, {}, &error),
              TPathKind::None);
    EXPECT_FALSE(pushed);
    EXPECT_EQ(error, ENOENT);
}

} // namespace
