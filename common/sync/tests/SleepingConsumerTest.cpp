#include "common/sync/SleepingConsumer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

timespec monotonicIn(std::chrono::milliseconds from) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec +
                         std::chrono::duration_cast<std::chrono::nanoseconds>(from).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

// A producer that makes the condition true and then wakes reaches a consumer
// on its way to sleep as well as one asleep: a lost wake-up would leave the
// consumer asleep until its limit, and the rounds would not finish in time.
TEST(SleepingConsumerTest, EveryProducedItemReachesTheConsumerAwakeOrAsleep) {
    futexword::SleepingConsumer consumer;
    std::atomic<int> produced{0};
    std::atomic<bool> gaveUp{false};
    const int ROUNDS = 20000;
    std::thread producer([&] {
        for (int i = 1; i <= ROUNDS; ++i) {
            // Now and then the consumer is given time to fall asleep first.
            if (i % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            produced.store(i, std::memory_order_seq_cst);
            consumer.wakeIfAsleep();
            while (produced.load() != -i && !gaveUp.load()) std::this_thread::yield();
            if (gaveUp.load()) return;
        }
    });
    // A lost wake-up shows as a sleep that lasts until its limit.
    int reached = 0;
    for (int i = 1; i <= ROUNDS; ++i) {
        const auto began = std::chrono::steady_clock::now();
        const timespec limit = monotonicIn(std::chrono::seconds(1));
        const bool came = consumer.sleepUntil([&] { return produced.load(std::memory_order_seq_cst) == i; }, &limit);
        if (!came || std::chrono::steady_clock::now() - began >= std::chrono::seconds(1)) {
            gaveUp.store(true);
            break;
        }
        reached = i;
        produced.store(-i);
    }
    producer.join();
    EXPECT_EQ(ROUNDS, reached) << "a wake-up was lost";
}

// Nothing produced: the sleep ends at its limit, false; a condition already
// true needs no sleep; wakeAll ends a sleep whose condition then holds.
TEST(SleepingConsumerTest, ASleepEndsAtItsLimitOrWhenWokenWithItsConditionTrue) {
    futexword::SleepingConsumer consumer;
    const timespec soon = monotonicIn(std::chrono::milliseconds(20));
    EXPECT_FALSE(consumer.sleepUntil([] { return false; }, &soon));
    EXPECT_TRUE(consumer.sleepUntil([] { return true; }, nullptr));

    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.store(true, std::memory_order_seq_cst);
        consumer.wakeAll();
    });
    EXPECT_TRUE(consumer.sleepUntil([&] { return stop.load(std::memory_order_seq_cst); }, nullptr));
    stopper.join();
}
