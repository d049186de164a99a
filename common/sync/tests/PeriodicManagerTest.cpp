/*
 * Runs PeriodicManager against real time: callbacks run on the timer's thread while the test's
 * thread registers, waits and cancels. Each test hands a Probe's methods over as run, start or end
 * callbacks and then reads its atomic counters. Most tests share the process's singleton, so a
 * timer has to be cancelled or ended before its Probe goes out of scope. The two stop tests use a
 * manager of their own, because a cleaned-up manager accepts no more timers.
 */
#include "common/sync/PeriodicManager.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The second argument of ACE_Time_Value is in microseconds: ms(300) passes 300000. A negative
// count gives a negative time, which the one-shot test relies on.
ACE_Time_Value ms(long milliseconds) { return ACE_Time_Value(0, milliseconds * 1000); }

// Polls every 2 ms. The check after the loop catches a condition that came true during the last
// sleep before the limit.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3000ms) {
    for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(2ms))
        if (condition()) return true;
    return condition();
}

// Counts the calls of each role and remembers the threads they ran on. What
// a run does beyond counting is set by the test.
class Probe {
public:
    std::atomic<int> runs{0};
    std::atomic<int> starts{0};
    std::atomic<int> ends{0};
    // Set it before registering the timer: the timer's thread reads it without the lock.
    std::function<void(int run)> onRun;

    void run() {
        // The count rises before onRun is called, so runs tells how many runs have begun, not how
        // many are over. The first run gets number 1.
        int run = ++runs;
        remember(runThreads);
        if (onRun) onRun(run);
    }
    void start() {
        ++starts;
        remember(startThreads);
    }
    void end() {
        ++ends;
        remember(endThreads);
    }

    Ref<ThreadInfoImplBase> callback() { return makeThreadInfo(this, &Probe::run); }
    Ref<ThreadInfoImplBase> startCallback() { return makeThreadInfo(this, &Probe::start); }
    Ref<ThreadInfoImplBase> endCallback() { return makeThreadInfo(this, &Probe::end); }

    // Takes one of this probe's own sets by reference and copies it under the lock, so the caller
    // can look at the copy while callbacks go on inserting.
    std::set<std::thread::id> threads(const std::set<std::thread::id>& which) {
        std::lock_guard<std::mutex> guard(lock);
        return which;
    }

    std::mutex lock;
    std::set<std::thread::id> runThreads, startThreads, endThreads;

private:
    void remember(std::set<std::thread::id>& which) {
        std::lock_guard<std::mutex> guard(lock);
        which.insert(std::this_thread::get_id());
    }
};

PeriodicManager* timers() { return PeriodicManagerSingleton::instance(); }

TEST(PeriodicManagerTest, EmptyCallbackIsRefusedAndRunsNothing) {
    Probe probe;
    EXPECT_EQ(-1, timers()->registerMethod(Ref<ThreadInfoImplBase>(), ms(10), ms(10), probe.startCallback(),
                                           probe.endCallback()));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(0, probe.starts);
    EXPECT_EQ(0, probe.ends);
}

TEST(PeriodicManagerTest, PeriodicWithoutDelayWaitsOneIntervalThenRepeatsOnTheTimerThread) {
    Probe probe;
    // The arguments are callback, interval, first delay, start callback and end callback. With a
    // zero delay the first run is due after 300 ms, so the look at 100 ms must still find none.
    long id = timers()->registerMethod(probe.callback(), ms(300), ACE_Time_Value::zero, probe.startCallback(),
                                       probe.endCallback());
    ASSERT_GE(id, 0);
    EXPECT_EQ(1, probe.starts);  // already, on this thread
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(0, probe.runs);
    ASSERT_TRUE(waitFor([&] { return probe.runs >= 2; }));

    // Returns 1 when it cancels a live timer and 0 when the id is already gone. The end callback
    // has run by the time it returns, on the calling thread.
    EXPECT_EQ(1, timers()->unregisterMethod(id));
    EXPECT_EQ(1, probe.ends);
    EXPECT_EQ(0, timers()->unregisterMethod(id));
    EXPECT_EQ(1, probe.ends);

    std::set<std::thread::id> runThreads = probe.threads(probe.runThreads);
    ASSERT_EQ(1u, runThreads.size());
    EXPECT_NE(std::this_thread::get_id(), *runThreads.begin());
    EXPECT_EQ(std::set<std::thread::id>{std::this_thread::get_id()}, probe.threads(probe.startThreads));
    EXPECT_EQ(std::set<std::thread::id>{std::this_thread::get_id()}, probe.threads(probe.endThreads));
}

TEST(PeriodicManagerTest, FirstDelayComesBeforeTheInterval) {
    Probe probe;
    auto registered = Clock::now();
    // The interval is 2 s and the delay 20 ms. A first run within 1.5 s can't have waited for the
    // interval, and the 100 ms of quiet afterwards shows that the delay isn't reused as the
    // interval.
    long id = timers()->registerMethod(probe.callback(), ACE_Time_Value(2), ms(20));
    ASSERT_GE(id, 0);
    ASSERT_TRUE(waitFor([&] { return probe.runs == 1; }));
    EXPECT_LT(Clock::now() - registered, 1500ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(1, probe.runs);
    EXPECT_EQ(1, timers()->unregisterMethod(id));
}

TEST(PeriodicManagerTest, OneShotRunsOnceThenEnds) {
    struct Case {
        ACE_Time_Value interval;
        // A zero or negative interval makes a one-shot, here due after 50 ms, at once and after 10
        // ms.
        ACE_Time_Value delay;
    } cases[] = {{ACE_Time_Value::zero, ms(50)}, {ACE_Time_Value::zero, ACE_Time_Value::zero}, {ms(-5), ms(10)}};
    for (const Case& c : cases) {
        Probe probe;
        long id = timers()->registerMethod(probe.callback(), c.interval, c.delay, Ref<ThreadInfoImplBase>(),
                                           probe.endCallback());
        ASSERT_GE(id, 0);
        ASSERT_TRUE(waitFor([&] { return probe.ends == 1; })) << c.delay.msec();
        // Longer than the longest delay of the cases, so a wrongly repeated run would show up in
        // the count.
        std::this_thread::sleep_for(80ms);
        EXPECT_EQ(1, probe.runs);
        EXPECT_EQ(1, probe.ends);
        EXPECT_EQ(0, timers()->unregisterMethod(id));
        EXPECT_EQ(1, probe.ends);
    }
}

// An error object that counts its own end.
class CountedError : public VorErrorInfo {
public:
    explicit CountedError(std::atomic<int>& freed) : freed_(freed) {}
    ~CountedError() override { ++freed_; }

private:
    std::atomic<int>& freed_;
};

TEST(PeriodicManagerTest, ThrowingCallbackKeepsItsTimerAndItsErrorsAreFreed) {
    Probe probe;
    std::atomic<int> thrownErrors{0};
    std::atomic<int> freedErrors{0};
    probe.onRun = [&](int run) {
        // Runs 1 and 4 throw a VorException, 2 and 5 an int, 3 and 6 a runtime_error, so six runs
        // bring at least two error objects.
        switch (run % 3) {
        case 0: throw std::runtime_error("failed");
        case 1: ++thrownErrors; throw new VorException(static_cast<int32_t>(0x8d00ea62), new CountedError(freedErrors));
        default: throw 7;
        }
    };
    long id = timers()->registerMethod(probe.callback(), ms(10), ACE_Time_Value::zero, Ref<ThreadInfoImplBase>(),
                                       probe.endCallback());
    ASSERT_GE(id, 0);
    EXPECT_TRUE(waitFor([&] { return probe.runs >= 6; }));
    EXPECT_EQ(0, probe.ends);
    EXPECT_EQ(1, timers()->unregisterMethod(id));
    EXPECT_EQ(1, probe.ends);
    EXPECT_GE(thrownErrors, 2);
    // The exception is thrown as a pointer, so catching it frees nothing by itself. The counts
    // match only if each one was disposed of together with its error object.
    EXPECT_EQ(thrownErrors.load(), freedErrors.load());
}

TEST(PeriodicManagerTest, EachRunStartsWithoutALastError) {
    Probe probe;
    std::atomic<int> clean{0};
    // Each run takes the last error away and leaves a new one behind. The next run finds none only
    // if it was cleared in between.
    probe.onRun = [&](int) {
        std::unique_ptr<IVorErrorInfo> before(vor::takeLastError());
        if (!before) ++clean;
        vor::setLastError(new VorErrorInfo(-1, "", "", "", vor::ArgList()));
    };
    long id = timers()->registerMethod(probe.callback(), ms(10));
    ASSERT_TRUE(waitFor([&] { return probe.runs >= 3; }));
    EXPECT_EQ(1, timers()->unregisterMethod(id));
    EXPECT_EQ(probe.runs.load(), clean.load());
}

TEST(PeriodicManagerTest, CallbackMayCancelItsOwnTimer) {
    Probe probe;
    // Atomic because the test's thread stores the id after the timer has started, while the third
    // run reads it on the timer's thread.
    std::atomic<long> id{-1};
    // 99 is a marker that differs from the expected 1, so a cancel that never happened fails the
    // check.
    std::atomic<int> cancelResult{99};
    probe.onRun = [&](int run) {
        if (run == 3) cancelResult = timers()->unregisterMethod(id);
    };
    id = timers()->registerMethod(probe.callback(), ms(10), ACE_Time_Value::zero, Ref<ThreadInfoImplBase>(),
                                  probe.endCallback());
    ASSERT_GE(id, 0);
    ASSERT_TRUE(waitFor([&] { return probe.ends == 1; }));
    // Six intervals long: a fourth run would show up here.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(1, cancelResult);
    EXPECT_EQ(3, probe.runs);
    EXPECT_EQ(1, probe.ends);
}

TEST(PeriodicManagerTest, CancelWhileTheCallbackRunsLetsItFinish) {
    Probe probe;
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    probe.onRun = [&](int) {
        inside = true;
        std::this_thread::sleep_for(150ms);
        finished = true;
    };
    long id = timers()->registerMethod(probe.callback(), ms(20), ACE_Time_Value::zero, Ref<ThreadInfoImplBase>(),
                                       probe.endCallback());
    ASSERT_TRUE(waitFor([&] { return inside.load(); }));
    // The run is inside its 150 ms sleep here. Its end is counted once the cancel returns, yet the
    // run must still go on to set finished.
    EXPECT_EQ(1, timers()->unregisterMethod(id));
    EXPECT_EQ(1, probe.ends);
    ASSERT_TRUE(waitFor([&] { return finished.load(); }));
    // Three intervals in which no second run may begin. It also gives the callback time to return
    // before the locals it refers to are gone.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(1, probe.runs);
    EXPECT_EQ(1, probe.ends);
}

TEST(PeriodicManagerTest, SuspendAndResumeLeaveTimersRunning) {
    Probe probe;
    long id = timers()->registerMethod(probe.callback(), ms(10));
    timers()->suspend();
    timers()->resume();
    EXPECT_TRUE(waitFor([&] { return probe.runs >= 2; }));
    EXPECT_EQ(1, timers()->unregisterMethod(id));
}

// A manager of its own, so stopping it leaves the process's service alone.
class OwnManager : public PeriodicManager {};

TEST(PeriodicManagerStopTest, CleanupEndsQueuedTimersAndRefusesEverythingAfter) {
    Probe periodic;
    Probe oneShot;
    {
        // The inner block destroys the manager before the last checks; the probes are declared
        // outside it, since end callbacks still need them during the stop.
        OwnManager manager;
        ASSERT_GE(manager.registerMethod(periodic.callback(), ACE_Time_Value(60), ACE_Time_Value::zero,
                                         Ref<ThreadInfoImplBase>(), periodic.endCallback()),
                  0);
        ASSERT_GE(manager.registerMethod(oneShot.callback(), ACE_Time_Value::zero, ACE_Time_Value(60),
                                         Ref<ThreadInfoImplBase>(), oneShot.endCallback()),
                  0);
        // Both timers are due only in 60 s, so their end callbacks can come from nothing but the
        // cleanup.
        manager.cleanup();
        EXPECT_EQ(1, periodic.ends);
        EXPECT_EQ(1, oneShot.ends);

        Probe late;
        EXPECT_EQ(-1, manager.registerMethod(late.callback(), ms(10), ACE_Time_Value::zero, late.startCallback(),
                                             late.endCallback()));
        EXPECT_EQ(0, late.starts);
        EXPECT_EQ(0, late.ends);
        // A stopped manager answers -1, unlike the 0 that a running one gives for an id it no
        // longer holds.
        EXPECT_EQ(-1, manager.unregisterMethod(0));
        manager.suspend();
        manager.resume();
        // A second cleanup must not call the end callbacks again; the counts after the block still
        // expect 1.
        manager.cleanup();
    }
    EXPECT_EQ(0, periodic.runs);
    EXPECT_EQ(1, periodic.ends);
    EXPECT_EQ(1, oneShot.ends);
}

TEST(PeriodicManagerStopTest, DestroyingARunningManagerEndsItsTimers) {
    Probe probe;
    {
        OwnManager manager;
        ASSERT_GE(manager.registerMethod(probe.callback(), ms(5), ACE_Time_Value::zero, Ref<ThreadInfoImplBase>(),
                                         probe.endCallback()),
                  0);
        ASSERT_TRUE(waitFor([&] { return probe.runs >= 1; }));
    }
    // No cleanup or cancel was called, so this end comes from the destructor.
    EXPECT_EQ(1, probe.ends);
}

}  // namespace
