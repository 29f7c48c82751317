#pragma once

#include "engine/HashResults.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;
class TFileQueue;
class TSumoraThread;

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
// Records: FileStarted hands over a record that the log owns from then on; its Properties may
// be read from FileInfo on and its Hashes from FileDone on (see SumoraThread.h).
class THashJob : public QObject {
    Q_OBJECT
public:
    // queue: the queue the worker drains (the program's FileQueue); it must outlive the job.
    explicit THashJob(TFileQueue& queue, QObject* parent = nullptr);
    // Stops the walk and the worker and waits for both before the log is released.
    ~THashJob() override;

    // Queues paths in the given order: a file at once, the files below a folder as the
    // background walk finds them (a file added after a folder waits for that folder's files).
    // Returns the paths that name nothing, with the system's reason, for the caller to report.
    struct TMissing {
        std::string Path;
        int Error;
    };
    std::vector<TMissing> AddPaths(const std::vector<std::string>& paths);
    // Abandons the file shown (the one delivered last by FileStarted), if the worker still
    // hashes it: a click cannot hit a file the window has not shown yet.
    void Skip();
    // Stops the walk, empties the queue and abandons the file being hashed.
    void Cancel();
    // The types computed from the next file on; set them before Start.
    void SetHashTypes(THashTypes types);
    // Starts the worker; paths may be added before.
    void Start();
    // Empties the log; does nothing while busy.
    bool ClearLog();
    // Delivers at once whatever has arrived (the event loop does so by itself).
    void Flush();

    // The worker is hashing, a folder is being walked, or paths wait in the queue.
    bool Busy() const { return BusyState; }
    bool WorkerBusy() const;
    bool Walking() const { return WalksPending > 0; }
    int Waiting() const;
    THashFileList& Log() { return HashLog; }
    const THashFileList& Log() const { return HashLog; }
    TSumoraThread* Worker() const { return FWorker.get(); }

    // For tests: runs on the walk's thread before each path the walk pushes. Set it before
    // the first AddPaths.
    std::function<void()> OnWalkPush;

    // How often progress and speed are sampled, and the span the speed is averaged over.
    static constexpr int SampleInterval = 250;
    static constexpr int SpeedSpan = 1000;
    // The time left for a file is given when the whole file takes longer than this.
    static constexpr int TimeLeftAfterSeconds = 3;

signals:
    void FileStarted(THashFile* file); // appended to the log
    void FileInfo(THashFile* file);    // its Properties were read
    void FileDone(THashFile* file);    // its Hashes hold the digests
    void WorkerMessage(const QString& text);
    void FileSkipped(const QString& path);
    // A folder that could not be listed, in whole or in part, with the system's reason.
    void FolderError(const QString& folder, const QString& reason);
    void BusyChanged(bool busy);
    // Follows every BusyChanged(false) from a Cancel until paths are added again. A file the
    // worker abandoned is still reported by FileSkipped.
    void Cancelled();
    void Progress(int percent); // -1: none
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
    bool CancelPending = false;
    std::uint64_t ShownFiles = 0; // files started as delivered so far
    std::uint64_t ClearedFile = 0;
    std::uint64_t LastProgress = 0;
    THashFile* Current = nullptr; // the file started last, as delivered
    int CurrentNumber = 0;        // its sequence number at the worker
    std::int64_t CurrentStartBytes = 0;
    bool CurrentInfo = false, CurrentDone = false;
    int LastLogged = -1, LastWaiting = -1;
    std::int64_t LastSpeed = -1;
    int LastLeft = -2;
    QElapsedTimer Clock;
    std::deque<std::pair<std::int64_t, std::int64_t>> Samples; // (ms, bytes hashed)
};
