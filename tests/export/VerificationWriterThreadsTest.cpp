// Saving the log while the worker hashes: the test thread plays the window, taking the
// worker's notifications one at a time and writing the whole log after each, so the newest
// entry is read while the worker is still filling it. Run under ThreadSanitizer (label
// "threads"), an unsynchronised read of the entry's digests fails the test.

#include "export/VerificationWriter.h"

#include "../support/TempFolder.h"
#include "engine/HashResults.h"
#include "pipeline/SumoraThread.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Long enough never to be reached by a passing test; it only keeps a failing one from hanging.
constexpr auto kPatience = 60s;

std::string patternBytes(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = char((i * 2654435761u + seed * 7919u) >> 13);
    return data;
}

std::string crc32Of(const std::string& bytes) {
    TSumoraList set;
    set.Init(HashTypeBit(htCRC32));
    set.Update(bytes.data(), std::uint32_t(bytes.size()));
    set.Final();
    THashList list;
    set.GetDigests(list);
    return list.GetHash(htCRC32);
}

// A mailbox that holds the worker after each "FileProgress 100", just before it writes the
// digests, until the test thread lets it go. The save that follows the release has learnt
// nothing of the worker's later writes, so it is truly concurrent with the digests being
// written; without the hold the worker may run ahead and its later notifications would order
// the save after them.
class TGatedMailbox : public TWorkerReceiver {
public:
    void Post(TWorkerEvent event) noexcept override {
        const bool hold = event.Kind == FileProgress && event.Number == 100;
        Events.Post(std::move(event));
        if (!hold)
            return;
        std::unique_lock lock(Lock);
        Changed.wait(lock, [this] { return Open || Releases > Holds; });
        ++Holds;
    }
    void Release() {
        {
            std::lock_guard guard(Lock);
            ++Releases;
        }
        Changed.notify_all();
    }
    // Lets every hold pass, so a failing test cannot leave the worker waiting.
    void OpenGate() {
        {
            std::lock_guard guard(Lock);
            Open = true;
        }
        Changed.notify_all();
    }

    TWorkerMailbox Events;

private:
    std::mutex Lock;
    std::condition_variable Changed;
    int Releases = 0, Holds = 0;
    bool Open = false;
};

// The (name, digest) pairs of an SFV text after its header; the digest follows the last space.
std::vector<std::pair<std::string, std::string>> sfvEntries(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t start = text.find("\r\n") + 2;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        const std::size_t space = line.rfind(' ');
        entries.emplace_back(line.substr(0, space), line.substr(space + 1));
        start = end + 2;
    }
    return entries;
}

TEST(VerificationWriterThreads, SavingWhileTheWorkerFillsTheNewestEntryReadsItSafely) {
    TempFolder dir;
    std::vector<std::string> paths;
    std::map<std::string, std::string> expected; // path -> CRC32, "" for a path that fails
    for (unsigned i = 0; i < 6; ++i) {
        const std::string bytes = patternBytes(150000 + i * 10000, i);
        paths.push_back(dir.Write("file " + std::to_string(i) + ".bin", bytes));
        expected[paths.back()] = crc32Of(bytes);
        if (i == 2) {
            paths.push_back(dir.File("missing.bin"));
            expected[paths.back()] = "";
        }
    }

    TFileQueue queue;
    for (const std::string& p : paths)
        queue.Push(p);
    TGatedMailbox mailbox;
    THashFileList log; // the window's log, used on this thread only; outlives the worker
    TSumoraThread worker;
    struct TOpenAtExit {
        TGatedMailbox& Mailbox;
        ~TOpenAtExit() { Mailbox.OpenGate(); }
    } openAtExit{mailbox}; // before the worker is joined
    worker.FileQueue = &queue;
    worker.BufferSize = 4096; // many notifications per file, each followed by a save
    worker.HashTypes = HashTypeBit(htCRC32) | HashTypeBit(htMD5);
    worker.AttachReceiver(&mailbox);

    int cursor = 0;
    TVerificationWriter writer;
    writer.Format = vfSFV;
    writer.HashType = htNone;
    writer.UseFullPath = true;
    writer.OnNextFile = [&](const THashFile*& entry) {
        if (cursor >= log.Count())
            return false;
        entry = log.Items(cursor++);
        return true;
    };

    std::map<std::string, int> savesWhileHashed; // after FileStarted, before FileEnded
    std::string current;
    int saves = 0;
    bool idle = false;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    worker.Start();
    while (!idle && std::chrono::steady_clock::now() < deadline) {
        TWorkerEvent event;
        if (mailbox.Events.Take(event, 1ms)) {
            if (event.Kind == FileStarted) {
                current = event.File->FileName;
                log.Add(std::move(event.Record));
            } else if (event.Kind == FileEnded) {
                current.clear();
            } else if (event.Kind == WorkerIdle) {
                idle = true;
            } else if (event.Kind == FileProgress && event.Number == 100) {
                mailbox.Release();
            }
        }
        cursor = 0;
        std::ostringstream out;
        writer.WriteToStream(out);
        ++saves;
        if (!current.empty())
            ++savesWhileHashed[current];

        const auto entries = sfvEntries(out.str());
        ASSERT_EQ(int(entries.size()), log.Count());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& [name, digest] = entries[i];
            ASSERT_EQ(name, paths[i]);
            // Either not yet there, or complete: never a digest being written.
            ASSERT_TRUE(digest.empty() || digest == expected[name]) << name << ": " << digest;
        }
    }
    worker.DetachReceiver();
    worker.Terminate();
    worker.WaitFor();
    ASSERT_TRUE(idle) << "the worker did not finish within " << kPatience.count() << " s";

    cursor = 0;
    std::ostringstream out;
    writer.WriteToStream(out);
    const auto entries = sfvEntries(out.str());
    ASSERT_EQ(entries.size(), paths.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first, paths[i]);
        EXPECT_EQ(entries[i].second, expected[paths[i]]) << paths[i];
    }
    // Every hashed file was saved at least once between its start and its end.
    for (const std::string& p : paths) {
        if (!expected[p].empty()) {
            EXPECT_GE(savesWhileHashed[p], 1) << p;
        }
    }
    EXPECT_GT(saves, int(paths.size()));
}

} // namespace
