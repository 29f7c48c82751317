#pragma once

#include "engine/HashTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

// A text wrapped in an object: a queue node, and the payload of the worker's text notifications.
class TStringObject {
public:
    explicit TStringObject(std::string text) : Text(std::move(text)) {}
    std::string Text;
};

// A path waiting to be hashed, with the work it belongs to.
struct TQueuedPath {
    std::string Path;
    THashTypes Types = 0;  // the types to compute; 0: the worker's selection as the file starts
    std::uint64_t Run = 0; // the pusher's number for its work, handed back with FileStarted
    // Named by the user (a path given, a list's entry): read whatever it is, a pipe, a FIFO
    // or a device, as the coreutils tools read it. A file a folder search found is read only
    // when it is a regular file: a FIFO there would wait for ever, and reading a device
    // nobody named may have side effects.
    bool Named = false;
};

// The queue of paths waiting to be hashed: the driver (the hash job, sumorasum, a
// verification run) pushes and clears, the worker pops.
// Each operation holds the lock for that one list operation only; Count is a snapshot.
// A consumer with nothing to do sleeps in WaitForPath until a push or a Wake.
class TFileQueue {
public:
    void Push(std::string path, THashTypes types = 0, std::uint64_t run = 0, bool named = false);
    // The oldest path; false (and an empty path) when the queue is empty.
    bool Pop(std::string& path);
    bool Pop(TQueuedPath& item);
    // The same, with the number of Clear calls made before this pop.
    bool Pop(TQueuedPath& item, std::uint64_t& clears);
    // Returns a path taken by that pop to the head of the queue, unless a Clear came since.
    void PutBack(TQueuedPath item, std::uint64_t clears);
    int Count() const;
    void Clear();
    // Drops the paths of one run, keeping the others in order; returns how many went.
    int Remove(std::uint64_t run);
    // The number of Clear calls so far: a path taken before a later clear was cancelled with
    // the paths that still waited.
    std::uint64_t Clears() const { return ClearCount.load(); }
    // Returns once the queue holds a path or stop() is true. stop is evaluated under the
    // queue's lock, so whoever makes it true and then calls Wake is never missed.
    void WaitForPath(const std::function<bool()>& stop);
    // Wakes every WaitForPath to look at its stop condition again.
    void Wake();

private:
    mutable std::mutex Lock;
    std::condition_variable Pushed;
    std::deque<TQueuedPath> Queue;
    std::atomic<std::uint64_t> ClearCount{0};
};

// The program's one file queue, alive from before main() to after it, exit() included.
extern TFileQueue& FileQueue;
