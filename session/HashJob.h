#pragma once

#include "engine/HashResults.h"
#include "pipeline/Queues.h"
#include "pipeline/SumoraThread.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QSocketNotifier;
class QTimer;
class TFileQueue;

// The hashing of queued files as the windows see it: the worker, the background walk of added
// folders, the hash log and the sampling of progress and speed. Windows subscribe to its
// signals; none of them handles the worker's notifications itself.
//
// Threads: the worker and the folder walk report into a locked mailbox and wake this object
// through a file descriptor that the event loop watches, so no event is allocated on another
// thread and nothing posted is read before the mailbox lock hands it over. Each wake-up
// delivers everything that arrived, in order, then Flushed(): a window that redraws only on
// Flushed() draws once per event-loop turn however many files finished. Progress and speed are
// read from atomics by a timer a few times a second and after every delivery.
//
// Runs: every path comes with a run, the work of one submitter. A run's files are hashed with
// the types it gave, or with the live selection (SetHashTypes) when it gave none, and every
// start and end of a file names its run, so a window follows its own work by its run's number.
// Runs are served first in, first out; an open run (Open ... Close) holds the runs behind it
// until it is closed, so work added meanwhile waits its turn in order.
//
// Records: FileStarted hands over a record that the log owns from then on; its Properties may
// be read from FileInfo on and its Hashes from a FileEnded that says Done (see SumoraThread.h).
// The job is the one place that knows the file in progress; the worker says how each ended.
class THashJob : public QObject {
    Q_OBJECT
public:
    // queue: the queue the worker drains (the program's FileQueue); it must outlive the job.
    explicit THashJob(TFileQueue& queue, QObject* parent = nullptr);
    // Stops the walk and the worker and waits for both before the log is released.
    ~THashJob() override;

    using TRunId = std::uint64_t; // from 1 on; 0 names no run
    // How a file's hashing ended, as the worker says it (pipeline/SumoraThread.h).
    using TFileEnd = ::TFileEnd;
    struct TMissing {
        std::string Path;
        int Error;
    };

    // Starts a run of paths, queued in the given order: each is looked at by the background
    // walk, never on the calling thread (a drop of ten thousand paths on a slow disk), a file
    // queued as it is seen, the files below a folder as they are found. types: what to
    // compute, 0 for the live selection. The paths that name nothing are left out and named
    // by PathsMissing.
    TRunId Submit(const std::vector<std::string>& paths, THashTypes types = 0);
    // A run whose submitter hands over its paths in steps (Add) and ends it (Close); the
    // runs submitted after it wait until then. Add looks at the paths on the calling thread,
    // and returns those that name nothing with the system's reason.
    TRunId Open();
    std::vector<TMissing> Add(TRunId run, const std::vector<std::string>& paths, THashTypes types);
    void Close(TRunId run);
    // Abandons the file shown (the one delivered last by FileStarted), if the worker still
    // hashes it: a click cannot hit a file the window has not shown yet.
    void Skip();
    // Stops the walk, empties the queue, abandons the file being hashed and ends every run
    // (RunCancelled for each open one).
    void Cancel();
    // The same for one run: its paths go, its file in progress is abandoned, it ends.
    void Cancel(TRunId run);
    // The live selection: the types of runs that gave none, from their next file on.
    void SetHashTypes(THashTypes types);
    // Starts the worker; paths may be added before.
    void Start();
    // Empties the log; does nothing while busy.
    bool ClearLog();
    // Delivers at once whatever has arrived (the event loop does so by itself).
    void Flush();

    // Busy: the worker is hashing, a folder is being walked, paths wait (in the worker's queue
    // or behind an open run), or a run is open. It turns false once the last of these ends,
    // as the worker's notifications tell, so it never flickers between two steps of a run.
    bool Busy() const { return BusyState; }
    bool WorkerBusy() const;
    bool Walking() const { return WalksPending > 0; }
    // Files waiting to be hashed, not counting those that folder walks have yet to find.
    int Waiting() const;
    // Those of one run (files handed to Add or Submit, not folders' files).
    int Waiting(TRunId run) const;
    // The record of the file being hashed, as delivered; nullptr between files. Its
    // Properties and Hashes are the worker's until its FileEnded.
    const THashFile* InProgress() const { return !Shown.Ended ? Shown.File : nullptr; }
    THashFileList& Log() { return HashLog; }
    const THashFileList& Log() const { return HashLog; }
    TSumoraThread* Worker() const { return FWorker.get(); }

    // For tests: runs on the walk's thread before each path the walk pushes. Set it before
    // the first AddPaths.
    std::function<void()> OnWalkPush;

    // The whole percent of a Progress(done, expected): -1 for none, 0 while the size is not
    // known.
    static int Percent(std::int64_t done, std::int64_t expected);

    // How often progress and speed are sampled, and the span the speed is averaged over.
    static constexpr int SampleInterval = 250;
    static constexpr int SpeedSpan = 1000;
    // The time left for a file is given when the whole file takes longer than this.
    static constexpr int TimeLeftAfterSeconds = 3;

signals:
    void FileStarted(THashFile* file, TRunId run); // appended to the log
    void FileInfo(THashFile* file);                // its Properties were read
    // Every file that started ends once, in order, before the next one starts.
    void FileEnded(THashFile* file, TRunId run, TFileEnd how);
    // An error the worker reported, in plain words: a file's failure as "PATH: reason" (its
    // FileEnded follows), or its own.
    void WorkerMessage(const QString& text);
    // Types asked for that no library of this installation computes (a module missing beside
    // the program), named once: the files get the other types' digests.
    void TypesUnavailable(const QString& text);
    // A folder that could not be listed, in whole or in part, with the system's reason.
    void FolderError(const QString& folder, const QString& reason);
    // Paths submitted that name nothing, with the system's reasons: all that a delivery found.
    void PathsMissing(const std::vector<THashJob::TMissing>& missing);
    void BusyChanged(bool busy);
    // Follows every BusyChanged(false) from a Cancel until paths are added again. A file the
    // worker abandoned is still reported by FileEnded.
    void Cancelled();
    // A run that Cancel() ended while open: its submitter stops handing over paths.
    void RunCancelled(TRunId run);
    // The file in progress: bytes read of those expected (-1: the size is not known, as for
    // a pipe). done < 0: no file is in progress.
    void Progress(std::int64_t done, std::int64_t expected);
    // Bytes per second over the last second (0: nothing read); the time left for the current
    // file in whole seconds, or -1 when it is short or unknown.
    void Speed(std::int64_t bytesPerSecond, int secondsLeft);
    void CountsChanged(int logged, int waiting);
    void LogCleared();
    // Ends every delivery: whatever came before it is all that has arrived so far.
    void Flushed();

private:
    class TMailbox;
    class TWalker;
    struct TEntry;
    struct TWalkRequest;
    // A run not yet wholly handed to the worker or the walk, oldest first.
    struct TPending {
        TQueuedPath Item;
        enum { File, Folder, Unexamined } Kind = File; // the latter two go to the walk
    };
    struct TRun {
        TRunId Id = 0;
        bool Open = false;
        std::deque<TPending> Paths; // waiting behind an earlier open run
    };

    TRunId NewRun(bool open);
    TRun* FindRun(TRunId run);
    const TRun* FindRun(TRunId run) const;
    // examineHere: look at each path now, returning those that name nothing; else the walk
    // looks at them.
    std::vector<TMissing> Append(TRun& run, const std::vector<std::string>& paths, THashTypes types,
                                 bool examineHere);
    // Hands the oldest runs' paths on, up to the first open run.
    void Pump();
    // Names the types among these that cannot be computed, unless named before.
    void NoteUnavailable(THashTypes types);
    void EndFile(TFileEnd how);
    void Deliver();
    void Handle(TEntry& entry);
    void UpdateBusy();
    void SampleProgress();
    void SampleSpeed();
    void SampleCounts();

    TFileQueue& Queue;
    THashFileList HashLog;
    std::unique_ptr<TMailbox> Mailbox;
    std::unique_ptr<TSumoraThread> FWorker;
    std::unique_ptr<TWalker> Walker;
    QSocketNotifier* Notifier = nullptr;
    QTimer* Sampler = nullptr;

    bool WorkerBusyState = false; // as its notifications told, in order
    bool BusyState = false;
    int WalksPending = 0;
    std::vector<TMissing> Missing; // found in the delivery going on
    bool CancelPending = false;
    TRunId LastRun = 0;
    THashTypes NotedTypes = 0, NamedUnavailable = 0; // for NoteUnavailable
    std::uint64_t ShownFiles = 0;                    // files started as delivered so far
    std::deque<TRun> Runs;                           // runs with paths or an opening still to come
    // Files of a run pushed onto the queue and not started yet, for Waiting(run).
    std::unordered_map<TRunId, int> Queued;
    // The file started last, as delivered: the one Skip acts on and the time left is given for.
    struct TShownFile {
        THashFile* File = nullptr;
        TRunId Run = 0;
        int Number = 0;              // its sequence number at the worker
        std::int64_t StartBytes = 0; // bytes hashed before it
        bool Info = false, Ended = false;
        bool Abandoned = false; // skipped or cancelled: its progress is not shown again
    } Shown;
    std::int64_t LastDone = -2, LastExpected = -2;
    int LastLogged = -1, LastWaiting = -1;
    std::int64_t LastSpeed = -1;
    int LastLeft = -2;
    QElapsedTimer Clock;
    std::deque<std::pair<std::int64_t, std::int64_t>> Samples; // (ms, bytes hashed)
};
