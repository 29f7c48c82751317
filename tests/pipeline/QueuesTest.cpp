#include "pipeline/Queues.h"
#include "pipeline/SumoraThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

TEST(FileQueue, PopOnEmptyGivesFalseAndEmptyText) {
    TFileQueue q;
    std::string text = "left over";
    EXPECT_FALSE(q.Pop(text));
    EXPECT_EQ(text, "");
}

TEST(FileQueue, FirstInFirstOutWithDuplicatesKept) {
    TFileQueue q;
    for (const char* s : {"a", "b", "a", "c"})
        q.Push(s);
    EXPECT_EQ(q.Count(), 4);
    std::string text;
    std::vector<std::string> popped;
    while (q.Pop(text))
        popped.push_back(text);
    EXPECT_EQ(popped, (std::vector<std::string>{"a", "b", "a", "c"}));
    EXPECT_EQ(q.Count(), 0);
    EXPECT_FALSE(q.Pop(text));
}

TEST(FileQueue, PathsAreKeptExactly) {
    TFileQueue q;
    const std::string odd = " ./x//y/ ü\t";
    q.Push(odd);
    q.Push("");
    std::string text;
    ASSERT_TRUE(q.Pop(text));
    EXPECT_EQ(text, odd);
    ASSERT_TRUE(q.Pop(text));
    EXPECT_EQ(text, "");
}

TEST(FileQueue, ClearEmptiesAndTheQueueStaysUsable) {
    TFileQueue q;
    q.Push("a");
    q.Push("b");
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
    q.Push("c");
    std::string text;
    ASSERT_TRUE(q.Pop(text));
    EXPECT_EQ(text, "c");
}

// A path keeps the types and run it was queued with, through a put-back too; one run's paths
// can be dropped while the others keep their order.
TEST(FileQueue, RunsAndTypesTravelWithTheirPathsAndARunCanBeRemoved) {
    TFileQueue q;
    q.Push("a", 0, 1);
    q.Push("b", HashTypeBit(htMD5), 2);
    q.Push("c", 0, 1);
    q.Push("d", HashTypeBit(htSHA1), 2);
    TQueuedPath item;
    std::uint64_t clears = 0;
    ASSERT_TRUE(q.Pop(item, clears));
    EXPECT_EQ(item.Path, "a");
    q.PutBack(std::move(item), clears);
    EXPECT_EQ(q.Remove(1), 2);
    EXPECT_EQ(q.Remove(7), 0);
    std::vector<std::tuple<std::string, THashTypes, std::uint64_t>> left;
    while (q.Pop(item))
        left.emplace_back(item.Path, item.Types, item.Run);
    EXPECT_EQ(left, (std::vector<std::tuple<std::string, THashTypes, std::uint64_t>>{
                        {"b", HashTypeBit(htMD5), 2}, {"d", HashTypeBit(htSHA1), 2}}));

    // A put-back after a clear is dropped: the path was cancelled with the others.
    q.Push("e", 0, 3);
    ASSERT_TRUE(q.Pop(item, clears));
    q.Clear();
    q.PutBack(std::move(item), clears);
    EXPECT_EQ(q.Count(), 0);
}

TEST(FileQueue, PushingWhileAnotherThreadPopsLosesAndDoublesNothing) {
    TFileQueue q;
    constexpr int kCount = 100000;
    std::thread pusher([&] {
        for (int i = 0; i < kCount; ++i)
            q.Push(std::to_string(i));
    });
    std::vector<std::string> popped;
    std::string text;
    while (int(popped.size()) < kCount)
        if (q.Pop(text))
            popped.push_back(text);
    pusher.join();
    EXPECT_FALSE(q.Pop(text));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(popped[std::size_t(i)], std::to_string(i));
}

TEST(FileQueue, WaitForPathReturnsOnAPushFromAnotherThread) {
    TFileQueue q;
    std::thread pusher([&] { q.Push("a"); });
    q.WaitForPath([] { return false; }); // a lost wake-up would hang here until the time limit
    pusher.join();
    EXPECT_EQ(q.Count(), 1);
}

TEST(FileQueue, WakeEndsTheWaitOnceTheStopConditionHolds) {
    TFileQueue q;
    std::atomic<bool> stop{false};
    std::thread waiter([&] { q.WaitForPath([&] { return stop.load(); }); });
    stop = true;
    q.Wake();
    waiter.join();
    EXPECT_EQ(q.Count(), 0);
}

// A library may end the program with exit() while the hashing threads wait on the program's
// queue (Qt does when the connection to the display breaks): the process must end, not wait
// for ever in the queue's destructor.
TEST(FileQueueDeathTest, ExitWhileTheWorkerWaitsOnTheProgramsQueueEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(30); // a process that hangs is ended here, and the test fails
            TWorkerMailbox mailbox(1u << WorkerIdle);
            auto* worker = new TSumoraThread; // as the window's, never destroyed before exit
            worker->FileQueue = &FileQueue;
            worker->Threads = 2;
            worker->HashTypes = AllHashTypes();
            worker->AttachReceiver(&mailbox);
            FileQueue.Push("/proc/version");
            worker->Start();
            TWorkerEvent event;
            while (!mailbox.Take(event, std::chrono::seconds(1)) || event.Kind != WorkerIdle) {
            }
            // Both threads are now asleep on the queue, or about to be.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
