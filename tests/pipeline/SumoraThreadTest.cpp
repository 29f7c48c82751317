#include "pipeline/SumoraThread.h"

#include "engine/HashResults.h"
#include "pipeline/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Long enough never to be reached by a passing test; it only keeps a failing one from hanging.
constexpr auto kPatience = 60s;

const char* kindName(TWorkerNotification kind) {
    static const char* const kNames[] = {"WorkerStarted", "WorkerMessage", "FileStarted",
                                         "FileEnded",     "FileInfo",      "FileProgress",
                                         "WorkerBusy",    "WorkerIdle"};
    return kNames[kind];
}

const char* endName(TFileEnd how) {
    static const char* const kNames[] = {"Done", "Failed", "Skipped", "Cancelled"};
    return kNames[int(how)];
}

// Records every event as a line: the kind, then how a file ended, the progress, the text, or
// the record's file name (without its folder) and a failed file's error. Hook runs on the worker
// thread inside Post, before recording, so a test can act at an exact step of the worker.
class TRecorder : public TWorkerReceiver {
public:
    void Post(TWorkerEvent event) noexcept override {
        if (Hook)
            Hook(event);
        std::lock_guard guard(Lock);
        if (Detached)
            ++PostsAfterDetach;
        std::string line = kindName(event.Kind);
        if (event.Kind == FileEnded)
            line += std::string(" ") + endName(event.End);
        if (event.Kind == FileProgress)
            line += " " + std::to_string(event.Number);
        if (event.Text)
            line += " " + event.Text->Text;
        if (event.File)
            line += " " + fs::path(event.File->FileName).filename().string();
        if (event.Kind == FileEnded && event.End == TFileEnd::Failed)
            line += " " + static_cast<const std::string&>(event.File->ErrorText);
        Lines.push_back(line);
        if (event.Record)
            Log.Add(std::move(event.Record));
        Changed.notify_all();
    }
    bool Wants(TWorkerNotification kind) const noexcept override { return Wanted & 1u << kind; }

    // Waits until line has been recorded count times.
    bool WaitFor(const std::string& line, int count = 1) {
        std::unique_lock lock(Lock);
        return Changed.wait_for(
            lock, kPatience, [&] { return std::count(Lines.begin(), Lines.end(), line) >= count; });
    }

    std::vector<std::string> Snapshot() {
        std::lock_guard guard(Lock);
        return Lines;
    }

    THashFile* Record(const std::string& name) {
        std::lock_guard guard(Lock);
        for (int i = 0; i < Log.Count(); ++i)
            if (fs::path(Log.Items(i)->FileName).filename() == name)
                return Log.Items(i);
        return nullptr;
    }

    std::function<void(const TWorkerEvent&)> Hook;
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::string> Lines;
    THashFileList Log;
    bool Detached = false;
    int PostsAfterDetach = 0;
    std::uint32_t Wanted = 0xFF; // the kinds Wants answers true for; Post records them all
};

std::string patternBytes(std::int64_t size) {
    std::string data(std::size_t(size), '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char((i * 2654435761u) >> 13);
    return data;
}

// Waits until pred holds; false after a few seconds.
bool eventually(const std::function<bool()>& pred) {
    for (int i = 0; i < 5000 && !pred(); ++i)
        std::this_thread::sleep_for(1ms);
    return pred();
}

class WorkerTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sumora-worker-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override {
        if (Worker) {
            Worker->DetachReceiver();
            Worker->Terminate();
            Worker->WaitFor();
        }
        fs::remove_all(Dir);
    }

    std::string MakeFile(const std::string& name, std::int64_t size) {
        const std::string path = (Dir / name).string();
        std::ofstream(path, std::ios::binary) << patternBytes(size);
        return path;
    }

    // A worker on its own queue, reporting to Recorder.
    TSumoraThread& NewWorker(THashTypes types = ClassicHashTypes()) {
        Worker = std::make_unique<TSumoraThread>();
        Worker->FileQueue = &Queue;
        Worker->AttachReceiver(&Recorder);
        Worker->HashTypes = types;
        Worker->Threads = 3; // files of more than one buffer hash the ten types in two lanes
        return *Worker;
    }

    void Stop() {
        Worker->Terminate();
        Worker->WaitFor();
    }

    // Starts an MD2 worker on two hashing threads and returns once the first file is read and
    // the next one taken ahead, leaving left paths queued.
    TSumoraThread& StartWithOneAhead(int left) {
        TSumoraThread& worker = NewWorker(HashTypeBit(htMD2));
        worker.Threads = 2;
        worker.BufferSize = 4096;
        worker.Start();
        EXPECT_TRUE(Recorder.WaitFor("FileProgress 0"));
        EXPECT_TRUE(eventually([&] { return Queue.Count() == left; }));
        return worker;
    }

    // Starts the worker on what was queued and stops it once it has turned idle.
    void RunBatch() {
        Worker->Start();
        ASSERT_TRUE(Recorder.WaitFor("WorkerIdle"));
        Stop();
    }

    fs::path Dir;
    TFileQueue Queue;
    TRecorder Recorder;
    std::unique_ptr<TSumoraThread> Worker;
};

// --- The notifications of whole batches ---

struct SequenceCase {
    const char* Name;
    std::vector<std::int64_t> Sizes; // files f0, f1, ... queued before the worker starts
    std::uint32_t BufferSize;
    std::vector<std::string> Expected;
};

class WorkerSequence : public WorkerTest, public testing::WithParamInterface<SequenceCase> {};

TEST_P(WorkerSequence, PostsExactlyTheseNotifications) {
    const SequenceCase& c = GetParam();
    std::vector<std::string> data;
    for (std::size_t i = 0; i < c.Sizes.size(); ++i) {
        Queue.Push(MakeFile("f" + std::to_string(i), c.Sizes[i]));
        data.push_back(patternBytes(c.Sizes[i]));
    }
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = c.BufferSize;
    RunBatch();
    EXPECT_EQ(Recorder.Snapshot(), c.Expected);

    std::int64_t total = 0;
    for (std::size_t i = 0; i < c.Sizes.size(); ++i) {
        THashFile* record = Recorder.Record("f" + std::to_string(i));
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->Properties.Valid);
        EXPECT_EQ(record->Properties.Size, c.Sizes[i]);
        EXPECT_EQ(record->ErrorText, "");
        const THashList expected = HashBytes(data[i], ClassicHashTypes());
        ASSERT_EQ(record->Hashes.Types, ClassicHashTypes());
        for (THashType t = htFirst; t <= htLast; ++t)
            EXPECT_EQ(record->Hashes.GetHash(t), expected.GetHash(t)) << HashTypeName(t);
        total += c.Sizes[i];
    }
    EXPECT_EQ(worker.BytesHashed, total);
    EXPECT_FALSE(worker.Busy);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, WorkerSequence,
    testing::Values(
        SequenceCase{"EmptyFile",
                     {0},
                     262144,
                     {"WorkerStarted", "WorkerBusy", "FileStarted f0", "FileInfo f0",
                      "FileProgress 0", "FileProgress 100", "FileEnded Done f0", "WorkerIdle"}},
        SequenceCase{"MillionBytesInFourBuffers",
                     {1000000},
                     262144,
                     {"WorkerStarted", "WorkerBusy", "FileStarted f0", "FileInfo f0",
                      "FileProgress 0", "FileProgress 26", "FileProgress 52", "FileProgress 78",
                      "FileProgress 100", "FileProgress 100", "FileEnded Done f0", "WorkerIdle"}},
        // Read in one piece, a file says only that it is done.
        SequenceCase{"ExactlyOneBuffer",
                     {262144},
                     262144,
                     {"WorkerStarted", "WorkerBusy", "FileStarted f0", "FileInfo f0",
                      "FileProgress 100", "FileEnded Done f0", "WorkerIdle"}},
        SequenceCase{"OneByteMoreThanABuffer",
                     {262145},
                     262144,
                     {"WorkerStarted", "WorkerBusy", "FileStarted f0", "FileInfo f0",
                      "FileProgress 0", "FileProgress 99", "FileProgress 100", "FileProgress 100",
                      "FileEnded Done f0", "WorkerIdle"}},
        SequenceCase{"OneBusyStateForAWholeBatch",
                     {3, 5000},
                     2048,
                     {"WorkerStarted", "WorkerBusy", "FileStarted f0", "FileInfo f0",
                      "FileProgress 100", "FileEnded Done f0", "FileStarted f1", "FileInfo f1",
                      "FileProgress 0", "FileProgress 40", "FileProgress 81", "FileProgress 100",
                      "FileProgress 100", "FileEnded Done f1", "WorkerIdle"}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.Name; });

// --- Skip, cancel and stop, each requested at an exact step ---

// The notifications of a file read to its end.
std::vector<std::string> hashedFile(const std::string& name, const std::vector<int>& progress) {
    std::vector<std::string> lines = {"FileStarted " + name, "FileInfo " + name};
    for (int p : progress)
        lines.push_back("FileProgress " + std::to_string(p));
    lines.push_back("FileEnded Done " + name);
    return lines;
}

// Runs action once, at the first FileProgress above 0 of the file named name.
std::function<void(const TWorkerEvent&)> atFirstBufferOf(const std::string& name,
                                                         std::function<void()> action) {
    auto current = std::make_shared<std::string>();
    auto done = std::make_shared<bool>(false);
    return [=](const TWorkerEvent& e) {
        if (e.Kind == FileStarted)
            *current = fs::path(e.File->FileName).filename().string();
        if (e.Kind == FileProgress && e.Number > 0 && *current == name && !*done) {
            *done = true;
            action();
        }
    };
}

TEST_F(WorkerTest, SkipOfTheSecondOfThreeFiles) {
    for (const char* name : {"a", "b", "c"})
        Queue.Push(MakeFile(name, 10000));
    TSumoraThread& worker = NewWorker();
    worker.Threads = 1; // one file at a time: the skip comes at an exact step
    worker.BufferSize = 4096;
    Recorder.Hook = atFirstBufferOf("b", [&] { worker.RequestSkip(); });
    RunBatch();
    std::vector<std::string> expected = {"WorkerStarted", "WorkerBusy"};
    for (const std::string& line : hashedFile("a", {0, 40, 81, 100, 100}))
        expected.push_back(line);
    expected.insert(expected.end(), {"FileStarted b", "FileInfo b", "FileProgress 0",
                                     "FileProgress 40", "FileEnded Skipped b"});
    for (const std::string& line : hashedFile("c", {0, 40, 81, 100, 100}))
        expected.push_back(line);
    expected.push_back("WorkerIdle");
    EXPECT_EQ(Recorder.Snapshot(), expected);

    const THashFile* b = Recorder.Record("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Hashes.Types, 0u);
    EXPECT_TRUE(b->Properties.Valid);
    EXPECT_EQ(Recorder.Record("c")->Hashes.Types, ClassicHashTypes());
}

TEST_F(WorkerTest, CancelWithFilesWaitingEndsTheFileBeforeIdle) {
    for (const char* name : {"a", "b", "c"})
        Queue.Push(MakeFile(name, 10000));
    TSumoraThread& worker = NewWorker();
    worker.Threads = 1;
    worker.BufferSize = 4096;
    Recorder.Hook = atFirstBufferOf("a", [&] {
        Queue.Clear();
        worker.RequestSkip(TFileEnd::Cancelled);
    });
    RunBatch();
    EXPECT_EQ(Recorder.Snapshot(),
              (std::vector<std::string>{"WorkerStarted", "WorkerBusy", "FileStarted a",
                                        "FileInfo a", "FileProgress 0", "FileProgress 40",
                                        "FileEnded Cancelled a", "WorkerIdle"}));
    EXPECT_EQ(Queue.Count(), 0);
    EXPECT_EQ(worker.BytesHashed, 4096);
}

TEST_F(WorkerTest, ClearingTheQueueLetsTheCurrentFileFinish) {
    for (const char* name : {"a", "b"})
        Queue.Push(MakeFile(name, 10000));
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 4096;
    Recorder.Hook = atFirstBufferOf("a", [&] { Queue.Clear(); });
    RunBatch();
    const std::vector<std::string> lines = Recorder.Snapshot();
    EXPECT_EQ(lines[lines.size() - 2], "FileEnded Done a");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "FileStarted b"), 0);
}

TEST_F(WorkerTest, SkipAfterTheLastBufferLeavesTheFileWithoutDigests) {
    Queue.Push(MakeFile("a", 10000));
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 4096;
    bool asked = false;
    Recorder.Hook = [&](const TWorkerEvent& e) {
        if (e.Kind == FileProgress && e.Number == 100 && !asked) {
            asked = true;
            worker.RequestSkip();
        }
    };
    RunBatch();
    EXPECT_EQ(Recorder.Snapshot(), (std::vector<std::string>{
                                       "WorkerStarted", "WorkerBusy", "FileStarted a", "FileInfo a",
                                       "FileProgress 0", "FileProgress 40", "FileProgress 81",
                                       "FileProgress 100", "FileEnded Skipped a", "WorkerIdle"}));
    EXPECT_EQ(Recorder.Record("a")->Hashes.Types, 0u);
}

TEST_F(WorkerTest, SkipRequestedWhileIdleIsDroppedNotReported) {
    Queue.Push(MakeFile("a", 3));
    TSumoraThread& worker = NewWorker();
    worker.RequestSkip(); // the window saw Busy just before the worker turned idle
    RunBatch();
    const std::vector<std::string> lines = Recorder.Snapshot();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.starts_with("FileEnded Skipped"); }),
        0);
    EXPECT_EQ(lines[lines.size() - 2], "FileEnded Done a");
    EXPECT_FALSE(worker.SkipPending());
}

TEST_F(WorkerTest, StopWhileReadingEndsWithoutAnotherNotification) {
    Queue.Push(MakeFile("a", 10000));
    Queue.Push(MakeFile("b", 10));
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 4096;
    Recorder.Hook = atFirstBufferOf("a", [&] { worker.Terminate(); });
    worker.Start();
    worker.WaitFor(); // ends by itself after the stop request
    EXPECT_EQ(Recorder.Snapshot(),
              (std::vector<std::string>{"WorkerStarted", "WorkerBusy", "FileStarted a",
                                        "FileInfo a", "FileProgress 0", "FileProgress 40"}));
    EXPECT_EQ(Recorder.Record("a")->Hashes.Types, 0u);
    EXPECT_EQ(Queue.Count(), 1);
}

// The idle worker sleeps until woken: the stop must wake it and take nothing more.
TEST_F(WorkerTest, StopWhileIdleEndsAndPostsNothingMore) {
    TSumoraThread& worker = NewWorker();
    worker.Start();
    ASSERT_TRUE(Recorder.WaitFor("WorkerStarted"));
    worker.Terminate();
    Queue.Push(MakeFile("late", 3));
    worker.WaitFor();
    EXPECT_EQ(Recorder.Snapshot(), std::vector<std::string>{"WorkerStarted"});
    EXPECT_EQ(Queue.Count(), 1);
}

// --- A skip request names the file in progress when it is made, or none ---

// One line per event as the recorder writes it, with the file name also for FileProgress.
class TLineTracker {
public:
    std::string Line(const TWorkerEvent& e) {
        if (e.Kind == FileStarted)
            Current = fs::path(e.File->FileName).filename().string();
        std::string line = kindName(e.Kind);
        if (e.Kind == FileProgress)
            line += " " + std::to_string(e.Number);
        if (e.Kind == FileEnded)
            line += std::string(" ") + endName(e.End);
        if (e.Kind == FileStarted || e.Kind == FileInfo || e.Kind == FileProgress ||
            e.Kind == FileEnded)
            line += " " + Current;
        return line;
    }
    std::string Current;
};

enum class TSkipTarget { InProgress, FileA, FileB };

struct SkipTimingCase {
    const char* Name;
    std::string Trigger; // the event at which the request is made, as TLineTracker writes it
    TSkipTarget Target;
    std::string Skipped; // the file that ends skipped; "" for none
};

void PrintTo(const SkipTimingCase& c, std::ostream* os) {
    *os << c.Name;
}

class WorkerSkipTiming : public WorkerTest, public testing::WithParamInterface<SkipTimingCase> {};

TEST_P(WorkerSkipTiming, SkipsExactlyTheNamedFile) {
    const SkipTimingCase& c = GetParam();
    for (const char* name : {"a", "b", "c"})
        Queue.Push(MakeFile(name, 10000));
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 4096;
    std::map<std::string, int> sequence;
    TLineTracker tracker;
    bool asked = false;
    Recorder.Hook = [&](const TWorkerEvent& e) {
        const std::string line = tracker.Line(e);
        if (e.Kind == FileStarted)
            sequence[tracker.Current] = e.Number;
        if (line != c.Trigger || asked)
            return;
        asked = true;
        if (c.Target == TSkipTarget::InProgress)
            worker.RequestSkip();
        else
            worker.RequestSkip(sequence[c.Target == TSkipTarget::FileA ? "a" : "b"]);
    };
    RunBatch();
    ASSERT_TRUE(asked);
    EXPECT_EQ(sequence, (std::map<std::string, int>{{"a", 1}, {"b", 2}, {"c", 3}}));

    const std::vector<std::string> lines = Recorder.Snapshot();
    for (const char* name : {"a", "b", "c"}) {
        const bool skipped = c.Skipped == name;
        const std::string skippedLine = "FileEnded Skipped " + std::string(name);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), skippedLine), skipped ? 1 : 0) << name;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "FileEnded Done " + std::string(name)),
                  skipped ? 0 : 1)
            << name;
        EXPECT_EQ(Recorder.Record(name)->Hashes.Types, skipped ? 0u : ClassicHashTypes()) << name;
        if (skipped) {
            // It ends as it was: after its progress, before the next file starts or the worker
            // turns idle.
            const auto at = std::find(lines.begin(), lines.end(), skippedLine);
            const std::string before = *(at - 1), after = *(at + 1);
            EXPECT_TRUE(before.starts_with("FileProgress") || before.starts_with("FileInfo"))
                << before;
            EXPECT_TRUE(after.starts_with("FileStarted") || after == "WorkerIdle") << after;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WorkerSkipTiming,
    testing::Values(
        SkipTimingCase{"WhileReading", "FileProgress 40 b", TSkipTarget::InProgress, "b"},
        // A file is in progress from before its FileStarted.
        SkipTimingCase{"AtFileStarted", "FileStarted b", TSkipTarget::InProgress, "b"},
        SkipTimingCase{"AfterTheLastBuffer", "FileProgress 100 c", TSkipTarget::InProgress, "c"},
        // Its digests are taken before its end: too late for it, and the next is not begun.
        SkipTimingCase{"JustAfterAFileFinished", "FileEnded Done a", TSkipTarget::InProgress, ""},
        SkipTimingCase{"AfterTheBatch", "WorkerIdle", TSkipTarget::InProgress, ""},
        SkipTimingCase{"ForTheFileBeingRead", "FileProgress 40 b", TSkipTarget::FileB, "b"},
        // The window still shows a when b has started: the request for a skips nothing.
        SkipTimingCase{"ForAFinishedFile", "FileStarted b", TSkipTarget::FileA, ""},
        SkipTimingCase{"ForAFileNotYetStarted", "FileProgress 40 a", TSkipTarget::FileB, ""}),
    [](const testing::TestParamInfo<SkipTimingCase>& info) { return info.param.Name; });

TEST_F(WorkerTest, ASkipAfterAFailedFileIsDropped) {
    const std::string missing = (Dir / "missing").string();
    Queue.Push(missing);
    Queue.Push(MakeFile("b", 10));
    TSumoraThread& worker = NewWorker();
    Recorder.Hook = [&](const TWorkerEvent& e) {
        if (e.Kind == FileEnded && e.End == TFileEnd::Failed)
            worker.RequestSkip();
    };
    RunBatch();
    const std::vector<std::string> lines = Recorder.Snapshot();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.starts_with("FileEnded Skipped"); }),
        0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "FileEnded Done b"), 1);
}

// Many tiny files and a stream of requests at random moments: each file ends exactly once,
// hashed or skipped, and a skipped file is named before the next one starts.
TEST_F(WorkerTest, RequestsAtRandomMomentsNeverNameAFinishedFile) {
    constexpr int kFiles = 300;
    for (int round = 0; round < 5; ++round) {
        TRecorder recorder;
        TFileQueue queue;
        for (int i = 0; i < kFiles; ++i)
            queue.Push(MakeFile("f" + std::to_string(i), 1 + i % 7));
        TSumoraThread worker;
        worker.FileQueue = &queue;
        // Costly enough for a second file in flight.
        worker.HashTypes = HashTypeBit(htCRC32) | HashTypeBit(htMD5);
        worker.AttachReceiver(&recorder);
        std::atomic<bool> done{false};
        std::thread clicker([&] {
            unsigned seed = unsigned(round) * 7919u + 1;
            while (!done) {
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) % 3 == 0)
                    worker.RequestSkip();
                std::this_thread::yield();
            }
        });
        worker.Start();
        const bool idle = recorder.WaitFor("WorkerIdle");
        done = true;
        clicker.join();
        worker.DetachReceiver();
        worker.Terminate();
        worker.WaitFor();
        ASSERT_TRUE(idle);

        std::map<std::string, int> endings;
        std::string current;
        bool currentEnded = false;
        for (const std::string& line : recorder.Snapshot()) {
            if (line.starts_with("FileStarted ")) {
                EXPECT_TRUE(current.empty() || currentEnded) << current;
                current = line.substr(12);
                currentEnded = false;
            } else if (line.starts_with("FileEnded Done ") ||
                       line.starts_with("FileEnded Skipped ")) {
                EXPECT_EQ(line.substr(line.rfind(' ') + 1), current) << line;
                ++endings[current];
                currentEnded = true;
            }
        }
        ASSERT_EQ(endings.size(), std::size_t(kFiles));
        for (const auto& [name, count] : endings)
            EXPECT_EQ(count, 1) << name << " in round " << round;
    }
}

// --- Files whose size says nothing: read to their end ---

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PseudoFileCase {
    const char* Name;
    const char* Path; // a file whose content does not change while the test runs
    std::int64_t ReportedSize;
};

void PrintTo(const PseudoFileCase& c, std::ostream* os) {
    *os << c.Name;
}

class WorkerPseudoFile : public WorkerTest, public testing::WithParamInterface<PseudoFileCase> {};

TEST_P(WorkerPseudoFile, IsReadToItsEnd) {
    const PseudoFileCase& c = GetParam();
    if (!fs::exists(c.Path))
        GTEST_SKIP() << c.Path << " is not mounted here";
    const std::string content = readWhole(c.Path);
    ASSERT_FALSE(content.empty());
    ASSERT_NE(std::int64_t(content.size()), c.ReportedSize); // the size says nothing
    Queue.Push(c.Path);
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 4; // several buffers, and more than the reported size
    RunBatch();
    const THashFile* record = Recorder.Record(fs::path(c.Path).filename().string());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ErrorText, "");
    EXPECT_EQ(record->Properties.Size, c.ReportedSize);
    EXPECT_EQ(record->Hashes.GetHash(htSHA256),
              HashBytes(content, HashTypeBit(htSHA256)).GetHash(htSHA256));
    EXPECT_EQ(worker.BytesHashed, std::int64_t(content.size()));
    // The bar moves as far as the reported size allows and reaches 100 only at the end.
    std::vector<int> progress;
    for (const std::string& line : Recorder.Snapshot())
        if (line.starts_with("FileProgress "))
            progress.push_back(std::stoi(line.substr(13)));
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress[progress.size() - 2], 99);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WorkerPseudoFile,
    testing::Values(PseudoFileCase{"ProcReportsNoSize", "/proc/version", 0},
                    PseudoFileCase{"SysReportsAPage", "/sys/devices/system/cpu/online", 4096}),
    [](const testing::TestParamInfo<PseudoFileCase>& info) { return info.param.Name; });

TEST(PseudoFileSystem, TellsProcAndSysFromOrdinaryFiles) {
    struct Case {
        std::string Path;
        bool Pseudo;
    };
    char tmpl[] = "/tmp/sumora-pseudo-XXXXXX";
    const int tmp = mkstemp(tmpl);
    ASSERT_GE(tmp, 0);
    ::close(tmp);
    // Twice round, so that the answer kept for the last file system never leaks to the next.
    for (const Case& c :
         {Case{"/proc/self/status", true}, Case{"/sys/devices/system/cpu/online", true},
          Case{tmpl, false}, Case{"/proc/version", true}, Case{tmpl, false},
          Case{"/sys/devices/system/cpu/online", true}}) {
        const int fd = ::open(c.Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && c.Path.starts_with("/sys"))
            continue; // no sysfs mounted here
        ASSERT_GE(fd, 0) << c.Path;
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0) << c.Path;
        EXPECT_EQ(OnPseudoFileSystem(fd, st.st_dev), c.Pseudo) << c.Path;
        ::close(fd);
    }
    ::unlink(tmpl);
}

TEST_F(WorkerTest, ARegularFileThatGrowsWhileReadIsHashedAtItsSizeWhenOpened) {
    const std::string a = MakeFile("a", 10000);
    Queue.Push(a);
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 4096;
    Recorder.Hook = atFirstBufferOf("a", [&] { std::ofstream(a, std::ios::app) << "more"; });
    RunBatch();
    const THashFile* record = Recorder.Record("a");
    EXPECT_EQ(record->ErrorText, "");
    EXPECT_EQ(record->Hashes.GetHash(htMD5),
              HashBytes(patternBytes(10000), HashTypeBit(htMD5)).GetHash(htMD5));
    EXPECT_EQ(worker.BytesHashed, 10000);
}

// --- Failures ---

TEST_F(WorkerTest, AFileThatVanishesBeforeItsPropertiesAreReadIsReportedAndKept) {
    const std::string a = MakeFile("a", 10), b = MakeFile("b", 10), c = MakeFile("c", 10);
    for (const std::string& p : {a, b, c})
        Queue.Push(p);
    NewWorker().Threads = 1; // b must not be read ahead, before it vanishes
    Recorder.Hook = [&](const TWorkerEvent& e) {
        if (e.Kind == FileEnded && e.File->FileName == a)
            fs::remove(b);
    };
    RunBatch();
    const std::vector<std::string> lines = Recorder.Snapshot();
    const auto started = std::find(lines.begin(), lines.end(), "FileStarted b");
    ASSERT_NE(started, lines.end());
    EXPECT_EQ(*(started + 1), "FileEnded Failed b [ESumoraError] Failed to read file properties");
    EXPECT_EQ(*(started + 2), "FileStarted c");
    const THashFile* record = Recorder.Record("b");
    EXPECT_FALSE(record->Properties.Valid);
    EXPECT_EQ(record->ErrorText, "[ESumoraError] Failed to read file properties");
    EXPECT_EQ(record->Hashes.Types, 0u);
    EXPECT_EQ(Recorder.Record("c")->Hashes.Types, ClassicHashTypes());
}

struct NotRegularCase {
    const char* Name;
    std::function<std::string(const fs::path& dir)> Make;
    const char* Reason;
};

class WorkerNotRegular : public WorkerTest, public testing::WithParamInterface<NotRegularCase> {};

// Found in a folder, a FIFO would block a reader until a writer comes; a device may never end.
// Neither is read.
TEST_P(WorkerNotRegular, IsRefusedWithoutBeingRead) {
    const std::string path = GetParam().Make(Dir);
    Queue.Push(path);
    TSumoraThread& worker = NewWorker();
    RunBatch();
    const std::string text = std::string("[EFOpenError] ") + GetParam().Reason;
    const std::string name = fs::path(path).filename().string();
    EXPECT_EQ(Recorder.Snapshot(),
              (std::vector<std::string>{"WorkerStarted", "WorkerBusy", "FileStarted " + name,
                                        "FileInfo " + name, "FileEnded Failed " + name + " " + text,
                                        "WorkerIdle"}));
    EXPECT_EQ(Recorder.Record(name)->ErrorText, text);
    EXPECT_EQ(worker.BytesHashed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WorkerNotRegular,
    testing::Values(NotRegularCase{"Fifo",
                                   [](const fs::path& dir) {
                                       const std::string p = (dir / "fifo").string();
                                       EXPECT_EQ(mkfifo(p.c_str(), 0600), 0);
                                       return p;
                                   },
                                   "Not a regular file"},
                    NotRegularCase{"Device",
                                   [](const fs::path&) { return std::string("/dev/zero"); },
                                   "Not a regular file"},
                    NotRegularCase{"Folder",
                                   [](const fs::path& dir) {
                                       fs::create_directory(dir / "folder");
                                       return (dir / "folder").string();
                                   },
                                   "Is a directory"}),
    [](const testing::TestParamInfo<NotRegularCase>& info) { return info.param.Name; });

// Named by the user, a FIFO, a pipe or a character device is read as its bytes come, to its
// end, as md5sum reads it; its size is not known beforehand.
TEST_F(WorkerTest, ANamedFifoOrDeviceIsReadToItsEnd) {
    const std::string fifo = (Dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Queue.Push(fifo, HashTypeBit(htMD5), 0, true);
    Queue.Push("/dev/null", HashTypeBit(htMD5), 0, true);
    TSumoraThread& worker = NewWorker();
    worker.Start();
    // The writer comes after the worker has begun to wait for one.
    std::this_thread::sleep_for(100ms);
    {
        std::ofstream writer(fifo, std::ios::binary);
        writer << "abc";
    }
    ASSERT_TRUE(Recorder.WaitFor("WorkerIdle"));
    Stop();
    EXPECT_EQ(Recorder.Record("fifo")->Hashes.GetHash(htMD5), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Recorder.Record("null")->Hashes.GetHash(htMD5), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(worker.BytesHashed, 3);
}

// A FIFO that no writer ever opens, or a device without end, never holds the worker: Skip,
// Cancel and the end of the worker each end the read at once.
TEST_F(WorkerTest, ANamedFifoWithoutWriterOrAnEndlessDeviceEndsOnSkipAndStop) {
    std::vector<std::string> paths;
    for (const char* name : {"a", "b"}) {
        paths.push_back((Dir / name).string());
        ASSERT_EQ(mkfifo(paths.back().c_str(), 0600), 0);
    }
    for (const std::string& path : {paths[0], std::string("/dev/zero"), paths[1]})
        Queue.Push(path, HashTypeBit(htCRC32), 0, true);
    TSumoraThread& worker = NewWorker();
    worker.Start();
    // Skip ends the wait for a writer, then the endless read, each within a moment.
    const std::pair<const char*, const char*> skips[] = {{"a", "zero"}, {"zero", "b"}};
    for (const auto& [skipped, next] : skips) {
        ASSERT_TRUE(Recorder.WaitFor(std::string("FileStarted ") + skipped));
        std::this_thread::sleep_for(100ms);
        const auto asked = std::chrono::steady_clock::now();
        worker.RequestSkip();
        ASSERT_TRUE(Recorder.WaitFor(std::string("FileStarted ") + next));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << skipped;
    }
    EXPECT_GT(worker.BytesHashed, 0); // /dev/zero was read until the skip
    // The last one waits for a writer that never comes, until the worker is told to end.
    std::this_thread::sleep_for(100ms);
    const auto asked = std::chrono::steady_clock::now();
    Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    for (const char* name : {"a", "zero", "b"})
        EXPECT_EQ(Recorder.Record(name)->Hashes.Types, 0u) << name;
}

// A receiver that reads only the ends of files (the command-line tool) gets the same digests
// and refusals without the other events, each record with its file's end, and the records keep
// only the size and type.
TEST_F(WorkerTest, AReceiverThatWantsOnlyTheEndsGetsEachRecordWithItsEnd) {
    const std::string data = patternBytes(70000);
    const std::string a = MakeFile("a", 70000);
    const std::string fifo = (Dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(a, Dir / "link");
    for (const std::string& path : {a, fifo, (Dir / "link").string(), (Dir / "gone").string()})
        Queue.Push(path);
    Recorder.Wanted = 0xFF & ~(1u << FileStarted | 1u << FileInfo | 1u << FileProgress);
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 16384;
    RunBatch();
    EXPECT_EQ(
        Recorder.Snapshot(),
        (std::vector<std::string>{
            "WorkerStarted", "WorkerBusy", "FileEnded Done a",
            "FileEnded Failed fifo [EFOpenError] Not a regular file", "FileEnded Done link",
            "FileEnded Failed gone [ESumoraError] Failed to read file properties", "WorkerIdle"}));
    const THashList expected = HashBytes(data, ClassicHashTypes());
    for (const char* name : {"a", "link"}) {
        THashFile* record = Recorder.Record(name);
        ASSERT_NE(record, nullptr);
        for (THashType t = htFirst; t <= htLast; ++t)
            EXPECT_EQ(record->Hashes.GetHash(t), expected.GetHash(t)) << name << HashTypeName(t);
        EXPECT_FALSE(record->Properties.Valid) << name;
        EXPECT_EQ(record->Properties.Modified, 0) << name;
        EXPECT_EQ(record->Properties.Size, 70000) << name;
    }
    EXPECT_TRUE(Recorder.Record("link")->Properties.Attributes & faSymLink);
    EXPECT_EQ(worker.BytesHashed, 2 * 70000);
}

TEST_F(WorkerTest, AFileThatShrinksWhileReadGivesAReadErrorAndKeepsItsCount) {
    const std::string a = MakeFile("a", 10000);
    Queue.Push(a);
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 4096;
    Recorder.Hook = atFirstBufferOf("a", [&] { fs::resize_file(a, 5000); });
    RunBatch();
    const std::string text = "[EReadError] The file is shorter than when it was opened";
    EXPECT_EQ(Recorder.Snapshot(),
              (std::vector<std::string>{"WorkerStarted", "WorkerBusy", "FileStarted a",
                                        "FileInfo a", "FileProgress 0", "FileProgress 40",
                                        "FileEnded Failed a " + text, "WorkerIdle"}));
    const THashFile* record = Recorder.Record("a");
    EXPECT_EQ(record->ErrorText, text);
    EXPECT_EQ(record->Hashes.Types, 0u);
    EXPECT_EQ(record->Properties.Size, 10000);
    EXPECT_EQ(worker.BytesHashed, 4096);
}

TEST_F(WorkerTest, WithoutAQueueTheThreadSaysSoAndEnds) {
    TSumoraThread worker;
    worker.AttachReceiver(&Recorder);
    worker.Start();
    worker.WaitFor();
    EXPECT_EQ(Recorder.Snapshot(),
              (std::vector<std::string>{"WorkerStarted",
                                        "WorkerMessage Thread queues are not assigned"}));
}

// --- Two files in flight: the next file is hashed ahead, its notifications held back ---

// The files of a batch, each seen from start to end in queue order.
struct InFlightCase {
    const char* Name;
    std::vector<std::int64_t> Sizes; // -1: a path that does not exist; -2: a folder
    std::uint32_t BufferSize;
    THashTypes Types;
};

class WorkerInFlight : public WorkerTest, public testing::WithParamInterface<InFlightCase> {
protected:
    struct TRun {
        std::vector<std::string> Lines;
        std::vector<std::string> LogNames;
        std::vector<THashList> Digests;
        std::vector<std::string> Errors;
        std::int64_t Bytes = 0;
    };

    TRun RunWith(int threads, const std::vector<std::string>& paths) {
        TFileQueue queue;
        TRecorder recorder;
        for (const std::string& p : paths)
            queue.Push(p);
        TSumoraThread worker;
        worker.FileQueue = &queue;
        worker.AttachReceiver(&recorder);
        worker.HashTypes = GetParam().Types;
        worker.BufferSize = GetParam().BufferSize;
        worker.Threads = threads;
        worker.Start();
        EXPECT_TRUE(recorder.WaitFor("WorkerIdle"));
        worker.DetachReceiver();
        worker.Terminate();
        worker.WaitFor();
        TRun run;
        run.Lines = recorder.Snapshot();
        for (int i = 0; i < recorder.Log.Count(); ++i) {
            const THashFile* record = recorder.Log.Items(i);
            run.LogNames.push_back(fs::path(record->FileName).filename().string());
            run.Digests.push_back(record->Hashes);
            run.Errors.push_back(record->ErrorText);
        }
        run.Bytes = worker.BytesHashed;
        return run;
    }
};

TEST_P(WorkerInFlight, TheSameNotificationsLogAndDigestsAsOneFileAtATime) {
    const InFlightCase& c = GetParam();
    std::vector<std::string> paths, names;
    for (std::size_t i = 0; i < c.Sizes.size(); ++i) {
        const std::string name = "f" + std::to_string(i);
        names.push_back(name);
        if (c.Sizes[i] == -1) {
            paths.push_back((Dir / name).string());
        } else if (c.Sizes[i] == -2) {
            fs::create_directory(Dir / name);
            paths.push_back((Dir / name).string());
        } else {
            paths.push_back(MakeFile(name, c.Sizes[i]));
        }
    }
    const TRun one = RunWith(1, paths);
    ASSERT_EQ(one.LogNames, names);
    for (std::size_t i = 0; i < c.Sizes.size(); ++i) {
        if (c.Sizes[i] < 0) {
            EXPECT_NE(one.Errors[i], "") << names[i];
            EXPECT_EQ(one.Digests[i].Types, 0u) << names[i];
            continue;
        }
        const THashList expected = HashBytes(patternBytes(c.Sizes[i]), c.Types);
        ASSERT_EQ(one.Digests[i].Types, c.Types) << names[i];
        for (THashType t = htFirst; t <= htLast; ++t) {
            if (c.Types & HashTypeBit(t)) {
                EXPECT_EQ(one.Digests[i].GetHash(t), expected.GetHash(t)) << names[i];
            }
        }
    }
    for (int threads : {2, 3}) {
        // Several rounds, since how far the second thread gets ahead varies from run to run.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", round " + std::to_string(round));
            const TRun two = RunWith(threads, paths);
            EXPECT_EQ(two.Lines, one.Lines);
            EXPECT_EQ(two.LogNames, one.LogNames);
            EXPECT_EQ(two.Errors, one.Errors);
            EXPECT_EQ(two.Bytes, one.Bytes);
            ASSERT_EQ(two.Digests.size(), one.Digests.size());
            for (std::size_t i = 0; i < one.Digests.size(); ++i) {
                EXPECT_EQ(two.Digests[i].Types, one.Digests[i].Types) << names[i];
                for (THashType t = htFirst; t <= htLast; ++t)
                    EXPECT_EQ(two.Digests[i].GetHash(t), one.Digests[i].GetHash(t))
                        << names[i] << " " << HashTypeName(t);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Batches, WorkerInFlight,
    testing::Values(
        InFlightCase{"SmallFilesAllTypes", {0, 1, 63, 64, 65, 4096, 4097, 3}, 4096, 0x7FE},
        InFlightCase{"MissingAndFolderAmongFiles", {5000, -1, 9000, -2, 1, -1}, 2048, 0x7FE},
        InFlightCase{"FirstFileFailsToOpen",
                     {-1, 20000, 300},
                     4096,
                     HashTypeBit(htCRC32) | HashTypeBit(htMD5)},
        InFlightCase{"LargerThanTheRingAllTypes", {300000, 70000, 262144, 5}, 16384, 0x7FE},
        InFlightCase{"BoundByMD2",
                     {100000, 100000, 100000},
                     8192,
                     HashTypeBit(htMD2) | HashTypeBit(htCRC32)}),
    [](const testing::TestParamInfo<InFlightCase>& info) { return info.param.Name; });

// The file shown is the one skipped, not the one worked on ahead; that one follows whole.
TEST_F(WorkerTest, SkipWithTwoFilesInFlightStopsTheFileShown) {
    const std::string a = MakeFile("a", 8 << 20), b = MakeFile("b", 3);
    Queue.Push(a);
    Queue.Push(b);
    TSumoraThread& worker = StartWithOneAhead(0);
    worker.RequestSkip();
    ASSERT_TRUE(Recorder.WaitFor("WorkerIdle"));
    Stop();
    std::vector<std::string> lines = Recorder.Snapshot();
    const auto skipped = std::find(lines.begin(), lines.end(), "FileEnded Skipped a");
    ASSERT_NE(skipped, lines.end());
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.begin() + 4),
        (std::vector<std::string>{"WorkerStarted", "WorkerBusy", "FileStarted a", "FileInfo a"}));
    std::vector<std::string> rest(skipped + 1, lines.end());
    std::vector<std::string> expected = hashedFile("b", {100});
    expected.push_back("WorkerIdle");
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(Recorder.Record("a")->Hashes.Types, 0u);
    EXPECT_EQ(Recorder.Record("b")->Hashes.GetHash(htMD2),
              HashBytes(patternBytes(3), HashTypeBit(htMD2)).GetHash(htMD2));
}

// A cancel drops the file worked on ahead as it drops the paths still queued: it never starts.
TEST_F(WorkerTest, CancelWithTwoFilesInFlightDropsTheFileAhead) {
    const std::string a = MakeFile("a", 8 << 20);
    Queue.Push(a);
    Queue.Push(MakeFile("b", 5000));
    Queue.Push(MakeFile("c", 5000));
    TSumoraThread& worker = StartWithOneAhead(1);
    Queue.Clear();
    worker.RequestSkip(TFileEnd::Cancelled);
    ASSERT_TRUE(Recorder.WaitFor("WorkerIdle"));
    Stop();
    const std::vector<std::string> lines = Recorder.Snapshot();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "FileStarted a");
    EXPECT_EQ(lines[lines.size() - 2], "FileEnded Cancelled a");
    EXPECT_EQ(lines.back(), "WorkerIdle");
    for (const std::string& line : lines)
        EXPECT_TRUE(line.find(" b") == std::string::npos && line.find(" c") == std::string::npos)
            << line;
    EXPECT_EQ(Recorder.Log.Count(), 1);
    EXPECT_EQ(Queue.Count(), 0);
}

// The selection of the file worked on ahead is the one in force when it is shown.
TEST_F(WorkerTest, ChangedHashTypesReachTheFileWorkedOnAhead) {
    const std::string a = MakeFile("a", 2 << 20), b = MakeFile("b", 100);
    Queue.Push(a);
    Queue.Push(b);
    TSumoraThread& worker = StartWithOneAhead(0);
    std::this_thread::sleep_for(20ms); // most often b is hashed by now
    worker.HashTypes = HashTypeBit(htMD5);
    ASSERT_TRUE(Recorder.WaitFor("WorkerIdle"));
    Stop();
    const std::vector<std::string> lines = Recorder.Snapshot();
    const auto startB = std::find(lines.begin(), lines.end(), "FileStarted b");
    ASSERT_NE(startB, lines.end());
    std::vector<std::string> expected = hashedFile("b", {100});
    expected.push_back("WorkerIdle");
    EXPECT_EQ(std::vector<std::string>(startB, lines.end()), expected);
    const THashFile* rb = Recorder.Record("b");
    EXPECT_EQ(rb->Hashes.Types, HashTypeBit(htMD5));
    EXPECT_EQ(rb->Hashes.GetHash(htMD5),
              HashBytes(patternBytes(100), HashTypeBit(htMD5)).GetHash(htMD5));
    EXPECT_EQ(Recorder.Record("a")->Hashes.Types, HashTypeBit(htMD2));
}

// --- Shared fields ---

TEST_F(WorkerTest, ChangedHashTypesApplyFromTheNextFile) {
    const std::string a = MakeFile("a", 10000), b = MakeFile("b", 100);
    Queue.Push(a);
    Queue.Push(b);
    TSumoraThread& worker = NewWorker(HashTypeBit(htCRC32));
    worker.BufferSize = 4096;
    Recorder.Hook = atFirstBufferOf("a", [&] { worker.HashTypes = HashTypeBit(htMD5); });
    RunBatch();
    const THashFile* ra = Recorder.Record("a");
    const THashFile* rb = Recorder.Record("b");
    EXPECT_EQ(ra->Hashes.Types, HashTypeBit(htCRC32));
    EXPECT_EQ(ra->Hashes.GetHash(htCRC32),
              HashBytes(patternBytes(10000), HashTypeBit(htCRC32)).GetHash(htCRC32));
    EXPECT_EQ(rb->Hashes.Types, HashTypeBit(htMD5));
    EXPECT_EQ(rb->Hashes.GetHash(htMD5),
              HashBytes(patternBytes(100), HashTypeBit(htMD5)).GetHash(htMD5));
}

TEST_F(WorkerTest, BytesHashedGrowsAcrossBatches) {
    TSumoraThread& worker = NewWorker();
    worker.Start();
    Queue.Push(MakeFile("ten", 10));
    ASSERT_TRUE(Recorder.WaitFor("WorkerIdle"));
    EXPECT_EQ(worker.BytesHashed, 10);
    Queue.Push(MakeFile("twenty", 20));
    ASSERT_TRUE(Recorder.WaitFor("WorkerIdle", 2));
    EXPECT_EQ(worker.BytesHashed, 30);
    const std::vector<std::string> lines = Recorder.Snapshot();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "WorkerBusy"), 2);
    Stop();
}

TEST_F(WorkerTest, PathsPushedWhileTheWorkerPopsAreEachTakenOnceInOrder) {
    constexpr int kCount = 5000;
    TSumoraThread& worker = NewWorker();
    worker.Start();
    // Paths that name nothing make each file cheap: FileStarted, then its failure.
    std::thread pusher([&] {
        for (int i = 0; i < kCount; ++i)
            Queue.Push((Dir / ("missing" + std::to_string(i))).string());
    });
    pusher.join();
    // The files end in order: the last one's end comes after every other.
    ASSERT_TRUE(Recorder.WaitFor("FileEnded Failed missing" + std::to_string(kCount - 1) +
                                 " [ESumoraError] Failed to read file properties"));
    Stop();
    std::vector<std::string> started;
    for (const std::string& line : Recorder.Snapshot())
        if (line.starts_with("FileStarted "))
            started.push_back(line.substr(12));
    ASSERT_EQ(started.size(), std::size_t(kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(started[std::size_t(i)], "missing" + std::to_string(i));
}

// --- The record while the worker holds it ---

enum class TEnding { Done, Skipped, Cancelled, SkippedThenCancelled, Failed, Stopped };

struct EndingCase {
    const char* Name;
    TEnding Ending;
    THashTypes Types;         // the digests the record ends with
    bool EndedByNotification; // FileEnded; none after a stop
    TFileEnd End;             // what its FileEnded says
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.Name;
}

class WorkerRecordState : public WorkerTest, public testing::WithParamInterface<EndingCase> {};

// The worker is held at its first buffer while the test thread looks at the record, then the
// file ends in one of its ways, said by its one FileEnded.
TEST_P(WorkerRecordState, IsInProgressUntilTheWorkerIsDoneWithIt) {
    const EndingCase& c = GetParam();
    const std::string a = MakeFile("a", 10000);
    Queue.Push(a);
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 4096;

    std::mutex gateLock;
    std::condition_variable gate;
    bool held = false, released = false;
    auto holdThenEnd = atFirstBufferOf("a", [&] {
        {
            std::unique_lock lock(gateLock);
            held = true;
            gate.notify_all();
            gate.wait(lock, [&] { return released; });
        }
        if (c.Ending == TEnding::Skipped || c.Ending == TEnding::SkippedThenCancelled)
            worker.RequestSkip();
        if (c.Ending == TEnding::Cancelled || c.Ending == TEnding::SkippedThenCancelled)
            worker.RequestSkip(TFileEnd::Cancelled);
        else if (c.Ending == TEnding::Failed)
            fs::resize_file(a, 5000);
        else if (c.Ending == TEnding::Stopped)
            worker.Terminate();
    });
    // Seen by the worker itself as it posts the notification that ends the file.
    THashFile* current = nullptr;
    int endings = 0;
    TFileEnd ended = TFileEnd::Done;
    bool inProgressAtEnding = true;
    Recorder.Hook = [&](const TWorkerEvent& e) {
        holdThenEnd(e);
        if (e.Kind == FileStarted)
            current = e.File;
        if (e.Kind == FileEnded) {
            ++endings;
            ended = e.End;
            inProgressAtEnding = current->InProgress();
        }
    };
    worker.Start();

    bool reached = false;
    {
        std::unique_lock lock(gateLock);
        reached = gate.wait_for(lock, kPatience, [&] { return held; });
    }
    THashFile* record = Recorder.Record("a");
    const bool heldInProgress = record && record->InProgress();
    const THashTypes heldTypes = record ? record->HashesSnapshot().Types : 0xFFFF;
    {
        std::lock_guard lock(gateLock);
        released = true;
    }
    gate.notify_all();
    ASSERT_TRUE(reached);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(heldInProgress);
    EXPECT_EQ(heldTypes, 0u);

    if (c.Ending == TEnding::Stopped)
        worker.WaitFor();
    else
        ASSERT_TRUE(Recorder.WaitFor("WorkerIdle"));
    Stop();
    EXPECT_FALSE(record->InProgress());
    EXPECT_EQ(record->Hashes.Types, c.Types);
    EXPECT_EQ(record->HashesSnapshot().Types, c.Types);
    EXPECT_EQ(record->HashesSnapshot().GetFirst(), record->Hashes.GetFirst());
    EXPECT_EQ(record->ErrorText.empty(), c.Ending != TEnding::Failed) << record->ErrorText;
    EXPECT_EQ(endings, c.EndedByNotification ? 1 : 0);
    if (c.EndedByNotification) {
        EXPECT_FALSE(inProgressAtEnding) << "finished before the notification is posted";
        EXPECT_EQ(int(ended), int(c.End));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WorkerRecordState,
    testing::Values(EndingCase{"Done", TEnding::Done, ClassicHashTypes(), true, TFileEnd::Done},
                    EndingCase{"Skipped", TEnding::Skipped, 0, true, TFileEnd::Skipped},
                    EndingCase{"Cancelled", TEnding::Cancelled, 0, true, TFileEnd::Cancelled},
                    // A cancel outweighs a skip asked for before it.
                    EndingCase{"SkippedThenCancelled", TEnding::SkippedThenCancelled, 0, true,
                               TFileEnd::Cancelled},
                    EndingCase{"Failed", TEnding::Failed, 0, true, TFileEnd::Failed},
                    EndingCase{"Stopped", TEnding::Stopped, 0, false, TFileEnd::Done}),
    [](const testing::TestParamInfo<EndingCase>& info) { return info.param.Name; });

TEST_F(WorkerTest, ARecordThatFailsBeforeItsPropertiesEndsItsWorkToo) {
    Queue.Push((Dir / "missing").string());
    NewWorker().Start();
    ASSERT_TRUE(Recorder.WaitFor("WorkerIdle"));
    Stop();
    const THashFile* record = Recorder.Record("missing");
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->InProgress());
    EXPECT_EQ(record->ErrorText, "[ESumoraError] Failed to read file properties");
}

// --- Receiver and record lifetime ---

TEST_F(WorkerTest, WithoutAReceiverTheWorkerDisposesOfItsRecords) {
    Queue.Push(MakeFile("a", 5000));
    Queue.Push(MakeFile("b", 7000));
    TSumoraThread worker;
    worker.FileQueue = &Queue;
    worker.HashTypes = AllHashTypes();
    worker.Start();
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (worker.BytesHashed < 12000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    worker.Terminate();
    worker.WaitFor();
    EXPECT_EQ(worker.BytesHashed, 12000); // both read; a leak would fail the sanitizer build
}

TEST_F(WorkerTest, NoPostRunsAfterDetachReceiverReturns) {
    for (const char* name : {"a", "b", "c"})
        Queue.Push(MakeFile(name, 200000));
    TSumoraThread& worker = NewWorker();
    worker.BufferSize = 1024; // many posts, so the detach meets the worker while it posts
    worker.Start();
    // Not b: worked on ahead while a was hashed, b may be done by the time it is shown, and c
    // shown right after it. While a is shown, c cannot have been taken (two files at most).
    ASSERT_TRUE(Recorder.WaitFor("FileInfo a"));
    worker.DetachReceiver();
    {
        std::lock_guard guard(Recorder.Lock);
        Recorder.Detached = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while ((worker.Busy || Queue.Count() > 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    Stop();
    EXPECT_EQ(worker.BytesHashed, 600000);
    EXPECT_EQ(Recorder.PostsAfterDetach, 0);
    EXPECT_EQ(Recorder.Record("c"), nullptr); // started after the detach: the worker freed it
}

// --- The mailbox receiver ---

TWorkerEvent event(TWorkerNotification kind, int number = 0) {
    TWorkerEvent e;
    e.Kind = kind;
    e.Number = number;
    return e;
}

TEST(WorkerMailbox, GivesEventsInPostingOrderAndDoesNotWaitWhenEmpty) {
    TWorkerMailbox box;
    TWorkerEvent e;
    EXPECT_FALSE(box.TryTake(e));
    EXPECT_FALSE(box.Take(e, 1ms));
    for (int i = 0; i <= 100; i += 50)
        box.Post(event(FileProgress, i));
    box.Post(event(WorkerIdle));
    std::vector<std::string> taken;
    while (box.TryTake(e))
        taken.push_back(std::string(kindName(e.Kind)) + " " + std::to_string(e.Number));
    EXPECT_EQ(taken, (std::vector<std::string>{"FileProgress 0", "FileProgress 50",
                                               "FileProgress 100", "WorkerIdle 0"}));
}

// Without FileStarted, a record comes with its file's end (the worker hands it over there).
TEST(WorkerMailbox, DropsUnchosenKindsAndKeepsTheRecordOfAnEnd) {
    TWorkerMailbox box(1u << FileEnded);
    auto ended = event(FileEnded);
    ended.Record = std::make_unique<THashFile>("f");
    ended.File = ended.Record.get();
    for (TWorkerNotification kind :
         {WorkerStarted, WorkerBusy, FileStarted, FileInfo, FileProgress})
        box.Post(event(kind));
    box.Post(std::move(ended));
    box.Post(event(WorkerIdle));
    TWorkerEvent e;
    ASSERT_TRUE(box.TryTake(e));
    EXPECT_EQ(e.Kind, FileEnded);
    ASSERT_NE(e.Record, nullptr);
    EXPECT_EQ(e.Record->FileName, "f");
    EXPECT_FALSE(box.TryTake(e));
}

// Events posted in a stream arrive whole and in order however the taker's batches fall.
TEST(WorkerMailbox, ABatchedMailboxLosesAndReordersNothing) {
    TWorkerMailbox box(1u << FileProgress | 1u << FileEnded, 64);
    constexpr int kEvents = 5000;
    std::thread producer([&] {
        for (int i = 0; i < kEvents; ++i) {
            box.Post(event(FileProgress, i));
            if (i % 700 == 0)
                box.Post(event(WorkerIdle)); // dropped, but hands over what waits
            if (i % 1000 == 0)
                std::this_thread::sleep_for(1ms); // the taker catches up and waits
        }
        box.Post(event(FileEnded));
    });
    std::vector<int> numbers;
    std::deque<TWorkerEvent> events;
    bool done = false;
    while (!done && box.TakeAll(events, kPatience)) {
        for (const TWorkerEvent& e : events) {
            if (e.Kind == FileEnded)
                done = true;
            else
                numbers.push_back(e.Number);
        }
        events.clear();
    }
    producer.join();
    ASSERT_TRUE(done);
    ASSERT_EQ(numbers.size(), std::size_t(kEvents));
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(numbers[std::size_t(i)], i);
}

// A batch that never fills up still reaches a waiting taker: when the worker goes idle, and
// otherwise within the mailbox's patience (far less than the taker's timeout).
TEST(WorkerMailbox, ABatchThatDoesNotFillUpStillArrives) {
    for (const bool idle : {true, false}) {
        TWorkerMailbox box(1u << FileEnded, 64);
        std::atomic<bool> waiting{false};
        std::thread producer([&] {
            while (!waiting.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(5ms); // let the taker fall asleep
            box.Post(event(FileEnded));
            if (idle)
                box.Post(event(WorkerIdle));
        });
        std::deque<TWorkerEvent> events;
        waiting = true;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(box.TakeAll(events, kPatience)) << idle;
        producer.join();
        ASSERT_EQ(events.size(), 1u) << idle;
        EXPECT_EQ(events.front().Kind, FileEnded);
        // Not a speed figure: a taker left waiting for the batch would sit out the whole
        // timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience / 2) << idle;
    }
    TWorkerMailbox box(1u << FileEnded, 64);
    std::deque<TWorkerEvent> events;
    EXPECT_FALSE(box.TakeAll(events, 0ms));
    EXPECT_FALSE(box.TakeAll(events, 30ms));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(box.Wants(FileEnded));
    EXPECT_FALSE(box.Wants(FileStarted));
    EXPECT_FALSE(box.Wants(FileProgress));
}

} // namespace
