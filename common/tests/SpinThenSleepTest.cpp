#include "common/SpinThenSleep.h"

#include <gtest/gtest.h>

#include <algorithm>

// A namespace of its own: the file shares a compile with the spin's own tests.
namespace spinthensleeptest {

bool alwaysIdle() { return true; }
bool neverIdle() { return false; }

constexpr uint32_t LONGEST_NS = 200 * 1000;

void pause(uint64_t ns) {
    const uint64_t until = briefspin::nowNs() + ns;
    while (briefspin::nowNs() < until) briefspin::relax();
}

// A spin shortened to a few microseconds by misses.
briefspin::SpinWait shortened() {
    briefspin::SpinWait spin(LONGEST_NS, &alwaysIdle);
    for (int i = 0; i < 5; ++i) {
        spin.begin();
        spin.missed();
    }
    return spin;
}

// How the sleep after a spin that found nothing ended decides the next spins:
// a sleep that ended within twice the longest spin grows it back to the
// longest (where it finds an event that comes within it itself), a later one
// or none shortens it until the thread no longer spins.
TEST(SpinThenSleepTest, TheSleepAfterASpinDecidesTheNextSpins) {
    const struct {
        const char* name;
        uint64_t eventAfterNs;  // from the wait's start
        bool came;
        bool grows;
    } cases[] = {
        {"the event comes within the longest spin", LONGEST_NS * 3 / 4, true, true},
        {"the event comes a wake-up's latency after the longest spin", LONGEST_NS * 3 / 2, true, true},
        {"the event comes after twice the longest spin", 3 * LONGEST_NS, true, false},
        {"the wait gives up", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        briefspin::SpinWait spin = shortened();
        ASSERT_LT(spin.budgetNs(), LONGEST_NS / 8);
        for (int wait = 0; wait < 10; ++wait) {
            const uint64_t event = briefspin::nowNs() + c.eventAfterNs;
            EXPECT_EQ(c.came, briefspin::spinThenSleep(
                                  spin, LONGEST_NS, [&] { return c.came && briefspin::nowNs() >= event; },
                                  [&] {
                                      pause(c.came ? event - std::min(event, briefspin::nowNs()) : 0);
                                      return c.came;
                                  }));
        }
        if (c.grows)
            EXPECT_EQ(LONGEST_NS, spin.budgetNs());
        else
            EXPECT_EQ(0u, spin.budgetNs());
    }
}

TEST(SpinThenSleepTest, AnEventFoundInTheSpinNeedsNoSleep) {
    briefspin::SpinWait spin = shortened();
    const uint32_t before = spin.budgetNs();
    int looks = 0;
    bool slept = false;
    EXPECT_TRUE(briefspin::spinThenSleep(
        spin, LONGEST_NS, [&] { return ++looks == 3; },
        [&] {
            slept = true;
            return true;
        }));
    EXPECT_FALSE(slept);
    EXPECT_EQ(2 * before, spin.budgetNs());
}

// Without an idle processor the thread sleeps at once, and the sleep, which
// followed no spin, changes nothing.
TEST(SpinThenSleepTest, WithoutASpinTheSleepReportsNothing) {
    briefspin::SpinWait spin(LONGEST_NS, &neverIdle);
    const uint32_t before = spin.budgetNs();
    bool looked = false;
    EXPECT_TRUE(briefspin::spinThenSleep(
        spin, LONGEST_NS,
        [&] {
            looked = true;
            return true;
        },
        [] { return true; }));
    EXPECT_FALSE(looked);
    EXPECT_EQ(before, spin.budgetNs());
}

}  // namespace spinthensleeptest
