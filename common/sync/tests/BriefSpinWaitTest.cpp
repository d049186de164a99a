#include "common/sync/BriefSpinWait.h"
#include "testing/RunInChild.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

// The processors' lines of the statistics file: four processors, of which
// the test names some, the aggregate line and the rest ignored.
const char* const STAT_BEFORE =
    "cpu  4000 0 2000 2000 400 0 0 0 0 0\n"
    "cpu0 1000 0 500 500 100 0 0 0 0 0\n"
    "cpu1 1000 0 500 500 100 0 0 0 0 0\n"
    "cpu2 1000 0 500 500 100 0 0 0 0 0\n"
    "cpu3 1000 0 500 500 100 0 0 0 0 0\n"
    "intr 123 4 5\nctxt 9999\n";
// 100 ticks each later: processors 0 and 1 idle all of it, 2 and 3 busy.
const char* const STAT_FIRST_TWO_IDLE =
    "cpu  4200 0 2000 2200 400 0 0 0 0 0\n"
    "cpu0 1000 0 500 590 110 0 0 0 0 0\n"
    "cpu1 1000 0 500 600 100 0 0 0 0 0\n"
    "cpu2 1090 0 510 500 100 0 0 0 0 0\n"
    "cpu3 1080 0 500 500 100 0 0 20 0 0\n"
    "intr 124 4 5\nctxt 10999\n";
// Processor 0 idle half the time, processor 1 busy: half a processor idle.
const char* const STAT_HALF_IDLE =
    "cpu0 1050 0 500 550 100 0 0 0 0 0\n"
    "cpu1 1100 0 500 500 100 0 0 0 0 0\n";
// The other way round, with little idle time on processor 0.
const char* const STAT_LAST_TWO_IDLE =
    "cpu  4200 0 2000 2200 400 0 0 0 0 0\n"
    "cpu0 1090 0 500 510 100 0 0 0 0 0\n"
    "cpu1 1080 0 500 500 100 0 0 20 0 0\n"
    "cpu2 1000 0 500 600 100 0 0 0 0 0\n"
    "cpu3 1000 0 500 590 110 0 0 0 0 0\n";

briefspin::ProcessorTicks ticksOf(const char* text, const std::vector<unsigned>& processors) {
    briefspin::ProcessorTicks ticks;
    EXPECT_TRUE(briefspin::processorTicks(text, processors, ticks)) << text;
    return ticks;
}

// A process bound to some processors (taskset) goes by their idle time
// alone: busy processors elsewhere take nothing from it and idle ones
// elsewhere give it nothing. It has room while on the average one of them
// was idle. Idle is idle and I/O wait; stolen time is not.
TEST(BriefSpinWaitTest, AProcessBoundToSomeProcessorsGoesByTheirIdleTime) {
    const struct {
        const char* name;
        std::vector<unsigned> processors;
        const char* after;
        bool idle;
    } cases[] = {
        {"its two processors idle, the others busy", {0, 1}, STAT_FIRST_TWO_IDLE, true},
        {"its two processors busy, the others idle", {0, 1}, STAT_LAST_TWO_IDLE, false},
        {"of its two processors half a one idle", {0, 1}, STAT_HALF_IDLE, false},
        {"its one processor idle half the time", {0}, STAT_HALF_IDLE, false},
        {"of its three processors one idle", {0, 1, 2}, STAT_LAST_TWO_IDLE, true},
        {"one busy processor and one stolen from", {2, 3}, STAT_FIRST_TWO_IDLE, false},
        {"one processor, idle", {3}, STAT_LAST_TWO_IDLE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.idle, briefspin::idleBetween(ticksOf(STAT_BEFORE, c.processors), ticksOf(c.after, c.processors)));
    }
}

TEST(BriefSpinWaitTest, StatisticsThatCannotTellAreNoRoomForASpin) {
    briefspin::ProcessorTicks ticks;
    EXPECT_FALSE(briefspin::processorTicks("", {0}, ticks));
    EXPECT_FALSE(briefspin::processorTicks("cpu  1 2 3 4 5 6 7 8\nintr 1\n", {0}, ticks));
    EXPECT_FALSE(briefspin::processorTicks(STAT_BEFORE, {7}, ticks));
    EXPECT_FALSE(briefspin::processorTicks("cpu0 1 2 x\n", {0}, ticks));
    EXPECT_FALSE(briefspin::processorTicks("cpu0 1 2 3\n", {0}, ticks));
    // An offline processor has no line: the others' still count.
    ASSERT_TRUE(briefspin::processorTicks(STAT_BEFORE, {1, 9}, ticks));
    EXPECT_EQ(1u, ticks.processors);
    EXPECT_EQ(2100u, ticks.total);
    EXPECT_EQ(600u, ticks.idle);
    // A line without the later fields (older kernels) sums what it has.
    ASSERT_TRUE(briefspin::processorTicks("cpu0 10 0 5 20\n", {0}, ticks));
    EXPECT_EQ(35u, ticks.total);
    EXPECT_EQ(20u, ticks.idle);

    const briefspin::ProcessorTicks before = ticksOf(STAT_BEFORE, {0, 1});
    const briefspin::ProcessorTicks after = ticksOf(STAT_FIRST_TWO_IDLE, {0, 1});
    const struct {
        const char* name;
        briefspin::ProcessorTicks before, after;
    } cases[] = {
        {"no reading before", briefspin::ProcessorTicks(), after},
        {"no time passed", before, before},
        {"the counts went back", after, before},
        {"of other processors", ticksOf(STAT_BEFORE, {0}), after},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(briefspin::idleBetween(c.before, c.after));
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

// A thread whose events always come just after its spins, within a short
// sleep, would spin the full length before each and find none: once its
// spins have not paid it sleeps at once, save a full-length probe now and
// then, and a probe that finds its event brings the spins back.
TEST(BriefSpinWaitTest, SpinsThatFindNothingStopUntilAProbeFindsItsEvent) {
    briefspin::SpinWait spins(LONGEST_NS, &alwaysIdle);
    // One wait whose event comes eventAfterNs after its start: whether it
    // spun (looked at all), the longest time between two of its looks, and
    // whether it found the event without sleeping.
    uint64_t longestGapNs = 0;
    const auto waitFor = [&](uint64_t eventAfterNs, bool& spun) {
        const uint64_t event = briefspin::nowNs() + eventAfterNs;
        int looks = 0;
        bool slept = false;
        uint64_t lastLook = 0;
        longestGapNs = 0;
        briefspin::spinThenSleep(
            spins,
            [&] {
                const uint64_t now = briefspin::nowNs();
                if (looks++ > 0) longestGapNs = std::max(longestGapNs, now - lastLook);
                lastLook = now;
                return now >= event;
            },
            [&] {
                slept = true;
                pause(event - std::min(event, briefspin::nowNs()));
                return true;
            });
        spun = looks > 0;
        return !slept;
    };
    bool spun = false;
    const uint64_t JUST_AFTER = LONGEST_NS * 3 / 2;
    for (unsigned wait = 0; wait < 2 * briefspin::SpinWait::SPINS_JUDGED; ++wait) waitFor(JUST_AFTER, spun);

    unsigned spinning = 0;
    const unsigned WAITS = 2 * briefspin::SpinWait::PROBE_EVERY;
    for (unsigned wait = 0; wait < WAITS; ++wait) {
        // A spin can find an event past its length only when the thread lost
        // its processor between two looks for the rest of that time (seen on
        // two busy processors); a spin that ran on finds none.
        const bool found = waitFor(JUST_AFTER, spun);
        EXPECT_TRUE(!found || longestGapNs >= JUST_AFTER - LONGEST_NS)
            << "found in a spin whose looks were at most " << longestGapNs << " ns apart";
        spinning += spun ? 1 : 0;
    }
    // The probes, each halved away again in a few waits; a preempted wait
    // counts as long and only delays a probe.
    EXPECT_GE(spinning, 1u);
    EXPECT_LE(spinning, WAITS / 4);

    bool foundOne = false;
    for (unsigned wait = 0; wait < 4 * briefspin::SpinWait::PROBE_EVERY && !foundOne; ++wait)
        foundOne = waitFor(LONGEST_NS / 4, spun);
    ASSERT_TRUE(foundOne);
    unsigned found = 0;
    for (int wait = 0; wait < 20; ++wait) found += waitFor(LONGEST_NS / 4, spun) ? 1 : 0;
    EXPECT_GE(found, 15) << "the spins pay again";
    EXPECT_EQ(LONGEST_NS, spins.budgetNs());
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

// Bound to one or two processors, a process never spins, however idle they
// are: its spin would hold the processor that the thread it waits for needs.
TEST(BriefSpinWaitTest, AProcessBoundToTwoProcessorsOrFewerNeverSpins) {
    cpu_set_t own;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof own, &own));
    std::vector<int> processors;
    for (int processor = 0; processor < CPU_SETSIZE && processors.size() < 2; ++processor)
        if (CPU_ISSET(processor, &own)) processors.push_back(processor);
    if (processors.size() < 2) GTEST_SKIP() << "needs two processors";
    for (size_t count = 1; count <= 2; ++count) {
        SCOPED_TRACE(testing::Message() << count << " processor(s)");
        // The affinity is read once a process: each count in a process of its own.
        testing_util::runInFreshChild([&] {
            cpu_set_t bound;
            CPU_ZERO(&bound);
            for (size_t i = 0; i < count; ++i) CPU_SET(processors[i], &bound);
            ASSERT_EQ(0, sched_setaffinity(0, sizeof bound, &bound));
            // Each look spans a new stretch of the statistics' ticks.
            for (int look = 0; look < 3; ++look) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                EXPECT_FALSE(briefspin::processorIdle());
            }
        });
    }
}
