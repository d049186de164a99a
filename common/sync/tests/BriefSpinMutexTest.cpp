#include "common/sync/BriefSpinMutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using tranzo::BriefSpinMutex;

}  // namespace

// Threads that pass the mutex back and forth lose no update; a holder that
// keeps it long makes the others sleep, and each one is woken in turn (a
// lost wake-up leaves a thread asleep and the test never ends).
TEST(BriefSpinMutexTest, ContendedSectionsLoseNoUpdateAndSleepersAreWoken) {
    const struct {
        const char* name;
        int heldLongEvery;  // 0: never
    } cases[] = {{"brief sections", 0}, {"some held long", 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BriefSpinMutex mutex;
        long counter = 0;
        const int THREADS = 4, ROUNDS = 20000;
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&] {
                for (int i = 1; i <= ROUNDS; ++i) {
                    std::lock_guard<BriefSpinMutex> guard(mutex);
                    const long seen = counter;
                    if (c.heldLongEvery && i % c.heldLongEvery == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                    counter = seen + 1;
                }
            });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(long(THREADS) * ROUNDS, counter);
    }
}

TEST(BriefSpinMutexTest, TryLockFailsWhileAnotherThreadHoldsIt) {
    BriefSpinMutex mutex;
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex.try_lock(); }).get());
    // A thread that waits for it gets it once it is let go.
    std::future<bool> waiter = std::async(std::launch::async, [&] {
        mutex.lock();
        mutex.unlock();
        return true;
    });
    EXPECT_EQ(std::future_status::timeout, waiter.wait_for(std::chrono::milliseconds(50)));
    mutex.unlock();
    EXPECT_TRUE(waiter.get());
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}
