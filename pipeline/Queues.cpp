#include "pipeline/Queues.h"

TFileQueue FileQueue;

void TStringQueue::Push(std::string text) {
    List.emplace_front(std::move(text));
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
    Pushed.notify_one();
}

bool TFileQueue::Pop(std::string& path) {
    std::lock_guard guard(Lock);
    return Queue.Pop(path);
}

int TFileQueue::Count() const {
    std::lock_guard guard(Lock);
    return Queue.Count();
}

void TFileQueue::Clear() {
    std::lock_guard guard(Lock);
    Queue.Clear();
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
