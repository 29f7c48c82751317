// The verifier reads checksum files written by our writer, by sumorasum and by the common
// tools (md5sum, sha256sum --tag, rhash), on the worker thread.

#include "pipeline/ChecksumVerifier.h"

#include "../support/TempFolder.h"
#include "engine/ED2K.h"
#include "engine/HashResults.h"
#include "engine/SumoraList.h"
#include "export/VerificationWriter.h"
#include "texts/ResourceStrings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <map>
#include <memory>
#include <sys/wait.h>

namespace {

std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command in folder and returns its status; its output goes to out.
int runIn(const TempFolder& dir, const std::string& command, const std::string& out) {
    const std::string line = "cd " + shellQuote(dir.Path.string()) + " && " + command + " > " +
                             shellQuote(out) + " 2>/dev/null";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Outcome {
    std::map<std::string, TVerifyResult> ByName; // the last entry of each name
    TVerifyCounts Counts;
    std::vector<int> Order;          // entries in the order their results arrived
    std::vector<THashTypes> Batches; // the types of each batch handed to the worker
    std::vector<std::vector<std::string>> BatchPaths;
    int NameMismatches = 0; // of every checksum file
    bool AllFromLength = true, NoneFromLength = true;
};

Outcome verify(const std::vector<std::string>& checksumFiles,
               const std::atomic<bool>* cancel = nullptr,
               const std::function<void(int)>& also = {}) {
    TChecksumVerifier verifier;
    Outcome o;
    for (const std::string& path : checksumFiles) {
        TChecksumFile file;
        int error = 0;
        EXPECT_TRUE(LoadChecksumFile(path, file, error)) << path;
        o.NameMismatches += file.NameMismatches;
        for (const TChecksumEntry& e : file.Entries) {
            o.AllFromLength = o.AllFromLength && e.TypeFromLength;
            o.NoneFromLength = o.NoneFromLength && !e.TypeFromLength;
        }
        verifier.Add(file);
    }
    verifier.OnBatch = [&](THashTypes types, const std::vector<std::string>& paths) {
        o.Batches.push_back(types);
        o.BatchPaths.push_back(paths);
    };
    RunVerification(
        verifier,
        [&](int i) {
            o.Order.push_back(i);
            if (also)
                also(i);
        },
        cancel);
    for (int i = 0; i < verifier.Count(); ++i)
        o.ByName[verifier.Entry(i).Name] = verifier.Result(i);
    o.Counts = verifier.Counts();
    return o;
}

// The files every round trip checks: spaces, non-ASCII, a sub-folder.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"plain.txt", "abc"},
    {"with space.bin", std::string("\x00\x01\x02 binary\r\n", 12)},
    {"na\xC3\xAFve \xD0\xB6\xD1\x83\xD0\xBA.txt", "non-ASCII name"},
    {"empty", ""},
    {"sub/deeper \xC3\xA9t\xC3\xA9.dat", std::string(300000, 'z')},
};

void writeFiles(const TempFolder& dir) {
    for (const auto& [name, bytes] : kFiles)
        dir.Write(name, bytes);
}

struct WriterCase {
    const char* Label;
    TVerificationFormat Format;
    THashType HashType;
    bool UseFullPath;
    const char* FileName;
    THashType Expected;
};

// The log of the fixture's files with every digest, and a list of it written by the program's
// writer; without full paths the sub-folder's file is left out (it is found only from its own
// folder).
std::vector<std::unique_ptr<THashFile>> writeLog(const TempFolder& dir, TVerificationFormat format,
                                                 THashType type, bool fullPath,
                                                 const std::string& fileName) {
    // Every digest of the fixture, computed once for the whole table (MD2 of its largest
    // file alone took a third of each case's time).
    static const std::vector<THashList> kDigests = [] {
        std::vector<THashList> digests;
        for (const auto& file : kFiles)
            digests.push_back(HashBytes(file.second, AllHashTypes()));
        return digests;
    }();
    std::vector<std::unique_ptr<THashFile>> log;
    for (std::size_t i = 0; i < kFiles.size(); ++i) {
        auto entry = std::make_unique<THashFile>(dir.File(kFiles[i].first));
        entry->Hashes = kDigests[i];
        log.push_back(std::move(entry));
    }
    if (!fullPath)
        log.pop_back();
    std::size_t cursor = 0;
    TVerificationWriter writer;
    writer.Format = format;
    writer.HashType = type;
    writer.UseFullPath = fullPath;
    writer.OnNextFile = [&](const THashFile*& entry) {
        if (cursor >= log.size())
            return false;
        entry = log[cursor++].get();
        return true;
    };
    writer.SaveToFile(dir.File(fileName));
    return log;
}

class WriterRoundTrip : public testing::TestWithParam<WriterCase> {};

TEST_P(WriterRoundTrip, OurSavedFilesCheckOk) {
    const WriterCase& c = GetParam();
    TempFolder dir;
    writeFiles(dir);
    const auto log = writeLog(dir, c.Format, c.HashType, c.UseFullPath, c.FileName);

    const Outcome o = verify({dir.File(c.FileName)});
    EXPECT_EQ(o.Counts.OK, int(log.size()));
    EXPECT_EQ(o.Counts.BadLines, 0); // the header is a comment
    for (const auto& [name, result] : o.ByName) {
        EXPECT_EQ(result.Status, TVerifyStatus::OK) << name << ": " << result.Reason;
        EXPECT_EQ(result.Matched, c.Expected) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WriterRoundTrip,
    testing::Values(WriterCase{"SfvNames", vfSFV, htNone, false, "x.sfv", htCRC32},
                    WriterCase{"SfvFullPaths", vfSFV, htNone, true, "x.sfv", htCRC32},
                    WriterCase{"SumMd5Names", vfSUM, htMD5, false, "x.md5", htMD5},
                    WriterCase{"SumSha512FullPaths", vfSUM, htSHA512, true, "x.sha512", htSHA512},
                    // No extension: 40 digits fit SHA1 and RipeMD160, the one that matches wins.
                    WriterCase{"SumRipeMD160ByLength", vfSUM, htRipeMD160, true, "list.txt",
                               htRipeMD160},
                    WriterCase{"SumAutoIsCrc", vfSUM, htNone, false, "x.crc32", htCRC32}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.Label); });

// Every format and type the writer offers, under the name the type's lists are saved with, an
// uninformative name, and for SFV its own extension: all read back OK as the type written (MD2
// too, as the writer's comment says the list is ours); under a name that contradicts the
// digests' length, lines are improperly formatted and warned about.
struct EveryTypeCase {
    std::string Label;
    TVerificationFormat Format;
    THashType HashType;
    std::string FileName;
};

class WriterEveryType : public testing::TestWithParam<EveryTypeCase> {};

TEST_P(WriterEveryType, ReadsBackOkAsTheTypeWritten) {
    const EveryTypeCase& c = GetParam();
    TempFolder dir;
    writeFiles(dir);
    const auto log = writeLog(dir, c.Format, c.HashType, true, c.FileName);

    // SFV's CRCs, a fitting name and a tag line tell the type; otherwise the length does.
    const bool tagged =
        c.Format == vfSUM && HashTypeInfo(c.HashType)->SumLines == TSumLines::Tagged;
    const THashType named = HashTypeFromChecksumFileName(c.FileName);
    const bool told = named == c.HashType || tagged ||
                      (c.Format == vfSFV && (c.HashType == htCRC32 || c.HashType == htCRC32C));
    const Outcome o = verify({dir.File(c.FileName)});
    // A tag line names its type whatever the list's name says; an untagged line whose length
    // the name contradicts is improperly formatted, as the name's own tool has it.
    const bool contradicts = named != htNone && named != c.HashType && !tagged &&
                             !(c.Format == vfSFV && c.FileName.ends_with(".sfv"));
    EXPECT_EQ(o.NameMismatches, contradicts ? int(log.size()) : 0);
    if (contradicts) {
        EXPECT_EQ(o.Counts.BadLines, int(log.size()));
        EXPECT_EQ(o.Counts.OK + o.Counts.Failed, 0);
        return;
    }
    EXPECT_EQ(o.Counts.BadLines, 0);
    // A CRC told by the length alone is no match: anyone can make a file match one. Such a
    // list checks under the type's own name (x.crc64) or with the type forced.
    if (!told && HasHashType(LinearHashTypes(), c.HashType)) {
        EXPECT_EQ(o.Counts.Failed, int(log.size()));
        for (const auto& [name, result] : o.ByName)
            EXPECT_NE(result.Reason.find("only its " + HashTypeName(c.HashType) + " matches"),
                      std::string::npos)
                << name << ": " << result.Reason;
        return;
    }
    EXPECT_EQ(o.Counts.OK, int(log.size()));
    for (const auto& [name, result] : o.ByName) {
        EXPECT_EQ(result.Status, TVerifyStatus::OK) << name;
        // Below one ED2K block, ED2K is the MD4 of the file, and MD4 comes first.
        const THashList hashes = HashBytes(TempFolder::Read(name), AllHashTypes());
        EXPECT_TRUE(result.Matched == c.HashType ||
                    (result.Matched != htNone &&
                     hashes.GetHash(result.Matched) == hashes.GetHash(c.HashType)))
            << name << ": " << HashTypeName(result.Matched);
    }
    EXPECT_TRUE(told ? o.NoneFromLength : o.AllFromLength);
    // Only the types a digest of this length may be are computed.
    for (THashTypes types : o.Batches)
        EXPECT_EQ(types & ~HashTypesOfDigestLength(log[0]->Hashes.GetHash(c.HashType).size()), 0u)
            << HashTypesToText(types);
}

std::vector<EveryTypeCase> everyTypeCases() {
    std::vector<EveryTypeCase> cases;
    for (THashType t = htFirst; t <= htLast; ++t) {
        const THashTypeInfo* info = HashTypeInfo(t);
        // Test names take letters, digits and '_' only.
        std::string name = info->ShortName;
        std::replace(name.begin(), name.end(), '-', '_');
        // Eight digits in SFV are CRC32, or CRC32C as rhash writes them: another type of that
        // length goes into sum lists only.
        if (t == htCRC32 || t == htCRC32C || info->DigestBytes != 4) {
            cases.push_back({"Sfv" + name, vfSFV, t, "x.sfv"});
            cases.push_back({"SfvUnnamed" + name, vfSFV, t, "list.txt"});
        }
        // CRC32's own extension is SFV's; its sum lists go by the type's name.
        cases.push_back({"Sum" + name, vfSUM, t,
                         std::string("x.") + (t == htCRC32 ? "crc32" : info->Extensions[0])});
        cases.push_back({"SumUnnamed" + name, vfSUM, t, "checksums.txt"});
        // The name of another type's list.
        // The name of a type of another length: one of the same length cannot be told apart.
        cases.push_back({"SumMisnamed" + name, vfSUM, t,
                         info->DigestBytes == 32 ? "SHA512SUMS" : "SHA256SUMS"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Types, WriterEveryType, testing::ValuesIn(everyTypeCases()),
                         [](const testing::TestParamInfo<EveryTypeCase>& info) {
                             return info.param.Label;
                         });

TEST(ChecksumVerifierTest, EscapedNamesRoundTripThroughUsAndMd5sum) {
    TempFolder dir;
    const std::vector<std::string> names = {"back\\slash.txt", "two\nlines.txt", "plain.txt"};
    std::vector<std::unique_ptr<THashFile>> log;
    for (const std::string& name : names) {
        auto entry = std::make_unique<THashFile>(dir.Write(name, "data of " + name));
        entry->Hashes = HashBytes("data of " + name, HashTypeBit(htMD5));
        log.push_back(std::move(entry));
    }
    std::size_t cursor = 0;
    TVerificationWriter writer;
    writer.Format = vfSUM;
    writer.HashType = htMD5;
    writer.OnNextFile = [&](const THashFile*& entry) {
        if (cursor >= log.size())
            return false;
        entry = log[cursor++].get();
        return true;
    };
    writer.SaveToFile(dir.File("x.md5"));
    const std::string text = TempFolder::Read(dir.File("x.md5"));
    EXPECT_NE(text.find("\\" + log[0]->Hashes.GetHash(htMD5) + "  back\\\\slash.txt\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\\" + log[1]->Hashes.GetHash(htMD5) + "  two\\nlines.txt\r\n"),
              std::string::npos)
        << text;

    EXPECT_EQ(runIn(dir, "md5sum -c x.md5", dir.File("md5sum.out")), 0)
        << TempFolder::Read(dir.File("md5sum.out"));
    const Outcome o = verify({dir.File("x.md5")});
    EXPECT_EQ(o.Counts.OK, 3);
    for (const std::string& name : names)
        EXPECT_EQ(o.ByName.at(name).Status, TVerifyStatus::OK) << name;
}

TEST(ChecksumVerifierTest, OtherToolsFilesAndEveryOutcome) {
    TempFolder dir;
    writeFiles(dir);
    dir.Write("changed.txt", "original");
    dir.Write("removed.txt", "soon gone");
    std::filesystem::create_directory(dir.File("a folder"));
    const std::string names =
        "plain.txt 'with space.bin' 'na\xC3\xAFve \xD0\xB6\xD1\x83\xD0\xBA.txt' empty "
        "'sub/deeper \xC3\xA9t\xC3\xA9.dat' changed.txt removed.txt";
    ASSERT_EQ(runIn(dir, "md5sum " + names, dir.File("gnu.md5")), 0);
    ASSERT_EQ(runIn(dir, "sha256sum --tag " + names, dir.File("tags.txt")), 0);
    ASSERT_EQ(runIn(dir, "rhash --sfv " + names, dir.File("rhash.sfv")), 0);
    ASSERT_EQ(runIn(dir, "rhash --bsd --crc32 --md4 --md5 --sha1 --ed2k --ripemd160 " + names,
                    dir.File("rhash.bsd")),
              0);
    // A folder where a file was: it cannot be read as one.
    ASSERT_EQ(runIn(dir, "echo '0cc175b9c0f1b6a831c399e269772661  a folder'", dir.File("dir.md5")),
              0);
    dir.Write("changed.txt", "originaL");
    std::filesystem::remove(dir.File("removed.txt"));

    struct Expect {
        const char* File;
        int Entries;
        THashType Type; // of the entries that match
    };
    for (const Expect& e : {Expect{"gnu.md5", 7, htMD5}, Expect{"tags.txt", 7, htSHA256},
                            Expect{"rhash.sfv", 7, htCRC32}, Expect{"rhash.bsd", 42, htNone}}) {
        SCOPED_TRACE(e.File);
        TChecksumFile file;
        int error = 0;
        ASSERT_TRUE(LoadChecksumFile(dir.File(e.File), file, error));
        EXPECT_EQ(int(file.Entries.size()), e.Entries);
        EXPECT_TRUE(file.BadLines.empty()) << file.BadLines.front();

        const Outcome o = verify({dir.File(e.File)});
        const int perFile = e.Entries / 7;
        EXPECT_EQ(o.Counts.OK, 5 * perFile);
        EXPECT_EQ(o.Counts.Failed, perFile);
        EXPECT_EQ(o.Counts.Missing, 1 * perFile);
        EXPECT_EQ(o.Counts.Pending, 0);
        EXPECT_EQ(o.ByName.at("changed.txt").Status, TVerifyStatus::Failed);
        EXPECT_EQ(o.ByName.at("removed.txt").Status, TVerifyStatus::Missing);
        EXPECT_EQ(o.ByName.at("removed.txt").Reason, "No such file or directory");
        const TVerifyResult& ok = o.ByName.at("sub/deeper \xC3\xA9t\xC3\xA9.dat");
        EXPECT_EQ(ok.Status, TVerifyStatus::OK);
        if (e.Type != htNone) {
            EXPECT_EQ(ok.Matched, e.Type);
        }
    }

    const Outcome folder = verify({dir.File("dir.md5")});
    const TVerifyResult& error = folder.ByName.at("a folder");
    EXPECT_EQ(error.Status, TVerifyStatus::Error);
    // In md5sum's words.
    EXPECT_EQ(error.Reason, "Is a directory");
}

TEST(ChecksumVerifierTest, Ed2kAcceptsBothConventionsOnABlockBoundary) {
    TempFolder dir;
    dir.Write("block", std::string(9'728'000, '\x5a'));
    dir.Write("short", std::string(9'727'999, '\x5a'));
    ASSERT_EQ(runIn(dir, "rhash --ed2k block short", dir.File("rhash.ed2k")), 0);
    // Ours: no empty block; MD4 of the one block.
    const std::string ours =
        "ED2K (block) = " +
        HashBytes(std::string(9'728'000, '\x5a'), HashTypeBit(htMD4)).GetHash(htMD4) + "\n";
    dir.Write("ours.txt", ours);

    const Outcome theirs = verify({dir.File("rhash.ed2k")});
    ASSERT_EQ(theirs.Counts.OK, 2);
    EXPECT_EQ(theirs.ByName.at("block").Matched, htED2K);
    EXPECT_TRUE(theirs.ByName.at("block").ED2KWithEmptyBlock);
    EXPECT_FALSE(theirs.ByName.at("short").ED2KWithEmptyBlock);

    const Outcome mine = verify({dir.File("ours.txt")});
    ASSERT_EQ(mine.Counts.OK, 1);
    EXPECT_EQ(mine.ByName.at("block").Matched, htED2K);
    EXPECT_FALSE(mine.ByName.at("block").ED2KWithEmptyBlock);
}

TEST(ChecksumVerifierTest, EachFileIsHandedOutOnceWithEveryCandidateType) {
    // sumorasum's output names the same file once per type; a second checksum file names it
    // again by a bare digest of 40 digits.
    const THashList abc = HashBytes("abc", AllHashTypes());
    std::string tags;
    for (THashType t = htFirst; t <= htLast; ++t)
        tags += HashTypeName(t) + " (/d/abc) = " + abc.GetHash(t) + "\n";
    TChecksumVerifier verifier;
    verifier.Add(ParseChecksumText(tags, "/d/out.txt"));
    verifier.Add(ParseChecksumText(
        abc.GetHash(htSHA1) + "  abc\n" + abc.GetHash(htCRC32) + "  other\n", "/d/list"));
    const int tagged = HashTypesCount(AllHashTypes()); // one tag line per type
    ASSERT_EQ(verifier.Count(), tagged + 2);

    THashTypes types = 0;
    std::vector<std::string> paths;
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(paths, std::vector<std::string>{"/d/abc"});
    EXPECT_EQ(types, AllHashTypes());
    EXPECT_EQ(verifier.Outstanding(), 1);
    // The next set of types waits until this batch has ended.
    const std::vector<int> decided = verifier.FileDone("/d/abc", abc);
    EXPECT_EQ(decided.size(), std::size_t(tagged + 1));
    EXPECT_EQ(verifier.Result(tagged).Matched, htSHA1);    // SHA1 and RipeMD160 were candidates
    EXPECT_TRUE(verifier.FileDone("/d/abc", abc).empty()); // ended already
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(paths, std::vector<std::string>{"/d/other"});
    EXPECT_EQ(types, HashTypesOfDigestLength(8)); // every type of 8 digits: CRC32, CRC32C
    verifier.FileSkipped("/d/other");
    EXPECT_FALSE(verifier.NextBatch(types, paths));
    EXPECT_EQ(verifier.Counts().OK, tagged + 1);
    EXPECT_EQ(verifier.Counts().Pending, 1);

    verifier.Restart();
    EXPECT_EQ(verifier.Counts().Pending, tagged + 2);
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(paths, std::vector<std::string>{"/d/abc"});

    // A cancelled run hands out nothing more; a late report of a queued file decides nothing.
    verifier.Cancel();
    EXPECT_EQ(verifier.Outstanding(), 0);
    EXPECT_FALSE(verifier.NextBatch(types, paths));
    EXPECT_TRUE(verifier.FileDone("/d/abc", abc).empty());
    EXPECT_EQ(verifier.Counts().Pending, tagged + 2);
}

// An entry of "/d/abc" with the digest of its type in abc.
TChecksumEntry entryOfAbc(const THashList& abc, THashType type) {
    TChecksumEntry e;
    e.Name = e.Path = "/d/abc";
    e.Digest = abc.GetHash(type);
    e.Types = HashTypeBit(type);
    return e;
}

TEST(ChecksumVerifierTest, EntriesThatComeWhileTheirFileIsReadJoinOrWait) {
    const THashList abc = HashBytes("abc", HashTypeBit(htMD5) | HashTypeBit(htSHA1));
    const auto entry = [&](THashType type) { return entryOfAbc(abc, type); };
    TChecksumVerifier verifier;
    verifier.Add(entry(htMD5));
    THashTypes types = 0;
    std::vector<std::string> paths;
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(types, HashTypeBit(htMD5));
    // Same types as the read out: it joins it. Others: a read of its own, after this one.
    verifier.Add(entry(htMD5));
    EXPECT_EQ(verifier.NextTypes(), 0u);
    verifier.Add(entry(htSHA1));
    EXPECT_EQ(verifier.NextTypes(), HashTypeBit(htSHA1));
    EXPECT_FALSE(verifier.NextBatch(types, paths)); // the path is still out
    EXPECT_EQ(verifier.FileDone("/d/abc", abc), (std::vector<int>{0, 1}));
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(types, HashTypeBit(htSHA1));
    EXPECT_EQ(verifier.FileDone("/d/abc", abc), std::vector<int>{2});
    EXPECT_EQ(verifier.Unread(), 0);
    // After its read has ended, the file is read again.
    verifier.Add(entry(htMD5));
    EXPECT_EQ(verifier.Unread(), 1);
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(paths, std::vector<std::string>{"/d/abc"});
    // Released entries are gone; the rest keep their numbers.
    verifier.Release(3);
    EXPECT_EQ(verifier.First(), 3);
    EXPECT_EQ(verifier.Count(), 4);
    EXPECT_EQ(verifier.FileDone("/d/abc", abc), std::vector<int>{3});
    EXPECT_EQ(verifier.Result(3).Status, TVerifyStatus::OK);
    EXPECT_EQ(verifier.Counts().OK, 4);
}

// Entries are kept packed (a name that ends its path shares the path's bytes); each comes back
// as it was added.
TEST(ChecksumVerifierTest, EntriesComeBackAsAdded) {
    struct Case {
        const char* Name;
        const char* Path;
        const char* Digest;
        THashTypes Types;
        bool FromLength;
        TChecksumSyntax Syntax;
    };
    const Case cases[] = {
        {"a.txt", "/d/a.txt", "900150983CD24FB0D6963F7D28E17F72", HashTypeBit(htMD5), false,
         TChecksumSyntax::GNU},
        {"/abs/b c", "/abs/b c", "352441c2", HashTypeBit(htCRC32), false, TChecksumSyntax::SFV},
        // A name that is not the end of its path (made absolute another way).
        {"./sub/../c", "/work/c", "0123", HashTypesOfDigestLength(32) & CommonListTypes(), true,
         TChecksumSyntax::BSD},
        {"d", "/d/d", "", HashTypeBit(htSHA1), false, TChecksumSyntax::GNU},
        {"ends with d", "/d", "ab", HashTypeBit(htSHA1), false, TChecksumSyntax::GNU},
    };
    TChecksumVerifier verifier;
    int line = 7;
    for (const Case& c : cases) {
        TChecksumEntry e;
        e.Line = line++;
        e.Name = c.Name;
        e.Path = c.Path;
        e.Digest = c.Digest;
        e.Types = c.Types;
        e.TypeFromLength = c.FromLength;
        e.Syntax = c.Syntax;
        verifier.Add(e);
    }
    ASSERT_EQ(verifier.Count(), int(std::size(cases)));
    for (int i = 0; i < verifier.Count(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Name);
        const TChecksumEntry e = verifier.Entry(i);
        EXPECT_EQ(e.Line, 7 + i);
        EXPECT_EQ(e.Name, c.Name);
        EXPECT_EQ(e.Path, c.Path);
        EXPECT_EQ(e.Digest, c.Digest);
        EXPECT_EQ(e.Types, c.Types);
        EXPECT_EQ(e.TypeFromLength, c.FromLength);
        EXPECT_EQ(e.Syntax, c.Syntax);
        EXPECT_EQ(verifier.EntryName(i), c.Name);
        EXPECT_EQ(verifier.EntryPath(i), c.Path);
        EXPECT_EQ(verifier.EntryDigest(i), c.Digest);
    }
}

// A path is kept once, by the first entry of its reads: the entries of a read that ended may be
// released while a later read of the same path waits, and that read is still handed out and
// its end still found (a sanitizer build sees any use of the released entry).
TEST(ChecksumVerifierTest, AWaitingReadOutlivesTheReleasedEntriesOfItsPath) {
    const THashList abc = HashBytes("abc", HashTypeBit(htMD5) | HashTypeBit(htSHA1));
    const auto entry = [&](THashType type) { return entryOfAbc(abc, type); };
    TChecksumVerifier verifier;
    verifier.Add(entry(htMD5));
    THashTypes types = 0;
    std::vector<std::string> paths;
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    // Other types than the read out: it waits for a read of its own.
    verifier.Add(entry(htSHA1));
    verifier.Add(entry(htSHA1));
    EXPECT_EQ(verifier.FileDone("/d/abc", abc), std::vector<int>{0});
    verifier.Release(1);
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(types, HashTypeBit(htSHA1));
    EXPECT_EQ(paths, std::vector<std::string>{"/d/abc"});
    EXPECT_EQ(verifier.FileDone("/d/abc", abc), (std::vector<int>{1, 2}));
    EXPECT_EQ(verifier.Counts().OK, 3);
    EXPECT_FALSE(verifier.NextBatch(types, paths));
}

TEST(ChecksumVerifierTest, OnlyTheCheapCandidatesOfALengthAreReadFirst) {
    // Today's 32-digit types: MD2 alone is costly, and never the cheapest of a length.
    EXPECT_EQ(DeferredHashTypes(HashTypesOfDigestLength(32)), HashTypeBit(htMD2));
    for (std::size_t digits = 1; digits <= 128; ++digits) {
        const THashTypes candidates = HashTypesOfDigestLength(digits);
        const THashTypes deferred = DeferredHashTypes(candidates);
        EXPECT_EQ(deferred & ~candidates, 0u) << digits;
        if (candidates != 0) {
            EXPECT_NE(deferred, candidates) << digits;
        }
        EXPECT_FALSE(HasHashType(deferred, htMD5)) << digits;
        // Whatever is deferred costs more than all that is read first.
        for (THashType late = htFirst; late <= htLast; ++late)
            for (THashType early = htFirst; early <= htLast; ++early)
                if (HasHashType(deferred, late) && HasHashType(candidates & ~deferred, early)) {
                    EXPECT_GT(HashTypeInfo(late)->NsPerByte, HashTypeInfo(early)->NsPerByte);
                }
    }
    // A type that a tag or a name gives is read whatever it costs.
    EXPECT_EQ(DeferredHashTypes(HashTypeBit(htMD2)), 0u);
    EXPECT_EQ(DeferredHashTypes(0), 0u);
}

// An unnamed list of 32-digit digests: a first file (the smallest of the next few) is read
// with every cheap candidate, and the type that matched is the list's: the rest are read with
// it alone, and an entry it does not match is FAILED, whatever another candidate would say.
// MD2 (costly) is read only where the list may hold any type (SFV), only for an entry that no
// cheap candidate matched, in a read of its own.
TEST(ChecksumVerifierTest, TheFirstFileTellsTheListsType) {
    TempFolder dir;
    const auto digest = [](const std::string& data, THashType t) {
        return HashBytes(data, HashTypeBit(t)).GetHash(t);
    };
    for (const char* name : {"a", "b", "c", "d", "e"})
        dir.Write(name, std::string("data of ") + name);
    dir.Write("tiny", "t");
    const THashTypes cheap = HashTypesOfDigestLength(32) & ~HashTypeBit(htMD2);
    // Other tools' lists never hold MD2 or RipeMD128.
    const THashTypes common = HashTypesOfDigestLength(32) & CommonListTypes();
    const std::string a = dir.File("a"), b = dir.File("b"), c = dir.File("c"), d = dir.File("d");
    const std::string gone = dir.File("gone");

    const Outcome md5 = verify(
        {dir.Write("checksums.txt", digest("data of a", htMD5) + "  a\n" +
                                        digest("data of b", htMD5) + "  b\n" + digest("t", htMD5) +
                                        "  tiny\n" + digest("data of d", htMD5) + "  d\n")});
    EXPECT_EQ(md5.Counts.OK, 4);
    EXPECT_EQ(md5.Batches, (std::vector<THashTypes>{common, HashTypeBit(htMD5)}));
    EXPECT_EQ(md5.BatchPaths,
              (std::vector<std::vector<std::string>>{{dir.File("tiny")}, {a, b, d}}));

    // Another type among them is FAILED, never read again with the other candidates.
    const Outcome mixed = verify(
        {dir.Write("mixed.txt", digest("data of a", htMD5) + "  a\n" + digest("data of b", htMD4) +
                                    "  b\n" + digest("data of c", htMD5) + "  c\n")});
    EXPECT_EQ(mixed.Counts.OK, 2);
    EXPECT_EQ(mixed.ByName.at("a").Matched, htMD5);
    EXPECT_EQ(mixed.ByName.at("b").Status, TVerifyStatus::Failed);
    EXPECT_EQ(mixed.Batches, (std::vector<THashTypes>{common, HashTypeBit(htMD5)}));
    // Its own list of MD4 digests is another list, with a type of its own.
    const Outcome two =
        verify({dir.File("mixed.txt"), dir.Write("md4.txt", digest("data of b", htMD4) + "  b\n")});
    EXPECT_EQ(two.Counts.OK, 3);
    EXPECT_EQ(two.Counts.Failed, 1);

    // MD2 digests, a changed file and a missing one. In SFV the first file matches nothing
    // cheap, so it goes on alone with MD2, which then is the list's type.
    const auto line = [](const std::string& hex, const char* name) {
        return std::make_pair(hex, std::string(name));
    };
    const std::vector<std::pair<std::string, std::string>> lines = {
        line(digest("data of a", htMD2), "a"), line(digest("data of b", htMD5), "b"),
        line(digest("data of c", htMD2), "c"), line(digest("other data", htMD5), "d"),
        line(digest("data of e", htMD2), "gone")};
    std::string sfv, sums;
    for (const auto& [hex, name] : lines) {
        sfv += name + " " + hex + "\n";
        sums += hex + "  " + name + "\n";
    }
    const Outcome costly = verify({dir.Write("costly.sfv", sfv)});
    EXPECT_EQ(costly.Counts.OK, 2);
    EXPECT_EQ(costly.ByName.at("a").Matched, htMD2);
    EXPECT_EQ(costly.ByName.at("b").Status, TVerifyStatus::Failed);
    EXPECT_EQ(costly.ByName.at("c").Matched, htMD2);
    EXPECT_EQ(costly.ByName.at("d").Status, TVerifyStatus::Failed);
    EXPECT_EQ(costly.ByName.at("gone").Status, TVerifyStatus::Missing);
    EXPECT_EQ(costly.Batches,
              (std::vector<THashTypes>{cheap, HashTypeBit(htMD2), HashTypeBit(htMD2)}));
    EXPECT_EQ(costly.BatchPaths,
              (std::vector<std::vector<std::string>>{{a}, {a}, {b, c, d, gone}}));

    // The same lines as another tool's sum list: 32 digits are never MD2 there, so the first
    // file fails at once, the next tells the type, and MD2 is never read.
    const Outcome sumList = verify({dir.Write("costly.txt", sums)});
    EXPECT_EQ(sumList.Counts.OK, 1);
    EXPECT_EQ(sumList.ByName.at("a").Status, TVerifyStatus::Failed);
    EXPECT_EQ(sumList.ByName.at("b").Matched, htMD5);
    EXPECT_EQ(sumList.ByName.at("gone").Status, TVerifyStatus::Missing);
    EXPECT_EQ(sumList.Batches, (std::vector<THashTypes>{common, common, HashTypeBit(htMD5)}));
    EXPECT_EQ(sumList.BatchPaths, (std::vector<std::vector<std::string>>{{a}, {b}, {c, d, gone}}));

    // Unless our own writer made it (its comment comes first): it lays out MD2 so too.
    const Outcome ours = verify(
        {dir.Write("ours.txt", "# Generated by Sumora (1.0) on 2026-01-01 10:00:00\n" + sums)});
    EXPECT_EQ(ours.Counts.OK, 2);
    EXPECT_EQ(ours.ByName.at("c").Matched, htMD2);
}

// A digest that two candidates give alike teaches no type: below one block ED2K is MD4, and
// a list of ED2K digests whose smallest file is small must not be taken for MD4's.
TEST(ChecksumVerifierTest, ADigestTwoCandidatesGiveAlikeTellsNoType) {
    TempFolder dir;
    const std::string small = "x", large(ED2KBlockSize + 1, 'y');
    dir.Write("small", small);
    dir.Write("large", large);
    const auto ed2k = [](const std::string& data) {
        return HashBytes(data, HashTypeBit(htED2K)).GetHash(htED2K);
    };
    const Outcome o =
        verify({dir.Write("checksums.txt", ed2k(small) + "  small\n" + ed2k(large) + "  large\n")});
    EXPECT_EQ(o.Counts.OK, 2);
    EXPECT_EQ(o.ByName.at("large").Matched, htED2K);
}

TEST(ChecksumVerifierTest, SecondReadsInTheBookkeeping) {
    const THashList abc = HashBytes("abc", AllHashTypes());
    const THashTypes cheap = HashTypesOfDigestLength(32) & ~HashTypeBit(htMD2);
    const THashTypes common = HashTypesOfDigestLength(32) & CommonListTypes();
    const std::string zeros(32, '0');
    TChecksumVerifier verifier;
    // In SFV, which may hold any type: an MD2 digest and a wrong one for /d/abc, an MD5 one for
    // /d/def.
    verifier.Add(ParseChecksumText("abc " + abc.GetHash(htMD2) + "\nabc " + zeros + "\ndef " +
                                       abc.GetHash(htMD5) + "\n",
                                   "/d/checksums.sfv"));
    std::vector<THashTypes> batches;
    verifier.OnBatch = [&](THashTypes types, const std::vector<std::string>&) {
        batches.push_back(types);
    };
    THashTypes types = 0;
    std::vector<std::string> paths;
    // The first file goes alone, with every cheap candidate.
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(types, cheap);
    EXPECT_EQ(paths, std::vector<std::string>{"/d/abc"});
    EXPECT_EQ(verifier.NextTypes(), 0u);                      // def waits for what abc tells
    EXPECT_EQ(verifier.ListTypes(2), verifier.EntryTypes(2)); // nothing learnt yet
    THashList computed = HashBytes("abc", cheap);
    EXPECT_TRUE(verifier.FileDone("/d/abc", computed).empty());
    EXPECT_EQ(verifier.Unread(), 3);
    EXPECT_EQ(verifier.Outstanding(), 0);
    // Nothing cheap matched: abc goes on with MD2, and def still waits.
    EXPECT_EQ(verifier.NextTypes(), HashTypeBit(htMD2));
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(types, HashTypeBit(htMD2));
    EXPECT_EQ(paths, std::vector<std::string>{"/d/abc"});
    EXPECT_EQ(verifier.FileDone("/d/abc", HashBytes("abc", HashTypeBit(htMD2))),
              (std::vector<int>{0, 1}));
    EXPECT_EQ(verifier.Result(0).Matched, htMD2);
    EXPECT_EQ(verifier.Result(1).Status, TVerifyStatus::Failed);
    EXPECT_EQ(verifier.ListTypes(1), HashTypeBit(htMD2));
    // MD2 is the list's type now: def is read with it alone, and nothing else is tried.
    EXPECT_EQ(verifier.NextTypes(), HashTypeBit(htMD2));
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(paths, std::vector<std::string>{"/d/def"});
    EXPECT_EQ(verifier.FileDone("/d/def", HashBytes("def", HashTypeBit(htMD2))),
              std::vector<int>{2});
    EXPECT_EQ(verifier.Result(2).Status, TVerifyStatus::Failed);
    EXPECT_EQ(verifier.Unread(), 0);
    EXPECT_FALSE(verifier.NextBatch(types, paths));
    EXPECT_EQ(batches, (std::vector<THashTypes>{cheap, HashTypeBit(htMD2), HashTypeBit(htMD2)}));

    // Again from the start: one read per path, with the type learnt.
    verifier.Restart();
    EXPECT_EQ(verifier.Counts().Pending, 3);
    EXPECT_EQ(verifier.Unread(), 3);
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(types, HashTypeBit(htMD2));
    EXPECT_EQ(paths, (std::vector<std::string>{"/d/abc", "/d/def"}));

    // A read that computes MD2 anyway (a tag asks for it) leaves nothing for a second read.
    TChecksumVerifier both;
    both.Add(ParseChecksumText("MD2 (abc) = " + abc.GetHash(htMD2) + "\n" + zeros + "  abc\n",
                               "/d/list"));
    ASSERT_TRUE(both.NextBatch(types, paths));
    EXPECT_EQ(types, common | HashTypeBit(htMD2));
    EXPECT_EQ(both.FileDone("/d/abc", abc), (std::vector<int>{0, 1}));
    EXPECT_FALSE(both.NextBatch(types, paths));

    // A file that cannot be read is not read again, and ends its probe.
    TChecksumVerifier missing;
    missing.Add(ParseChecksumText(std::string(32, '0') + "  gone\n" + abc.GetHash(htMD5) +
                                      "  abc\n" + abc.GetHash(htMD5) + "  def\n",
                                  "/nonexistent/list"));
    ASSERT_TRUE(missing.NextBatch(types, paths));
    EXPECT_EQ(paths, std::vector<std::string>{"/nonexistent/gone"});
    EXPECT_EQ(missing.FileFailed("/nonexistent/gone", "[EFOpenError] gone"), std::vector<int>{0});
    EXPECT_EQ(missing.Result(0).Status, TVerifyStatus::Missing);
    ASSERT_TRUE(missing.NextBatch(types, paths));
    EXPECT_EQ(types, common);
    EXPECT_EQ(paths, std::vector<std::string>{"/nonexistent/abc"});
    missing.FileSkipped("/nonexistent/abc"); // a skip ends the probe too
    ASSERT_TRUE(missing.NextBatch(types, paths));
    EXPECT_EQ(paths, std::vector<std::string>{"/nonexistent/def"});
}

// A FAILED entry keeps what was computed, for the user to set beside what was expected: in the
// expected digest's letter case, and named by type when the list left the type open, from
// both reads of a costly candidate.
TEST(ChecksumVerifierTest, AFailedEntryKeepsWhatWasComputed) {
    const THashList abc = HashBytes("abc", AllHashTypes());
    const THashTypes cheap = HashTypesOfDigestLength(32) & ~HashTypeBit(htMD2);
    const THashTypes common = HashTypesOfDigestLength(32) & CommonListTypes();
    const auto named = [&](const std::string& computed, THashTypes types) {
        for (THashType t = htFirst; t <= htLast; ++t)
            if (HasHashType(types, t)) {
                EXPECT_NE(
                    computed.find(HashTypeName(t) + ' ' + ApplyHashCase(abc.GetHash(t), false)),
                    std::string::npos)
                    << HashTypeName(t) << " in " << computed;
            }
    };
    const std::string tags = "MD5 (abc) = " + std::string(32, 'F') + "\n" +
                             "SHA1 (abc) = " + std::string(40, 'e') + "\n" +
                             "MD5 (abc) = " + abc.GetHash(htMD5) + "\n";
    THashTypes types = 0;
    std::vector<std::string> paths;
    // Another tool's list: the open entry is decided with the candidates other tools write.
    TChecksumVerifier verifier;
    verifier.Add(ParseChecksumText(tags + std::string(32, '0') + "  abc\n", "/d/list"));
    ASSERT_TRUE(verifier.NextBatch(types, paths));
    EXPECT_EQ(verifier.FileDone("/d/abc", HashBytes("abc", types)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(verifier.Computed(0), ApplyHashCase(abc.GetHash(htMD5), true));
    EXPECT_EQ(verifier.Computed(1), ApplyHashCase(abc.GetHash(htSHA1), false));
    EXPECT_EQ(verifier.Result(2).Status, TVerifyStatus::OK);
    EXPECT_EQ(verifier.Computed(2), "");
    named(verifier.Computed(3), common);
    EXPECT_FALSE(verifier.NextBatch(types, paths));
    verifier.Restart();
    EXPECT_EQ(verifier.Computed(0), "");
    EXPECT_EQ(verifier.Computed(3), "");

    // A list of ours: the open entry waits for MD2, and until it is decided it shows nothing.
    TChecksumVerifier ours;
    ours.Add(ParseChecksumText("; Generated by Sumora (1.0) on 2026-01-01 10:00:00\n" + tags +
                                   std::string(32, '0') + "  abc\n",
                               "/d/list"));
    ASSERT_TRUE(ours.NextBatch(types, paths));
    EXPECT_EQ(ours.FileDone("/d/abc", HashBytes("abc", types)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ours.Result(3).Status, TVerifyStatus::Pending);
    EXPECT_EQ(ours.Computed(3), "");
    ASSERT_TRUE(ours.NextBatch(types, paths));
    EXPECT_EQ(types, HashTypeBit(htMD2));
    EXPECT_EQ(ours.FileDone("/d/abc", HashBytes("abc", types)), std::vector<int>{3});
    named(ours.Computed(3), cheap | HashTypeBit(htMD2));
}

TEST(ChecksumVerifierTest, AStreamedListIsCheckedInOrderHoldingFewEntries) {
    TempFolder dir;
    std::string list;
    for (int i = 0; i < 100; ++i) {
        const std::string data = "file " + std::to_string(i);
        dir.Write("f" + std::to_string(i), data);
        list +=
            HashBytes(data, HashTypeBit(htMD5)).GetHash(htMD5) + "  f" + std::to_string(i) + "\n";
    }
    std::string text;
    for (int round = 0; round < 500; ++round)
        text += list;
    TChecksumReader reader("/d/x.md5", dir.Path.string() + "/");
    TChecksumVerifier verifier;
    std::size_t at = 0;
    const auto more = [&](TChecksumVerifier& v) {
        reader.Feed(std::string_view(text).substr(at, 1000));
        at += 1000;
        if (at >= text.size())
            reader.End();
        TChecksumEntry e;
        while (reader.Take(e))
            v.Add(std::move(e));
        return at < text.size();
    };
    int next = 0, held = 0;
    RunVerification(
        verifier,
        [&](int) {
            held = std::max(held, verifier.Count() - verifier.First());
            for (;
                 next < verifier.Count() && verifier.Result(next).Status != TVerifyStatus::Pending;
                 ++next)
                EXPECT_EQ(verifier.Result(next).Status, TVerifyStatus::OK) << next;
            verifier.Release(next);
        },
        nullptr, more);
    EXPECT_EQ(verifier.Count(), 50'000);
    EXPECT_EQ(verifier.Counts().OK, 50'000);
    EXPECT_EQ(next, 50'000);
    // Read ahead by some thousands of entries, not the whole list.
    EXPECT_LT(held, 20'000);
}

TEST(ChecksumVerifierTest, CancelLeavesTheRestPending) {
    TempFolder dir;
    std::string list;
    const std::string md5 = HashBytes("x", HashTypeBit(htMD5)).GetHash(htMD5);
    for (int i = 0; i < 50; ++i) {
        dir.Write("f" + std::to_string(i), "x");
        list += md5 + "  f" + std::to_string(i) + "\n";
    }
    dir.Write("x.md5", list);
    std::atomic<bool> cancel{false};
    const Outcome o = verify({dir.File("x.md5")}, &cancel, [&](int) { cancel = true; });
    EXPECT_GE(o.Counts.OK, 1);
    EXPECT_GT(o.Counts.Pending, 0);
    EXPECT_EQ(o.Counts.OK + o.Counts.Pending, 50);
    EXPECT_EQ(o.Order.front(), 0);
}

TEST(ChecksumVerifierTest, SummaryText) {
    TVerifyCounts counts;
    counts.OK = 12;
    counts.Failed = 1;
    counts.Missing = 2;
    counts.BadLines = 1;
    EXPECT_EQ(VerifySummaryText(counts), "12 OK, 1 FAILED, 2 MISSING, 1 line improperly formatted");
    counts = {};
    counts.Error = 1;
    counts.Pending = 3;
    counts.BadLines = 2;
    EXPECT_EQ(VerifySummaryText(counts),
              "0 OK, 1 ERROR, 3 not checked, 2 lines improperly formatted");
    EXPECT_EQ(VerifyStatusText(TVerifyStatus::Missing), "MISSING");
    EXPECT_EQ(VerifyStatusText(TVerifyStatus::Pending), "");
    EXPECT_NE(FindResourceString("uchecksumverifier.sverifyfailed"), nullptr);
}

// A list saved with names relative to its folder, files beside it, below it and outside it
// ("../"), checks OK after the whole tree is copied elsewhere and the original removed: with
// our checker, and with the type's own tool run from the list's folder.
struct PortableCase {
    const char* Label;
    TVerificationFormat Format;
    THashType HashType;
    TLineEnding Ending;
    const char* FileName;
    const char* Tool; // checks the list from its folder; empty for none
};

class PortableList : public testing::TestWithParam<PortableCase> {};

TEST_P(PortableList, ChecksOkWhereverTheTreeIsMoved) {
    const PortableCase& c = GetParam();
    TempFolder dir;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"tree/lists/beside.txt", "abc"},
        {"tree/lists/sub dir/below.bin", std::string("\x00\x01 binary\r\n", 11)},
        {"tree/outside.dat", std::string(70000, 'o')},
        {"tree/other/na\xC3\xAFve \xD0\xB6.txt", "non-ASCII"},
    };
    std::vector<std::unique_ptr<THashFile>> log;
    for (const auto& [name, bytes] : files) {
        dir.Write(name, bytes);
        auto entry = std::make_unique<THashFile>(dir.File(name));
        entry->Hashes = HashBytes(bytes, AllHashTypes());
        log.push_back(std::move(entry));
    }
    const std::string list = dir.File(std::string("tree/lists/") + c.FileName);
    std::size_t cursor = 0;
    TVerificationWriter writer;
    writer.Format = c.Format;
    writer.HashType = c.HashType;
    writer.UseFullPath = true;                   // the relative names win over it
    writer.RelativeTo = dir.File("tree/lists/"); // as the window passes it, with its "/"
    writer.LineEnds = c.Ending;
    writer.OnNextFile = [&](const THashFile*& entry) {
        if (cursor >= log.size())
            return false;
        entry = log[cursor++].get();
        return true;
    };
    writer.SaveToFile(list);
    const std::string text = TempFolder::Read(list);
    EXPECT_EQ(text.find(dir.Path.string()), std::string::npos) << text;
    EXPECT_NE(text.find("../other/na\xC3\xAFve \xD0\xB6.txt"), std::string::npos) << text;
    EXPECT_NE(text.find("sub dir/below.bin"), std::string::npos) << text;

    std::filesystem::create_directories(dir.Path / "elsewhere");
    std::filesystem::copy(dir.Path / "tree", dir.Path / "elsewhere/copy",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(dir.Path / "tree");

    const Outcome o = verify({dir.File(std::string("elsewhere/copy/lists/") + c.FileName)});
    EXPECT_EQ(o.Counts.OK, int(files.size()));
    EXPECT_EQ(o.Counts.Failed + o.Counts.Missing + o.Counts.Error + o.Counts.BadLines, 0);
    for (const auto& [name, result] : o.ByName)
        EXPECT_EQ(result.Status, TVerifyStatus::OK) << name << ": " << result.Reason;

    if (*c.Tool) {
        const std::string out = dir.File("tool.out");
        EXPECT_EQ(
            runIn(dir, std::string("cd elsewhere/copy/lists && ") + c.Tool + " " + c.FileName, out),
            0)
            << TempFolder::Read(out);
        const std::string said = TempFolder::Read(out);
        std::size_t oks = 0;
        for (std::size_t at = said.find(": OK\n"); at != std::string::npos;
             at = said.find(": OK\n", at + 1))
            ++oks;
        EXPECT_EQ(oks, files.size()) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PortableList,
    testing::Values(PortableCase{"Md5CrLf", vfSUM, htMD5, TLineEnding::CRLF, "x.md5", "md5sum -c"},
                    PortableCase{"Md5Lf", vfSUM, htMD5, TLineEnding::LF, "x.md5", "md5sum -c"},
                    PortableCase{"Sha256Lf", vfSUM, htSHA256, TLineEnding::LF, "x.sha256",
                                 "sha256sum -c"},
                    PortableCase{"Blake2bOwnLayout", vfSUM, htBLAKE2b, TLineEnding::CRLF, "x.b2",
                                 "b2sum -c --strict"},
                    PortableCase{"SfvLf", vfSFV, htCRC32, TLineEnding::LF, "x.sfv", ""}),
    [](const testing::TestParamInfo<PortableCase>& info) { return std::string(info.param.Label); });

} // namespace
