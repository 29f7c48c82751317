#pragma once

// The background worker that hashes queued files, and the notifications it posts.
//
// Threads: the worker runs on its own std::thread. It never calls into its receiver (the
// session's hash job, sumorasum, a verification run) and never waits for it: every step is reported
// by TWorkerReceiver::Post, which queues the event and returns. The driver reads Busy and
// BytesHashed, writes HashTypes and requests skips (RequestSkip) while the worker runs; these are
// atomics. Everything else is set before Start().
//
// Life of the worker, as a driver uses it:
//     TSumoraThread worker;                 // idle, not running yet
//     worker.FileQueue = &::FileQueue;
//     worker.AttachReceiver(&receiver);
//     worker.HashTypes = selected;          // read at the start of each file
//     worker.Start();                       // a file queued before this is taken at once
//     ...                                   // handle events; RequestSkip for Skip, Cancel
//     worker.DetachReceiver();                // no Post runs after this returns
//     worker.Terminate();
//     worker.WaitFor();                     // the worker touches no record after this
//     log.Clear();                          // only now may the records go
//
// Records (THashFile): the worker creates one per path, and its ownership passes to the
// receiver once: with FileStarted when the receiver wants that kind (the hash job appends it to
// the hash log at once), else with FileEnded. The worker keeps writing into it until it posts the
// file's FileEnded, or the next FileStarted of a file it never ends (it stopped). The receiver
// reads a field only once the event that announces it has arrived, and releases a record only
// after its FileEnded or after WaitFor() returned; a receiver that discards undelivered events
// (a job being destroyed) does so after WaitFor(). When no receiver is attached the worker keeps
// the record and frees it when it is done with the file. A reader that does not wait for those
// events (saving the log while a file is hashed) asks the record instead: it is InProgress()
// from before FileStarted until after the worker's last write to it, which comes before the
// FileEnded; HashesSnapshot() gives its digests, or none while it is in progress.

#include "engine/SumoraList.h"
#include "pipeline/Queues.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class THashFile;

// How a file's hashing ended: its digests are there, it failed (the record's ErrorText says
// why), a skip request abandoned it, or a cancel did.
enum class TFileEnd { Done, Failed, Skipped, Cancelled };

// The kinds of notification, with their fixed numbers.
enum TWorkerNotification : int {
    WorkerStarted = 0, // once, when the thread body begins
    WorkerMessage = 1, // Text: an error of the worker's own (no queue); files end by FileEnded
    FileStarted = 2,   // File: the new record of a path taken from the queue; Number: the
                       // file's sequence number (1, 2, ... for the worker's life), for RequestSkip
    FileEnded = 3,     // File, End: every file started ends once, by this, before the next starts
    FileInfo = 4,      // File: its Properties were read
    FileProgress = 5,  // Number: percent done, 0 to 100; Bytes of Expected read (Expected -1:
                       // read to its end at a size not known; the last says Bytes == Expected,
                       // and a file of known size read in one piece has only that one)
    WorkerBusy = 6,    // Busy turned true
    WorkerIdle = 7,    // Busy turned false
};

// One notification. Whoever holds the event owns what it carries: Text and Record are
// released with the event unless they are moved out of it.
struct TWorkerEvent {
    TWorkerNotification Kind = WorkerStarted;
    int Number = 0; // FileProgress: the percentage; FileStarted, FileEnded: the sequence number
    std::unique_ptr<TStringObject> Text; // WorkerMessage
    // FileStarted or FileEnded: the record, when its ownership passes with this event.
    std::unique_ptr<THashFile> Record;
    THashFile* File = nullptr;            // every event about a file: its record (not owned)
    std::uint64_t Run = 0;                // FileStarted, FileEnded: the run it was queued with
    TFileEnd End = TFileEnd::Done;        // FileEnded
    std::int64_t Bytes = 0, Expected = 0; // FileProgress
};

// What the worker posts to: the windows' hash job (session/HashJob.h), the command-line tool or a
// test. Post is called on the worker thread, one event at a time in the order of the
// steps; it must queue the event and return without waiting for the receiving thread, and it
// must not call back into the worker's DetachReceiver.
class TWorkerReceiver {
public:
    virtual ~TWorkerReceiver() = default;
    virtual void Post(TWorkerEvent event) noexcept = 0;
    // False for a kind the receiver drops unread: the worker then spares the work behind it
    // (FileInfo: the file's properties beyond its type; FileProgress: the events). Asked at
    // the start of each file.
    virtual bool Wants(TWorkerNotification) const noexcept { return true; }
};

// A receiver for a thread without an event loop (the command-line tool, tests): events wait
// in a locked queue until taken, in posting order.
class TWorkerMailbox : public TWorkerReceiver {
public:
    // kinds: a mask with bit n for kind n; events of other kinds are dropped on arrival. Without
    // FileStarted, each record comes with its FileEnded.
    // batch: a waiting taker is woken once this many events wait or the worker goes idle,
    // and otherwise looks every Patience; a taker of many small files then wakes once a
    // batch instead of once an event.
    explicit TWorkerMailbox(std::uint32_t kinds = 0xFF, std::size_t batch = 1)
        : Kinds(kinds), Batch(std::max<std::size_t>(batch, 1)) {}
    void Post(TWorkerEvent event) noexcept override;
    bool Wants(TWorkerNotification kind) const noexcept override { return Kinds & 1u << kind; }
    // The oldest event; false when none arrives within timeout.
    bool Take(TWorkerEvent& event, std::chrono::milliseconds timeout);
    // The oldest event if there is one; never waits.
    bool TryTake(TWorkerEvent& event);
    // Every waiting event, oldest first, appended to events; false when none arrives within
    // timeout (0: never waits).
    bool TakeAll(std::deque<TWorkerEvent>& events, std::chrono::milliseconds timeout);

    static constexpr std::chrono::milliseconds Patience{10};

private:
    // Under Lock: waits until an event is there or timeout has passed.
    bool WaitForEvent(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout);

    const std::uint32_t Kinds;
    const std::size_t Batch;
    std::mutex Lock;
    std::condition_variable Arrived;
    std::deque<TWorkerEvent> Events;
    int Waiting = 0; // takers inside WaitForEvent
};

class TSumoraThread {
public:
    static constexpr std::uint32_t DefaultBufferSize = 262144;

    // The idle worker sleeps until a path is pushed onto its queue or it is told to stop.
    TSumoraThread() = default;
    // Detaches, stops and joins a running thread.
    ~TSumoraThread();
    TSumoraThread(const TSumoraThread&) = delete;
    TSumoraThread& operator=(const TSumoraThread&) = delete;

    // Runs the thread body. Set FileQueue, BufferSize and the receiver first. Once only.
    void Start();
    // Sets the receiver; nullptr detaches.
    void AttachReceiver(TWorkerReceiver* receiver);
    // No Post is running or will run once this returns. Safe while the worker posts.
    void DetachReceiver() { AttachReceiver(nullptr); }
    // Abandons the file in progress when the request is made, at its next buffer; its FileEnded
    // says how (Skipped or Cancelled, the latter if both were asked for). A file counts as in
    // progress from its FileStarted until its digests are taken: a request that comes after
    // that (the file finished or failed, the worker is between files or idle) applies to no
    // file and is dropped, so a finished file is never reported as skipped.
    void RequestSkip(TFileEnd how = TFileEnd::Skipped);
    // The same for one file only, named by the sequence number of its FileStarted: a driver
    // that acts on the file it has shown cannot hit the next one, which it has not seen yet.
    void RequestSkip(int sequence, TFileEnd how = TFileEnd::Skipped);
    // A request that the file in progress has not answered yet.
    bool SkipPending() const;
    // Asks the thread to end: it stops after at most one more buffer, and wakes from its
    // idle sleep at once.
    void Terminate();
    bool Terminated() const { return StopRequested.load(); }
    // Joins the thread (after Terminate). Does nothing if it never started.
    void WaitFor();

    // Set before Start().
    TFileQueue* FileQueue = nullptr; // not owned
    std::uint32_t BufferSize = DefaultBufferSize;
    // Most threads hashing at once; 1 hashes on the worker thread alone. With more, a second
    // hashing thread works on the next queued file while the first is hashed, and holds its
    // notifications until that file has ended, so receivers see the files one after another.
    int Threads = DefaultThreads();

    // Read once: each count reads a file of the system's.
    static int DefaultThreads() {
        static const int count = int(std::max(1u, std::thread::hardware_concurrency()));
        return count;
    }

    // Shared with the driver.
    std::atomic<THashTypes> HashTypes{0};     // written by the driver, read once per file
    std::atomic<bool> Busy{false};            // written by the worker
    std::atomic<std::int64_t> BytesHashed{0}; // bytes fed to the algorithms; only grows

private:
    struct TFileWork;
    using TWorkPtr = std::shared_ptr<TFileWork>;

    void Execute();
    // ahead: the second hashing thread, which takes files only while two may be in flight.
    void Hash(TSumoraList& algorithms, bool ahead);
    TWorkPtr TakeFile(bool ahead);
    void FinishFile(const TWorkPtr& work);
    void Advance();
    void ShowFile(TFileWork& work);
    void GoIdle();
    void DropCancelled();
    void ProcessFile(TFileWork& work, TSumoraList& algorithms);
    // stream: a pipe, FIFO or character device, read as its data comes, and given up while
    // it waits as soon as the file is skipped or the worker stops.
    void HashStream(TFileWork& work, TSumoraList& algorithms, int fd, std::int64_t total,
                    bool toTheEnd, bool stream);
    bool Stopping() const { return StopRequested.load(); }
    bool Skipping(const TFileWork& work) const;
    bool Cancelled(const TFileWork& work) const;
    bool WaitShown(TFileWork& work);
    bool TakeRedo(TFileWork& work);
    // Ends the file's skip requests: how they abandon it, or Done when none had come.
    static TFileEnd EndSkippable(TFileWork& work);
    // Under SkipLock: marks the file shown, if it is the given one (0: whichever it is).
    void MarkSkip(std::uint64_t file, std::uint64_t bits);

    // Every notification about a file goes through Emit: posted at once for the file shown,
    // held back for a file worked on ahead of it.
    void Emit(TFileWork& work, TWorkerEvent&& event);
    void Emit(TFileWork& work, TWorkerNotification kind, int number = 0);
    void EmitProgress(TFileWork& work, int percent, std::int64_t bytes, std::int64_t expected);
    void EmitFile(TFileWork& work, TWorkerNotification kind);
    void EmitEnd(TFileWork& work, TFileEnd how);
    void Notify(TWorkerNotification kind, int number = 0);
    void NotifyText(TWorkerNotification kind, std::string text);
    // Posts an event; a FileStarted or FileEnded takes the record of work along if a receiver is
    // attached (see Records above).
    void Send(TWorkerEvent&& event, TFileWork* work = nullptr);

    TSumoraList Algorithms;      // the worker thread's
    TSumoraList AheadAlgorithms; // the second hashing thread's
    std::thread Ahead;

    // A file's skip state: its sequence number above these bits.
    static constexpr std::uint64_t kSkipBit = 1, kCancelBit = 2, kRequestBits = 3;
    static constexpr int kSequenceShift = 2;

    // The files taken from the queue and not yet ended for the receiver, in queue order; the
    // first is the one shown. At most two, one with Threads == 1.
    mutable std::mutex GateLock; // taken before ReceiverLock, never after
    std::condition_variable GateChanged;
    // The second hashing thread waits here while one file at a time is the rule: woken by
    // every file that ends, it would only hand the files back and forth between the threads.
    std::condition_variable AheadWake;
    std::deque<TWorkPtr> InFlight;
    // Below this many nanoseconds of hashing a file (its size times the types' cost), a file
    // hashed ahead gains too little for a second thread at work. Measured in the window with
    // 200,000 files of 16 bytes: two in flight took 15-20% less time with the ten classic types
    // (1,850 ns of hashing a file) and 5% less with MD5 and SHA1 (30 ns).
    static constexpr double kHandOverNs = 1500;
    // The sizes of the last files opened, averaged with the newest weighing a quarter; it
    // starts large so that the first files of a folder of large ones go two at a time.
    std::atomic<std::uint64_t> RecentFileSize{1u << 20};
    std::atomic<THashTypes> RecentTypes{0}; // the types the newest file was queued with
    int Sequence = 0;                       // the number of the last file taken

    // The file shown, for skip requests; a receiver may ask for a skip from inside Post.
    mutable std::mutex SkipLock; // taken after GateLock, never before
    TFileWork* Front = nullptr;

    std::mutex ReceiverLock; // held around every Post, so DetachReceiver waits out a post
    TWorkerReceiver* Receiver = nullptr;

    std::atomic<bool> StopRequested{false};
    std::thread Thread;
};
