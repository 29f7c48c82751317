#include "pipeline/Queues.h"

// Never destroyed: a library may end the program with exit() while hashing threads still wait
// on the queue (Qt does when the connection to the display breaks), and destroying a
// condition variable that has waiters blocks for ever.
TFileQueue& FileQueue = *new TFileQueue;

void TStringQueue::Push(std::string text) {
    List.emplace_front(std::move(text));
}

void TStringQueue::PushOldest(std::string text) {
    List.emplace_back(std::move(text));
}

bool TStringQueue::Pop(std::string& text) {
    if (List.empty()) {
        text.clear();
        return false;
    }
    text = std::move(List.back().Text);
    List.pop_back();
    return true;
}

void TFileQueue::Push(std::string path) {
    {
        std::lock_guard guard(Lock);
        Queue.Push(std::move(path));
    }
    // Two hashing threads may wait for a path.
    Pushed.notify_all();
}

bool TFileQueue::Pop(std::string& path) {
    std::lock_guard guard(Lock);
    return Queue.Pop(path);
}

bool TFileQueue::Pop(std::string& path, std::uint64_t& clears) {
    std::lock_guard guard(Lock);
    clears = ClearCount.load();
    return Queue.Pop(path);
}

void TFileQueue::PutBack(std::string path, std::uint64_t clears) {
    std::lock_guard guard(Lock);
    if (clears == ClearCount.load())
        Queue.PushOldest(std::move(path));
}

int TFileQueue::Count() const {
    std::lock_guard guard(Lock);
    return Queue.Count();
}

void TFileQueue::Clear() {
    std::lock_guard guard(Lock);
    Queue.Clear();
    ++ClearCount;
}

void TFileQueue::WaitForPath(const std::function<bool()>& stop) {
    std::unique_lock lock(Lock);
    Pushed.wait(lock, [&] { return Queue.Count() > 0 || stop(); });
}

void TFileQueue::Wake() {
    {
        // Taking the lock orders this wake after a waiter's last look at its condition.
        std::lock_guard guard(Lock);
    }
    Pushed.notify_all();
}
