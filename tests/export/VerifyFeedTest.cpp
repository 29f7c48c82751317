// The driver that hands a verifier's files to a worker, with a worker played by the test: it
// takes what the feed hands out while its queue has room, and ends the oldest file each turn.
// Each case's trace tells what went out ("MD5[a b]": a and b, to be read with MD5), each end
// ("-a") and where the check finished ("done").

#include "pipeline/VerifyFeed.h"

#include "engine/SumoraList.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What each file holds; a file not here is missing.
const std::map<std::string, std::string> kFiles = {
    {"/v/a", "alpha"}, {"/v/b", "beta"}, {"/v/c", "gamma"}, {"/v/d", "delta"}, {"/v/e", "epsilon"},
};

std::string digest(const std::string& path, THashType type) {
    return HashBytes(kFiles.at(path), HashTypeBit(type)).GetHash(type);
}

// "DIGEST  NAME" lines of the files named, in a sum list.
std::string sums(THashType type, const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += digest("/v/" + name, type) + "  " + name + "\n";
    return text;
}

std::string shown(THashTypes types, const std::vector<std::string>& paths) {
    std::string text;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(types, t))
            text += (text.empty() ? "" : "+") + HashTypeName(t);
    text += "[";
    for (std::size_t i = 0; i < paths.size(); ++i)
        text += (i > 0 ? " " : "") + paths[i].substr(paths[i].rfind('/') + 1);
    return text + "]";
}

struct FeedCase {
    const char* Label;
    std::vector<std::pair<std::string, std::string>> Lists; // path, text
    std::size_t BatchMost;
    std::size_t Step; // paths asked of Next at a time
    std::size_t Room; // files the worker's queue takes before it wants no more
    int CancelAfter;  // ends before the check is cancelled; -1: never
    std::string Trace;
    int OK, Missing, Pending;
};

void PrintTo(const FeedCase& c, std::ostream* os) {
    *os << c.Label;
}

class VerifyFeedTable : public testing::TestWithParam<FeedCase> {};

TEST_P(VerifyFeedTable, HandsOutAndFinishes) {
    const FeedCase& c = GetParam();
    TChecksumVerifier verifier;
    for (const auto& [path, text] : c.Lists)
        verifier.Add(ParseChecksumText(text, path));
    TVerifyFeed feed(verifier, c.BatchMost);
    std::deque<std::pair<std::string, THashTypes>> queue; // out, not ended, oldest first
    std::string trace;
    const auto note = [&](const std::string& what) { trace += (trace.empty() ? "" : " ") + what; };
    THashTypes types = 0;
    std::vector<std::string> paths;
    for (int ends = 0, turn = 0; turn < 100; ++turn) {
        while (queue.size() < c.Room && feed.Next(c.Step, types, paths)) {
            EXPECT_LE(paths.size(), c.Step);
            note(shown(types, paths));
            for (const std::string& path : paths)
                queue.emplace_back(path, types);
        }
        if (feed.Finished()) {
            note("done");
            break;
        }
        if (ends == c.CancelAfter) {
            note("cancel");
            queue.clear();
            feed.Cancel();
            EXPECT_EQ(feed.Left(), 0u);
            continue;
        }
        if (queue.empty()) {
            note("stuck"); // nothing out, yet not finished
            break;
        }
        const auto [path, read] = queue.front();
        queue.pop_front();
        if (const auto file = kFiles.find(path); file != kFiles.end())
            verifier.FileDone(path, HashBytes(file->second, read));
        else
            verifier.FileFailed(path, "No such file or directory");
        note("-" + path.substr(path.rfind('/') + 1));
        ++ends;
    }
    EXPECT_EQ(trace, c.Trace);
    EXPECT_EQ(verifier.Counts().OK, c.OK);
    EXPECT_EQ(verifier.Counts().Missing, c.Missing);
    EXPECT_EQ(verifier.Counts().Pending, c.Pending);
    EXPECT_EQ(verifier.Counts().Failed, 0);
    // Finished stays so: nothing more goes out.
    EXPECT_TRUE(feed.Finished());
    EXPECT_FALSE(feed.Next(c.Step, types, paths));
    EXPECT_TRUE(paths.empty());
}

constexpr std::size_t kAll = std::size_t(-1);

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyFeedTable,
    testing::Values(
        // A step never reaches past its batch; the next batch of the same types joins the
        // files out at once.
        FeedCase{"OneTypeGoesOutInSteps",
                 {{"/v/list.md5", sums(htMD5, {"a", "b", "c", "d", "e"})}},
                 3,
                 2,
                 kAll,
                 -1,
                 "MD5[a b] MD5[c] MD5[d e] -a -b -c -d -e done",
                 5,
                 0,
                 0},
        // The worker's queue takes two: the rest go out as files end.
        FeedCase{"AsTheQueueHasRoom",
                 {{"/v/list.md5", sums(htMD5, {"a", "b", "c", "d", "e"})}},
                 kAll,
                 1,
                 2,
                 -1,
                 "MD5[a] MD5[b] -a MD5[c] -b MD5[d] -c MD5[e] -d -e done",
                 5,
                 0,
                 0},
        // The files of both MD5 lists go out together, SHA1's only once they have all ended.
        FeedCase{"OtherTypesWaitForTheFilesOut",
                 {{"/v/one.md5", sums(htMD5, {"a", "b"})},
                  {"/v/two.sha1", sums(htSHA1, {"c"})},
                  {"/v/three.md5", sums(htMD5, {"d"}) + std::string(32, '0') + "  gone\n"}},
                 kAll,
                 kAll,
                 kAll,
                 -1,
                 "MD5[a b d gone] -a -b -d -gone SHA1[c] -c done",
                 4,
                 1,
                 0},
        // Digests of 32 hex digits in a list whose name tells no type: the first file is read
        // with every candidate, the others wait for the type it finds and go with it alone.
        FeedCase{"AProbeIsReadAloneFirst",
                 {{"/v/checksums.txt", sums(htMD5, {"a", "b", "c"})}},
                 kAll,
                 kAll,
                 kAll,
                 -1,
                 "MD4+MD5+ED2K+XXH128[a] -a MD5[b c] -b -c done",
                 3,
                 0,
                 0},
        // Cancelled with files out and more not handed out: they stay unchecked.
        FeedCase{"CancelMidWay",
                 {{"/v/list.md5", sums(htMD5, {"a", "b", "c", "d", "e"})}},
                 4,
                 1,
                 2,
                 1,
                 "MD5[a] MD5[b] -a MD5[c] cancel done",
                 1,
                 0,
                 4}),
    [](const testing::TestParamInfo<FeedCase>& info) { return info.param.Label; });

} // namespace
