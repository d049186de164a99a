// The work queue's end for a process that exits.
#include "base/WorkThreads.h"

#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The work not yet started goes with its captures, later work is refused, and
// the finish returns only once the work under way has ended.
TEST(WorkThreadsTest, FinishDropsWhatWaitsRefusesMoreAndWaitsForTheWorkUnderWay) {
    WorkThreads threads(1);
    std::mutex lock;
    std::condition_variable changed;
    bool started = false, released = false, ended = false;
    ASSERT_TRUE(threads.queue([&] {
        std::unique_lock<std::mutex> guard(lock);
        started = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
        ended = true;
    }));
    auto held = std::make_shared<int>(0);
    std::atomic<bool> waitingRan{false};
    ASSERT_TRUE(threads.queue([held, &waitingRan] { waitingRan = true; }));
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return started; }));
    }
    EXPECT_EQ(2, held.use_count());

    std::atomic<bool> finished{false};
    std::thread finisher([&] {
        threads.finish();
        finished = true;
    });
    EXPECT_TRUE(testing_util::eventually([&] { return held.use_count() == 1; })) << "the waiting work was not dropped";
    EXPECT_FALSE(threads.queue([held] {}));
    EXPECT_EQ(1, held.use_count());
    EXPECT_FALSE(finished.load()) << "the finish returned while work ran";
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
    finisher.join();
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(waitingRan.load());
}

// After the work has ended the finish returns at once, and refuses more.
TEST(WorkThreadsTest, AFinishAfterTheWorkHasEndedReturnsAtOnce) {
    WorkThreads threads(4);
    std::atomic<int> ran{0};
    ASSERT_TRUE(threads.queue([&ran] { ++ran; }));
    ASSERT_TRUE(testing_util::eventually([&] { return ran.load() == 1; }));
    threads.finish();
    EXPECT_FALSE(threads.queue([&ran] { ++ran; }));
    EXPECT_EQ(1, ran.load());
}

}  // namespace
