#include "common/BriefSpinWait.h"

#include <gtest/gtest.h>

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

// Spins that find nothing halve; below the shortest the thread sleeps at
// once without looking, and tries a short spin again after a while.
TEST(BriefSpinWaitTest, SpinsThatFindNothingShrinkToNoneAndProbeAgainLater) {
    briefspin::SpinWait spins(LONGEST_NS, &alwaysIdle);
    int looks = 0;
    auto never = [&] {
        ++looks;
        return false;
    };
    EXPECT_FALSE(spins.spin(never));
    EXPECT_EQ(LONGEST_NS / 2, spins.budgetNs());
    while (spins.budgetNs() != 0) EXPECT_FALSE(spins.spin(never));

    looks = 0;
    for (uint32_t sleep = 1; sleep < briefspin::SpinWait::PROBE_AFTER; ++sleep) EXPECT_FALSE(spins.spin(never));
    EXPECT_EQ(0, looks) << "a thread whose spins found nothing still spun";

    bool set = true;
    EXPECT_TRUE(spins.spin([&] { return set; })) << "the probe after the sleeps did not look";
    EXPECT_EQ(2 * briefspin::SpinWait::SHORTEST_NS, spins.budgetNs());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(spins.spin(never));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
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
