/*
 * Checks how a scope object postpones reference releases: with no scope open a release runs at
 * once, with one open it waits for the end of the scope's block. Each test shares one log among
 * its counted objects, so the log's order shows when and in what sequence the releases ran. The
 * objects are declared outside the scope's braces, because the scope still calls them while it
 * closes.
 */
#include "messaging/driver/DeferredReleases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A counted object that logs every release as "<name><remaining count>",
// and may let go of another object when its last reference goes.
struct Counted {
    Counted(std::vector<std::string>& log, const std::string& name, int count) : log(log), name(name), count(count) {}
    void release() {
        --count;
        log.push_back(name + std::to_string(count));
        if (count == 0 && onLast) tranzo::DeferredReleases::release(onLast);
    }
    std::vector<std::string>& log;
    std::string name;
    int count;
    Counted* onLast = nullptr;
};

typedef std::vector<std::string> Log;

TEST(DeferredReleasesTest, WithoutAScopeAReleaseHappensAtOnce) {
    Log log;
    Counted a(log, "a", 2);
    tranzo::DeferredReleases::release(&a);
    EXPECT_EQ(Log({"a1"}), log);
}

TEST(DeferredReleasesTest, AScopeGivesUpEveryDeferredReferenceAtItsEndInTheOrderFirstDeferred) {
    Log log;
    Counted a(log, "a", 3), b(log, "b", 2);
    {
        tranzo::DeferredReleases scope;
        tranzo::DeferredReleases::release(&b);
        tranzo::DeferredReleases::release(&a);
        tranzo::DeferredReleases::release(&b);
        tranzo::DeferredReleases::release(&a);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(3, a.count);
    }
    // Releases are grouped by object: b was deferred first, so both its references go before a's,
    // although the calls alternated.
    EXPECT_EQ(Log({"b1", "b0", "a2", "a1"}), log);
    tranzo::DeferredReleases::release(&a);  // the scope is closed: at once again
    EXPECT_EQ("a0", log.back());
}

TEST(DeferredReleasesTest, TheInnermostScopeCollectsAndReleasesAtItsOwnEnd) {
    Log log;
    Counted a(log, "a", 2), b(log, "b", 2);
    {
        tranzo::DeferredReleases outer;
        tranzo::DeferredReleases::release(&a);
        {
            tranzo::DeferredReleases inner;
            tranzo::DeferredReleases::release(&b);
            tranzo::DeferredReleases::release(&a);
        }
        // a was deferred in both scopes. inner drops the one reference it collected, outer keeps
        // the other, hence a1 here and a0 later.
        EXPECT_EQ(Log({"b1", "a1"}), log);
    }
    EXPECT_EQ(Log({"b1", "a1", "a0"}), log);
}

TEST(DeferredReleasesTest, ObjectsBeyondWhatAScopeHoldsAreReleasedAtOnceAndNoneIsLost) {
    Log log;
    std::vector<Counted> objects;
    objects.reserve(20);
    for (int i = 0; i < 20; ++i) objects.emplace_back(log, "o" + std::to_string(i) + ":", 2);
    size_t atOnce = 0;
    {
        tranzo::DeferredReleases scope;
        for (int round = 0; round < 2; ++round)
            for (Counted& object : objects) tranzo::DeferredReleases::release(&object);
        atOnce = log.size();
    }
    // 20 objects released twice make 40 calls. The bounds hold for a scope of unknown capacity:
    // some releases must overflow, some must wait.
    EXPECT_GT(atOnce, 0u);
    EXPECT_LT(atOnce, 40u);
    EXPECT_EQ(40u, log.size());
    for (const Counted& object : objects) EXPECT_EQ(0, object.count) << object.name;
}

TEST(DeferredReleasesTest, AReleaseThatLetsGoOfAnotherObjectAtTheEndGoesToTheEnclosingScope) {
    Log log;
    Counted owned(log, "owned", 1), owner(log, "owner", 1);
    owner.onLast = &owned;
    {
        tranzo::DeferredReleases outer;
        {
            tranzo::DeferredReleases inner;
            tranzo::DeferredReleases::release(&owner);
        }
        // Closing inner takes owner to 0, which asks for owned's release; outer catches that
        // request, so owned0 is not logged yet.
        EXPECT_EQ(Log({"owner0"}), log);
    }
    EXPECT_EQ(Log({"owner0", "owned0"}), log);
}

}  // namespace
