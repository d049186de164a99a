// The operation thread's queue alone: head and tail order across the ring's
// growth and wrap, a sleeping consumer woken by an operation and by the
// close, and what the close leaves: refused operations, none handed out by
// pop, the held ones still taken for release.
#include "SDK/base/actions/OperationQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <thread>

namespace {

using kelo::IOperation;
using kelo::OperationQueue;

// The queue never looks into what it holds: numbers stand for operations.
IOperation* numbered(uintptr_t number) { return reinterpret_cast<IOperation*>(number); }

TEST(OperationQueueTest, UrgentAtTheHeadOthersAtTheTailAsTheRingGrowsAndWraps) {
    // Each run pushes its count, every step-th one urgent, then pops some:
    // the ring wraps from both ends while it holds operations and grows
    // from a wrapped state.
    const struct {
        int count;
        int urgentEvery;
        int popped;
    } runs[] = {{5, 2, 3}, {20, 3, 4}, {40, 1, 10}, {17, 100, 17}, {70, 4, 30}, {1, 1, 0}, {33, 5, 20}};
    OperationQueue queue;
    std::deque<IOperation*> expected;
    uintptr_t number = 0;
    for (const auto& run : runs) {
        for (int i = 0; i < run.count; ++i) {
            const bool urgent = i % run.urgentEvery == 0;
            IOperation* operation = numbered(++number);
            ASSERT_TRUE(queue.push(operation, urgent));
            if (urgent)
                expected.push_front(operation);
            else
                expected.push_back(operation);
        }
        ASSERT_EQ(expected.size(), queue.size());
        for (int i = 0; i < run.popped; ++i) {
            ASSERT_EQ(expected.front(), queue.pop()) << "run of " << run.count;
            expected.pop_front();
        }
    }
    while (!expected.empty()) {
        ASSERT_EQ(expected.front(), queue.take());
        expected.pop_front();
    }
    EXPECT_EQ(nullptr, queue.take());
    EXPECT_EQ(0u, queue.size());
}

TEST(OperationQueueTest, ASleepingConsumerIsWokenByAnOperationAndByTheClose) {
    OperationQueue queue;
    std::future<IOperation*> first = std::async(std::launch::async, [&] { return queue.pop(); });
    // Long enough for the consumer's spin to end and its sleep to begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(queue.push(numbered(7), false));
    ASSERT_EQ(std::future_status::ready, first.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(numbered(7), first.get());

    std::future<IOperation*> second = std::async(std::launch::async, [&] { return queue.pop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.close();
    ASSERT_EQ(std::future_status::ready, second.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(nullptr, second.get());
}

TEST(OperationQueueTest, AClosedQueueRefusesAndHandsOutNothingButLetsTheHeldBeTaken) {
    OperationQueue queue;
    ASSERT_TRUE(queue.push(numbered(1), false));
    ASSERT_TRUE(queue.push(numbered(2), true));
    queue.close();
    EXPECT_TRUE(queue.isClosed());
    EXPECT_FALSE(queue.push(numbered(3), false));
    EXPECT_FALSE(queue.push(numbered(4), true));
    EXPECT_EQ(nullptr, queue.pop());
    EXPECT_EQ(2u, queue.size());
    EXPECT_EQ(numbered(2), queue.take());
    EXPECT_EQ(numbered(1), queue.take());
    EXPECT_EQ(nullptr, queue.take());
}

}  // namespace
