// The waiting ring alone: head and tail order across the ring's growth and
// wrap, a sleeping consumer woken by an item and by the close, and what the
// close leaves: refused items, none handed out by pop, the held ones still
// taken, and a ring opened again; and producers racing each other and the
// consumer for the ring's lock.
#include "common/sync/WaitingRing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <thread>
#include <vector>

namespace {

using Ring = futexword::WaitingRing<int>;

// The next item by pop, or -1 when pop gives none.
int popped(Ring& ring) {
    int item = 0;
    return ring.pop(item) ? item : -1;
}

// The next item by take, or -1 when take gives none.
int taken(Ring& ring) {
    int item = 0;
    return ring.take(item) ? item : -1;
}

TEST(WaitingRingTest, HeadPushesFirstOthersAtTheTailAsTheRingGrowsAndWraps) {
    // Each run pushes its count, every step-th one at the head, then pops some:
    // the ring wraps from both ends while it holds operations and grows
    // from a wrapped state.
    const struct {
        int count;
        int urgentEvery;
        int popped;
    } runs[] = {{5, 2, 3}, {20, 3, 4}, {40, 1, 10}, {17, 100, 17}, {70, 4, 30}, {1, 1, 0}, {33, 5, 20}};
    Ring queue;
    std::deque<int> expected;
    int number = 0;
    for (const auto& run : runs) {
        for (int i = 0; i < run.count; ++i) {
            const bool urgent = i % run.urgentEvery == 0;
            const int item = ++number;
            ASSERT_TRUE(queue.push(item, urgent));
            if (urgent)
                expected.push_front(item);
            else
                expected.push_back(item);
        }
        ASSERT_EQ(expected.size(), queue.size());
        for (int i = 0; i < run.popped; ++i) {
            ASSERT_EQ(expected.front(), popped(queue)) << "run of " << run.count;
            expected.pop_front();
        }
    }
    while (!expected.empty()) {
        ASSERT_EQ(expected.front(), taken(queue));
        expected.pop_front();
    }
    EXPECT_EQ(-1, taken(queue));
    EXPECT_EQ(0u, queue.size());
}

TEST(WaitingRingTest, ASleepingConsumerIsWokenByAnItemAndByTheClose) {
    Ring queue;
    std::future<int> first = std::async(std::launch::async, [&] { return popped(queue); });
    // Long enough for the consumer's spin to end and its sleep to begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(queue.push(7));
    ASSERT_EQ(std::future_status::ready, first.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(7, first.get());

    std::future<int> second = std::async(std::launch::async, [&] { return popped(queue); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.close();
    ASSERT_EQ(std::future_status::ready, second.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(-1, second.get());
}

TEST(WaitingRingTest, AClosedRingRefusesAndHandsOutNothingButLetsTheHeldBeTakenUntilOpened) {
    Ring queue;
    ASSERT_TRUE(queue.push(1));
    ASSERT_TRUE(queue.push(2, true));
    queue.close();
    EXPECT_TRUE(queue.isClosed());
    EXPECT_FALSE(queue.push(3));
    EXPECT_FALSE(queue.push(4, true));
    EXPECT_EQ(-1, popped(queue));
    EXPECT_EQ(2u, queue.size());
    EXPECT_EQ(2, taken(queue));
    EXPECT_EQ(1, taken(queue));
    EXPECT_EQ(-1, taken(queue));
    queue.open();
    EXPECT_FALSE(queue.isClosed());
    ASSERT_TRUE(queue.push(5));
    EXPECT_EQ(5, popped(queue));
}

TEST(WaitingRingTest, ProducersRacingTheConsumerLoseNothingAndKeepTheirOwnOrder) {
    // Each producer pushes its own numbers in order while the others and the
    // consumer take the lock too: every item arrives once, each producer's in
    // the order it pushed them, as the ring grows under the race.
    constexpr int PRODUCERS = 4;
    constexpr int EACH = 20000;
    Ring queue;
    std::vector<std::thread> producers;
    for (int producer = 0; producer < PRODUCERS; ++producer)
        producers.emplace_back([&queue, producer] {
            for (int i = 0; i < EACH; ++i)
                if (!queue.push(producer * EACH + i)) {
                    // The consumer then stops waiting.
                    ADD_FAILURE() << "push refused";
                    queue.close();
                    return;
                }
        });
    int next[PRODUCERS] = {};
    int received = 0;
    for (; received < PRODUCERS * EACH; ++received) {
        const int item = popped(queue);
        if (item < 0 || item / EACH >= PRODUCERS || next[item / EACH] != item % EACH) {
            ADD_FAILURE() << "item " << item << " after " << received << " items";
            queue.close();
            break;
        }
        ++next[item / EACH];
    }
    for (std::thread& producer : producers) producer.join();
    EXPECT_EQ(PRODUCERS * EACH, received);
    EXPECT_EQ(-1, taken(queue));
    EXPECT_EQ(0u, queue.size());
}

}  // namespace
