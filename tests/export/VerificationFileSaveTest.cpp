#include "export/VerificationWriter.h"

#include "../support/TempFolder.h"
#include "engine/FileErrors.h"
#include "engine/HashResults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Digits only, so no letter case is involved; each entry's digest differs.
std::string digestFor(THashType t, int entry) {
    const int length = HashTypeInfo(t)->DigestBytes * 2;
    std::string text = std::to_string(entry * 31 + t);
    text.insert(0, std::size_t(std::max(0, length - int(text.size()))), '0');
    return text.substr(0, std::size_t(length));
}

// Thousands of entries of every kind the log holds: every type, some types only, none (a
// failed file), names with spaces, backslashes, line breaks (which only a sum file can hold)
// and other letters, in folders above, below and beside the list's.
std::vector<std::unique_ptr<THashFile>> largeLog(int count, bool lineBreaks = true) {
    const char* const names[] = {"plain.bin",
                                 "two words.iso",
                                 "back\\slash.txt",
                                 lineBreaks ? "line\nbreak.dat" : "line break.dat",
                                 "Grüße.txt",
                                 "файл.bin",
                                 ""};
    const char* const folders[] = {"/data/lists/", "/data/lists/sub/deeper/", "/data/other/", "/",
                                   "/data/lists/./x/../"};
    std::vector<std::unique_ptr<THashFile>> log;
    for (int i = 0; i < count; ++i) {
        const std::string name = names[i % 7][0] ? names[i % 7] : "n" + std::to_string(i);
        auto entry = std::make_unique<THashFile>(folders[i % 5] + std::to_string(i) + name);
        if (i % 11 == 3) {
            entry->ErrorText = "[EFOpenError] cannot open";
        } else {
            for (THashType t = htFirst; t <= htLast; ++t)
                if (i % 4 == 0 || (t + i) % 3 != 0)
                    entry->Hashes.SetHash(t, digestFor(t, i));
        }
        log.push_back(std::move(entry));
    }
    return log;
}

TVerificationWriter::TNextFileEvent walk(const std::vector<std::unique_ptr<THashFile>>& log,
                                         std::size_t& cursor) {
    cursor = 0;
    return [&log, &cursor](const THashFile*& entry) {
        if (cursor >= log.size())
            return false;
        entry = log[cursor++].get();
        return true;
    };
}

// The names in folder but the given ones: what a save left behind.
std::vector<std::string> othersIn(const fs::path& folder, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    for (const auto& e : fs::directory_iterator(folder))
        if (std::find(known.begin(), known.end(), e.path().filename().string()) == known.end())
            others.push_back(e.path().filename().string());
    return others;
}

std::string streamed(const TVerificationWriter& writer) {
    std::ostringstream out;
    writer.WriteToStream(out);
    return out.str();
}

} // namespace

// The file a save writes in slices holds the bytes the writer gives a stream at once, for
// every format, type, form of name and line ending.
TEST(VerificationFileSave, WritesTheSameBytesAsTheStreamForEveryChoice) {
    TempFolder dir;
    const auto sumLog = largeLog(3000), sfvLog = largeLog(3000, false);
    std::size_t cursor = 0;
    int checked = 0;
    for (TVerificationFormat format : {vfSFV, vfSUM})
        for (THashType type = htNone; type <= htLast; ++type)
            for (TLineEnding ends : {TLineEnding::CRLF, TLineEnding::LF}) {
                const auto& log = format == vfSFV ? sfvLog : sumLog;
                TVerificationWriter writer;
                writer.Format = format;
                writer.HashType = type;
                writer.LineEnds = ends;
                writer.HeaderTime = 1700000000 + type;
                switch ((type + int(ends)) % 3) {
                case 0:
                    writer.UseFullPath = true;
                    break;
                case 1:
                    writer.RelativeTo = "/data/lists";
                    break;
                default:
                    break; // bare names
                }
                writer.OnNextFile = walk(log, cursor);
                const std::string expected = streamed(writer);
                const std::string path = dir.File("list-" + std::to_string(checked));
                writer.OnNextFile = walk(log, cursor);
                TVerificationFileSave save(writer, path);
                // Slices of every size, across the buffer's end.
                for (int slice = 1; save.WriteSome(slice); slice = slice * 3 % 1000 + 1) {
                }
                EXPECT_EQ(save.EntriesWritten(), 3000);
                save.Finish();
                ASSERT_EQ(TempFolder::Read(path), expected)
                    << "format " << format << ", type " << type << ", ends " << int(ends);
                ++checked;
            }
    EXPECT_EQ(checked, 2 * (htLast + 1) * 2);
    EXPECT_GT(TempFolder::Read(dir.File("list-0")).size(), std::size_t(100000));
}

// A replaced file keeps its mode, a link keeps pointing at the file it named, and nothing is
// left beside them.
TEST(VerificationFileSave, ReplacesTheFileKeepingItsModeAndLinks) {
    TempFolder dir;
    const auto log = largeLog(50);
    std::size_t cursor = 0;
    TVerificationWriter writer;
    writer.Format = vfSUM;
    writer.HashType = htMD5;
    writer.OnNextFile = walk(log, cursor);
    const std::string expected = streamed(writer);
    const std::string path = dir.Write("old.md5", std::string(100000, '@'));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    fs::create_symlink("old.md5", dir.Path / "link.md5");

    writer.OnNextFile = walk(log, cursor);
    TVerificationFileSave(writer, dir.File("link.md5")).Finish();
    EXPECT_TRUE(fs::is_symlink(dir.Path / "link.md5"));
    const std::string saved = TempFolder::Read(path);
    EXPECT_EQ(saved.find('@'), std::string::npos);
    EXPECT_EQ(saved.substr(saved.find("\r\n")), expected.substr(expected.find("\r\n")));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(othersIn(dir.Path, {"old.md5", "link.md5"}), std::vector<std::string>());

    // A new file gets the mode any file the program creates gets.
    const mode_t mask = umask(022);
    writer.OnNextFile = walk(log, cursor);
    TVerificationFileSave(writer, dir.File("new.md5")).Finish();
    umask(mask);
    ASSERT_EQ(stat(dir.File("new.md5").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A save given up part-way, or one whose write fails, leaves the old file byte for byte and
// nothing beside it.
TEST(VerificationFileSave, CancelAndWriteFailureLeaveTheOldFile) {
    TempFolder dir;
    const std::string old = "; an older list\r\nabc  x\r\n";
    const std::string path = dir.Write("list.sfv", old);
    const auto log = largeLog(5000, false);
    std::size_t cursor = 0;
    TVerificationWriter writer;
    writer.Format = vfSFV;
    writer.OnNextFile = walk(log, cursor);
    {
        TVerificationFileSave save(writer, path);
        ASSERT_TRUE(save.WriteSome(4000)); // more than the buffer holds: the new file grew
        EXPECT_NE(othersIn(dir.Path, {"list.sfv"}), std::vector<std::string>());
    } // abandoned
    EXPECT_EQ(TempFolder::Read(path), old);
    EXPECT_EQ(othersIn(dir.Path, {"list.sfv"}), std::vector<std::string>());

    // The file size limit makes the system refuse a write part-way, as a full disk would.
    writer.OnNextFile = walk(log, cursor);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        TVerificationFileSave save(writer, path);
        save.Finish();
    } catch (const EWriteError& e) {
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Unable to write file \"" + path + "\": " + std::strerror(EFBIG));
    EXPECT_EQ(TempFolder::Read(path), old);
    EXPECT_EQ(othersIn(dir.Path, {"list.sfv"}), std::vector<std::string>());
}

// Targets that cannot be made fail as SaveToFile fails, before any entry is pulled.
TEST(VerificationFileSave, ATargetThatCannotBeMadeFailsAtOnce) {
    TempFolder dir;
    fs::create_directory(dir.Path / "folder");
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, int> cases[] = {
        {dir.File("nowhere/log.sfv"), ENOENT},
        {dir.File("folder"), EISDIR},
        {fifo, ENXIO}, // would block until a reader comes
        {"", ENOENT},
    };
    for (const auto& [path, error] : cases) {
        int pulls = 0;
        TVerificationWriter writer;
        writer.Format = vfSFV;
        writer.OnNextFile = [&pulls](const THashFile*&) { return ++pulls, false; };
        try {
            TVerificationFileSave save(writer, path);
            ADD_FAILURE() << path << ": no exception";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.what(), "Cannot create file \"" + path + "\": " + std::strerror(error));
        }
        EXPECT_EQ(pulls, 0);
    }
    EXPECT_EQ(othersIn(dir.Path, {"folder", "fifo"}), std::vector<std::string>());
}

// Runs as an unprivileged user (see tests/CMakeLists.txt): the superuser may write anywhere.
class FileSaveAsUser : public testing::TestWithParam<int> {};

TEST_P(FileSaveAsUser, AReadOnlyFileOrANewFileInAReadOnlyFolderIsRefused) {
    EXPECT_NE(geteuid(), 0u) << "meant to run as a user";
    TempFolder dir;
    const std::string old = "; an older list\r\n";
    const std::string existing = dir.Write("locked/list.sfv", old);
    // 0: a new file in a folder that cannot take one; 1: a file that is itself read-only.
    const std::string path =
        GetParam() == 0 ? (dir.Path / "locked" / "new.sfv").string() : existing;
    if (GetParam() == 0)
        fs::permissions(dir.Path / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    else
        fs::permissions(existing, fs::perms::owner_read);
    const auto log = largeLog(10, false);
    std::size_t cursor = 0;
    TVerificationWriter writer;
    writer.Format = vfSFV;
    writer.OnNextFile = walk(log, cursor);
    try {
        TVerificationFileSave save(writer, path);
        save.Finish();
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.what(), "Cannot create file \"" + path + "\": " + std::strerror(EACCES));
    }
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(TempFolder::Read(existing), old);
    fs::permissions(dir.Path / "locked", fs::perms::owner_all);
    EXPECT_EQ(othersIn(dir.Path / "locked", {"list.sfv"}), std::vector<std::string>());
}

// A list the user may write in a folder they may not: written in place, as it always was.
TEST(FileSaveAsUser, AWritableListInAReadOnlyFolderIsWrittenInPlace) {
    EXPECT_NE(geteuid(), 0u) << "meant to run as a user";
    TempFolder dir;
    const std::string path = dir.Write("locked/list.sfv", "; an older list\r\n");
    fs::permissions(dir.Path / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const auto log = largeLog(10, false);
    std::size_t cursor = 0;
    TVerificationWriter writer;
    writer.Format = vfSFV;
    writer.HeaderTime = 1700000000;
    writer.OnNextFile = walk(log, cursor);
    TVerificationFileSave save(writer, path);
    save.Finish();
    std::size_t again = 0;
    writer.OnNextFile = walk(log, again);
    std::ostringstream expected;
    writer.WriteToStream(expected);
    const std::string written = TempFolder::Read(path);
    fs::permissions(dir.Path / "locked", fs::perms::owner_all);
    EXPECT_EQ(cursor, log.size());
    EXPECT_EQ(written, expected.str());
    EXPECT_EQ(othersIn(dir.Path / "locked", {"list.sfv"}), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(AsUser, FileSaveAsUser, testing::Values(0, 1));
