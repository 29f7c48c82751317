#pragma once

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

// A first-in, first-out queue of texts. Not thread-safe.
class TStringQueue {
public:
    void Push(std::string text);
    // Puts text back as the oldest, to be popped next.
    void PushOldest(std::string text);
    // The oldest text; false and an empty text when the queue is empty.
    bool Pop(std::string& text);
    int Count() const { return int(List.size()); }
    void Clear() { List.clear(); }

private:
    std::deque<TStringObject> List; // front is the newest, back the oldest
};

// The queue of paths waiting to be hashed: the window pushes and clears, the worker pops.
// Each operation holds the lock for that one list operation only; Count is a snapshot.
// A consumer with nothing to do sleeps in WaitForPath until a push or a Wake.
class TFileQueue {
public:
    void Push(std::string path);
    bool Pop(std::string& path);
    // The same, with the number of Clear calls made before this pop.
    bool Pop(std::string& path, std::uint64_t& clears);
    // Returns a path taken by that pop to the head of the queue, unless a Clear came since.
    void PutBack(std::string path, std::uint64_t clears);
    int Count() const;
    void Clear();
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
    TStringQueue Queue;
    std::atomic<std::uint64_t> ClearCount{0};
};

// The program's one file queue, alive from before main() to after it, exit() included.
extern TFileQueue& FileQueue;
