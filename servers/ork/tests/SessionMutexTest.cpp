// The session's lock: taken again by its holder, exclusive between threads,
// and given up only when the holder has left as often as it entered.
#include "servers/ork/sessions/SessionMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

bool triedFromAnotherThread(SessionMutex& mutex) {
    bool taken = false;
    std::thread other([&] {
        taken = mutex.try_lock();
        if (taken) mutex.unlock();
    });
    other.join();
    return taken;
}

TEST(SessionMutexTest, TheHolderTakesItAgainAndOthersWaitUntilItLeftAsOftenAsItEntered) {
    SessionMutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.try_lock());
    mutex.lock();
    EXPECT_FALSE(triedFromAnotherThread(mutex));
    mutex.unlock();
    mutex.unlock();
    EXPECT_FALSE(triedFromAnotherThread(mutex));
    mutex.unlock();
    EXPECT_TRUE(triedFromAnotherThread(mutex));
}

TEST(SessionMutexTest, NestedHoldsOnManyThreadsLoseNoUpdate) {
    SessionMutex mutex;
    long counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    const int threads = 8, rounds = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int n = 0; n < rounds; ++n) {
                std::lock_guard<SessionMutex> outer(mutex);
                if (inside.fetch_add(1) != 0) overlapped = true;
                {
                    std::lock_guard<SessionMutex> inner(mutex);
                    ++counter;
                }
                inside.fetch_sub(1);
            }
        });
    for (std::thread& worker : workers) worker.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(static_cast<long>(threads) * rounds, counter);
}

}  // namespace
