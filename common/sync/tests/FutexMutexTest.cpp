#include "common/sync/BriefSpinMutex.h"
#include "common/sync/FutexMutex.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using tranzo::BriefSpinMutex;
using tranzo::FutexMutex;
using tranzo::RecursiveFutexMutex;

template <class Mutex>
bool takenByAnotherThread(Mutex& mutex) {
    return !std::async(std::launch::async, [&] {
                const bool taken = mutex.try_lock();
                if (taken) mutex.unlock();
                return taken;
            }).get();
}

// Takes the mutex once more inside a section, where it can.
template <int SPINS>
void takeAgain(tranzo::BasicFutexMutex<SPINS>&) {}
void takeAgain(RecursiveFutexMutex& mutex) {
    mutex.lock();
    mutex.unlock();
}

}  // namespace

template <class Mutex>
class FutexMutexTest : public ::testing::Test {};
typedef ::testing::Types<FutexMutex, BriefSpinMutex, RecursiveFutexMutex> Mutexes;
TYPED_TEST_SUITE(FutexMutexTest, Mutexes);

// Threads that take the mutex (the recursive one again inside) lose no
// update; a holder that keeps it long makes the others sleep, and each one
// is woken in turn (a lost wake-up leaves a thread asleep and the test never
// ends).
TYPED_TEST(FutexMutexTest, ContendedSectionsLoseNoUpdateAndSleepersAreWoken) {
    const struct {
        const char* name;
        int heldLongEvery;  // 0: never
    } cases[] = {{"brief sections", 0}, {"some held long", 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam mutex;
        long counter = 0;
        const int THREADS = 4, ROUNDS = 20000;
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&] {
                for (int i = 1; i <= ROUNDS; ++i) {
                    std::lock_guard<TypeParam> guard(mutex);
                    const long seen = counter;
                    takeAgain(mutex);
                    if (c.heldLongEvery && i % c.heldLongEvery == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                    counter = seen + 1;
                }
            });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(long(THREADS) * ROUNDS, counter);
    }
}

// Another thread's try_lock fails while it is held; a thread that waits for
// it gets it once it is let go.
TYPED_TEST(FutexMutexTest, AWaiterGetsItOnceTheHolderLetsGo) {
    TypeParam mutex;
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_TRUE(takenByAnotherThread(mutex));
    std::future<bool> waiter = std::async(std::launch::async, [&] {
        std::lock_guard<TypeParam> guard(mutex);
        return true;
    });
    EXPECT_EQ(std::future_status::timeout, waiter.wait_for(std::chrono::milliseconds(50)));
    mutex.unlock();
    EXPECT_TRUE(waiter.get());
    EXPECT_FALSE(takenByAnotherThread(mutex));
}

// The holder of the recursive one takes it again however it asks; other
// threads get it only once every taking was let go.
TEST(RecursiveFutexMutexTest, OtherThreadsGetItOnlyOnceEveryTakingIsLetGo) {
    RecursiveFutexMutex mutex;
    mutex.lock();
    ASSERT_TRUE(mutex.try_lock());
    mutex.lock();
    mutex.unlock();
    EXPECT_TRUE(takenByAnotherThread(mutex));
    mutex.unlock();
    EXPECT_TRUE(takenByAnotherThread(mutex));
    mutex.unlock();
    EXPECT_FALSE(takenByAnotherThread(mutex));
    // Free again: this thread takes it afresh.
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_TRUE(takenByAnotherThread(mutex));
    mutex.unlock();
    EXPECT_FALSE(takenByAnotherThread(mutex));
}
