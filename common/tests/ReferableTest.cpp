/*
 * Exercises intrusive reference counting, the process-wide count of live objects, the thread-start
 * wrappers and the number conversions. Referable carries the count and Ref raises and lowers it;
 * the object is deleted when the last reference goes. The helper types report their destruction
 * through an int owned by the test, which therefore has to outlive them.
 */
#include "base/Referable.h"
#include "base/TextUtil.h"
#include "common/sync/ThreadInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

struct Tracked : Referable {
    explicit Tracked(int* deletions) : deletions_(deletions) {}
    ~Tracked() override { ++*deletions_; }
    int* deletions_;
};

// Two counted interfaces implemented by one object share one count.
struct IFirst : virtual Referable {};
// Virtual inheritance leaves Both with a single Referable base. With two bases there would be two
// counts, and one reaching zero would delete the object while the other interface still held it.
struct ISecond : virtual Referable {};
struct Both : IFirst, ISecond {
    explicit Both(int* deletions) : deletions_(deletions) {}
    ~Both() override { ++*deletions_; }
    int* deletions_;
};

// An object that owns a reference to another.
struct Owner : Referable {
    Ref<Tracked> child;
};

TEST(RefTest, LastHolderDeletesExactlyOnce) {
    int deletions = 0;
    auto* object = new Tracked(&deletions);
    {
        Ref<Tracked> first(object);
        {
            Ref<Tracked> second(first);
            EXPECT_TRUE(first == second);
        }
        EXPECT_EQ(0, deletions);
        first = first.get();  // self-assignment keeps the count
        // The result shows the count was 1 before: second has gone and the self-assignment changed
        // nothing. The decRef below restores it, leaving the deletion to first.
        EXPECT_EQ(2, object->incRef());
        object->decRef();
    }
    EXPECT_EQ(1, deletions);
}

TEST(RefTest, RebindingToAnObjectKeptOnlyByTheOldOneIsSafe) {
    int deletions = 0;
    Ref<Owner> owner(new Owner);
    owner->child = new Tracked(&deletions);
    Ref<Tracked> holder;
    // A second reference to the owner, through the base type. The owner is deleted only once both
    // keep and owner are cleared.
    Ref<Referable> keep(owner.get());
    // Must come before the child is cleared: the tracked object then goes from two references to
    // one instead of to zero.
    holder = owner->child;
    owner->child = nullptr;
    keep = nullptr;  // the owner goes
    owner = nullptr;
    EXPECT_EQ(0, deletions);
    EXPECT_NE(nullptr, holder.get());
    holder = nullptr;
    EXPECT_EQ(1, deletions);
}

TEST(RefTest, OneCountThroughTwoInterfaces) {
    int deletions = 0;
    auto* both = new Both(&deletions);
    Ref<IFirst> first(both);
    Ref<ISecond> second(both);
    first = nullptr;
    EXPECT_EQ(0, deletions);
    second = nullptr;
    EXPECT_EQ(1, deletions);
}

// The process's live count follows every counted object, whichever thread
// makes or deletes it: an object made through two interfaces is one, a copy
// is one more, and objects deleted by other threads than their makers (with
// more threads than the count has slots) bring the count back exactly.
TEST(LiveObjectsTest, CountsEachObjectOnceWhicheverThreadMakesOrDeletesIt) {
    // Compared relative to this start value, since other counted objects may already be alive in
    // the process.
    const long long before = live_objects::count();
    int deletions = 0;
    {
        Ref<IFirst> both(new Both(&deletions));
        EXPECT_EQ(before + 1, live_objects::count());
        Tracked original(&deletions);
        Tracked copy(original);
        // Objects on the stack count too, and the copy constructor counts its new object: Both,
        // original and copy make three.
        EXPECT_EQ(before + 3, live_objects::count());
    }
    EXPECT_EQ(before, live_objects::count());

    // With more threads than slots, some threads have to share one, which tests that shared slots
    // lose no updates.
    constexpr int THREADS = live_objects::SLOTS + 8;
    constexpr int EACH = 200;
    // Sized before the threads start, so each maker appends only to its own inner vector and the
    // outer one never moves.
    std::vector<std::vector<Referable*>> made(THREADS);
    std::vector<std::thread> makers;
    for (int t = 0; t < THREADS; ++t)
        makers.emplace_back([&made, t] {
            for (int i = 0; i < EACH; ++i) made[t].push_back(new Owner);
        });
    for (std::thread& thread : makers) thread.join();
    EXPECT_EQ(before + THREADS * EACH, live_objects::count());
    std::vector<std::thread> deleters;
    for (int t = 0; t < THREADS; ++t)
        deleters.emplace_back([&made, t] {
            // Each thread deletes its neighbour's list, the last one wrapping round to list 0, so
            // each object is deleted exactly once and not by its maker.
            for (Referable* object : made[(t + 1) % THREADS]) delete object;
        });
    for (std::thread& thread : deleters) thread.join();
    EXPECT_EQ(before, live_objects::count());
    // Both, original and copy; the Owner objects have no child and never touch this counter.
    EXPECT_EQ(3, deletions);
}

struct Target {
    int calls = 0;
    std::string seen;
    void tick() { ++calls; }
    void take(std::string text) { seen = text; }
    // Throws an int, which a handler for std::exception would not catch.
    void fail() { throw 42; }
};

TEST(ThreadInfoTest, RunsTheMemberWithACopyOfTheArgument) {
    Target target;
    auto none = makeThreadInfo(&target, &Target::tick);
    auto one = makeThreadInfo(&target, &Target::take, std::string("abc"));
    none->run();
    none->runGuarded();
    one->run();
    // Both run() and runGuarded() called the member, so one wrapper can be run repeatedly.
    EXPECT_EQ(2, target.calls);
    EXPECT_EQ("abc", target.seen);
}

TEST(ThreadInfoTest, RunGuardedSwallowsAnyException) {
    Target target;
    auto failing = makeThreadInfo(&target, &Target::fail);
    EXPECT_NO_THROW(failing->runGuarded());
}

TEST(TextUtilTest, RendersNumbers) {
    EXPECT_STREQ("-1", toString(-1L).c_str());
    EXPECT_STREQ("-1", toString(-1).c_str());
    EXPECT_STREQ("4294967295", toString(4294967295u).c_str());
    // The casts pick the 64-bit overloads; the extremes show that no digit or sign is lost.
    EXPECT_STREQ("-9223372036854775808", toString(static_cast<int64_t>(INT64_MIN)).c_str());
    EXPECT_STREQ("18446744073709551615", toString(static_cast<uint64_t>(UINT64_MAX)).c_str());
    EXPECT_STREQ("1.500000", toString(1.5f).c_str());
}

TEST(TextUtilTest, ReadsNumbers) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {{"4294967295", 4294967295u}, {"7", 7u}, {"", 0u}, {"2147483648", 2147483648u}, {"123456", 123456u}};
    for (const auto& c : cases) EXPECT_EQ(c.value, toUnsigned(c.text)) << c.text;
    // Leading blanks are skipped and reading stops at the first non-digit. Text without a number
    // gives 0, and a value too large is clamped to INT32_MAX.
    EXPECT_EQ(-12, toLong("  -12abc"));
    EXPECT_EQ(0, toLong("abc"));
    EXPECT_EQ(INT32_MAX, toLong("99999999999"));
}

}  // namespace
