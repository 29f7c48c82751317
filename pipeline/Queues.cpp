#include "pipeline/Queues.h"

// Never destroyed: a library may end the program with exit() while hashing threads still wait
// on the queue (Qt does when the connection to the display breaks), and destroying a
// condition variable that has waiters blocks for ever.
TFileQueue& FileQueue = *new TFileQueue;

void TFileQueue::Push(std::string path, THashTypes types, std::uint64_t run, bool named) {
    {
        std::lock_guard guard(Lock);
        Queue.push_back({std::move(path), types, run, named});
    }
    // Two hashing threads may wait for a path.
    Pushed.notify_all();
}

bool TFileQueue::Pop(std::string& path) {
    TQueuedPath item;
    const bool popped = Pop(item);
    path = std::move(item.Path);
    return popped;
}

bool TFileQueue::Pop(TQueuedPath& item) {
    std::uint64_t clears;
    return Pop(item, clears);
}

bool TFileQueue::Pop(TQueuedPath& item, std::uint64_t& clears) {
    std::lock_guard guard(Lock);
    clears = ClearCount.load();
    if (Queue.empty()) {
        item = {};
        return false;
    }
    item = std::move(Queue.front());
    Queue.pop_front();
    return true;
}

void TFileQueue::PutBack(TQueuedPath item, std::uint64_t clears) {
    std::lock_guard guard(Lock);
    if (clears == ClearCount.load())
        Queue.push_front(std::move(item));
}

int TFileQueue::Remove(std::uint64_t run) {
    std::lock_guard guard(Lock);
    return int(std::erase_if(Queue, [run](const TQueuedPath& item) { return item.Run == run; }));
}

int TFileQueue::Count() const {
    std::lock_guard guard(Lock);
    return int(Queue.size());
}

void TFileQueue::Clear() {
    std::lock_guard guard(Lock);
    Queue.clear();
    ++ClearCount;
}

void TFileQueue::WaitForPath(const std::function<bool()>& stop) {
    std::unique_lock lock(Lock);
    Pushed.wait(lock, [&] { return !Queue.empty() || stop(); });
}

void TFileQueue::Wake() {
    {
        // Taking the lock orders this wake after a waiter's last look at its condition.
        std::lock_guard guard(Lock);
    }
    Pushed.notify_all();
}
