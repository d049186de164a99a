#include "common/BriefSpinWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

bool alwaysIdle() { return true; }
bool neverIdle() { return false; }

constexpr uint32_t LONGEST_NS = 200 * 1000;

}  // namespace

TEST(BriefSpinWaitTest, SettingTakesWholeMicrosecondsWithinItsBounds) {
    const struct {
        const char* text;
        uint32_t value;
        bool rejected;
    } cases[] = {
        {nullptr, briefspin::DEFAULT_SPIN_WAIT_US, false},
        {"0", 0, false},
        {"1000", 1000, false},
        {"20", 20, false},
        {"1001", briefspin::DEFAULT_SPIN_WAIT_US, true},
        {"-1", briefspin::DEFAULT_SPIN_WAIT_US, true},
        {"", briefspin::DEFAULT_SPIN_WAIT_US, true},
        {"20us", briefspin::DEFAULT_SPIN_WAIT_US, true},
        {"fast", briefspin::DEFAULT_SPIN_WAIT_US, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        bool rejected = !c.rejected;
        EXPECT_EQ(c.value, briefspin::parseSpinWaitUs(c.text, &rejected));
        EXPECT_EQ(c.rejected, rejected);
    }
}

TEST(BriefSpinWaitTest, AProcessorIsIdleWhileFewerThreadsRunThanThereAreProcessors) {
    const struct {
        const char* text;
        unsigned processors;
        bool idle;
    } cases[] = {
        {"0.52 0.58 0.59 3/250 12345\n", 4, true},
        {"0.52 0.58 0.59 4/250 12345\n", 4, false},
        {"9.00 8.00 7.00 17/900 1\n", 16, false},
        {"0.52 0.58 0.59 x/250 12345", 4, false},
        {"0.52 0.58", 4, false},
        {"", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.idle, briefspin::runningBelow(c.text, c.processors));
    }
}

// An event that comes during the spin is found without sleeping; a spin
// that finds it lets the next one be twice as long, up to the longest.
TEST(BriefSpinWaitTest, FindsAnEventThatComesWhileItSpins) {
    briefspin::SpinWait spins(50 * 1000 * 1000, &alwaysIdle);
    std::atomic<bool> ready{false};
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ready.store(true);
    });
    EXPECT_TRUE(spins.spin([&] { return ready.load(); }));
    producer.join();
    EXPECT_EQ(50u * 1000 * 1000, spins.budgetNs());
}

void pause(uint64_t ns) {
    const uint64_t until = briefspin::nowNs() + ns;
    while (briefspin::nowNs() < until) briefspin::relax();
}

// A spin that waits without their events shortened, halving each time.
briefspin::SpinWait shortened(int halvings) {
    briefspin::SpinWait spins(LONGEST_NS, &alwaysIdle);
    for (int i = 0; i < halvings; ++i) {
        spins.begin();
        spins.woke(false);
    }
    return spins;
}

// A wait that slept is scored by its whole length: one whose event came
// within twice the longest spin (a wake-up's latency after a full spin's end)
// brings the spin back to the longest, even from none; a later one, or one
// that gave up, shortens it until the thread sleeps at once.
TEST(BriefSpinWaitTest, HowLongEachWaitWasDecidesTheNextSpins) {
    const struct {
        const char* name;
        int halvings;
        uint64_t eventAfterNs;  // from the wait's start
        bool came;
        bool grows;
    } cases[] = {
        {"the event comes within the longest spin", 4, LONGEST_NS * 3 / 4, true, true},
        {"the event comes a wake-up's latency after the longest spin", 4, LONGEST_NS * 3 / 2, true, true},
        {"a thread that no longer spins has a short wait", 20, LONGEST_NS / 2, true, true},
        {"the event comes after twice the longest spin", 4, 3 * LONGEST_NS, true, false},
        {"the wait gives up", 4, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        briefspin::SpinWait spins = shortened(c.halvings);
        ASSERT_LT(spins.budgetNs(), LONGEST_NS / 8);
        const auto waitOnce = [&] {
            const uint64_t event = briefspin::nowNs() + c.eventAfterNs;
            EXPECT_EQ(c.came, briefspin::spinThenSleep(
                                  spins, [&] { return c.came && briefspin::nowNs() >= event; },
                                  [&] {
                                      pause(c.came ? event - std::min(event, briefspin::nowNs()) : 0);
                                      return c.came;
                                  }));
        };
        for (int wait = 0; wait < 10; ++wait) waitOnce();
        // A wait that was preempted lasted longer than its event made it (on
        // a busy machine): a spin that grows does so again on the next wait
        // that was not. Preemption only lengthens waits, so the cases that
        // shrink need no such allowance.
        for (int extra = 0; c.grows && extra < 20 && spins.budgetNs() != LONGEST_NS; ++extra) waitOnce();
        if (c.grows)
            EXPECT_EQ(LONGEST_NS, spins.budgetNs());
        else
            EXPECT_EQ(0u, spins.budgetNs());
    }
}

// Found in the spin: no sleep, and the next spin may be twice as long; a
// thread whose spins shrank to none sleeps without looking.
TEST(BriefSpinWaitTest, AnEventFoundInTheSpinNeedsNoSleepAndNoSpinMeansNoLook) {
    briefspin::SpinWait spins = shortened(4);
    const uint32_t before = spins.budgetNs();
    int looks = 0;
    bool slept = false;
    const auto sleep = [&] {
        slept = true;
        return true;
    };
    EXPECT_TRUE(briefspin::spinThenSleep(spins, [&] { return ++looks == 3; }, sleep));
    EXPECT_FALSE(slept);
    EXPECT_EQ(2 * before, spins.budgetNs());

    briefspin::SpinWait none = shortened(20);
    looks = 0;
    EXPECT_TRUE(briefspin::spinThenSleep(none, [&] { return ++looks > 0; }, sleep));
    EXPECT_TRUE(slept);
    EXPECT_EQ(0, looks);
}

TEST(BriefSpinWaitTest, NoSpinWhenTurnedOffOrNoProcessorIsIdle) {
    const struct {
        const char* name;
        uint32_t longestNs;
        bool (*idle)();
    } cases[] = {
        {"setting 0", 0, &alwaysIdle},
        {"no idle processor", LONGEST_NS, &neverIdle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        briefspin::SpinWait spins(c.longestNs, c.idle);
        int looks = 0;
        EXPECT_FALSE(spins.spin([&] { return ++looks > 0; }));
        EXPECT_EQ(0, looks);
    }
}
