#include "pipeline/Queues.h"
#include "pipeline/SumoraThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

template <class Queue> class QueueTest : public testing::Test {};
using QueueTypes = testing::Types<TStringQueue, TFileQueue>;
TYPED_TEST_SUITE(QueueTest, QueueTypes);

TYPED_TEST(QueueTest, PopOnEmptyGivesFalseAndEmptyText) {
    TypeParam q;
    std::string text = "left over";
    EXPECT_FALSE(q.Pop(text));
    EXPECT_EQ(text, "");
}

TYPED_TEST(QueueTest, FirstInFirstOutWithDuplicatesKept) {
    TypeParam q;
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

TYPED_TEST(QueueTest, PathsAreKeptExactly) {
    TypeParam q;
    const std::string odd = " ./x//y/ ü\t";
    q.Push(odd);
    q.Push("");
    std::string text;
    ASSERT_TRUE(q.Pop(text));
    EXPECT_EQ(text, odd);
    ASSERT_TRUE(q.Pop(text));
    EXPECT_EQ(text, "");
}

TYPED_TEST(QueueTest, ClearEmptiesAndTheQueueStaysUsable) {
    TypeParam q;
    q.Push("a");
    q.Push("b");
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
    q.Push("c");
    std::string text;
    ASSERT_TRUE(q.Pop(text));
    EXPECT_EQ(text, "c");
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
