#include "pipeline/Queues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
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

} // namespace
