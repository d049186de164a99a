/*
 * Exercises a chained hash table whose bucket counts come from a series of primes, from its
 * creation through growth, lookup and iteration to its release. Most cases hold the table in a
 * small wrapper that creates it and clears it at the end; the release case works on a bare table
 * because it destroys and recreates it. Some checks look into the bucket array and the entry count
 * directly, so they depend on the table's layout as well as on its calls.
 */
#include "ank/base/containers/hashtab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

struct Table {
    hTab t{};
    explicit Table(int hint) { EXPECT_EQ(h_createTab_(&t, hint), 0); }
    // Clearing does not free what hData points to, so a case that stores allocated data must see
    // to its release itself.
    ~Table() { h_clearTab_(&t); }
};

bool isPrime(long n) {
    if (n < 2) return false;
    // Both operands are long, so d * d does not overflow for the sizes tested.
    for (long d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

TEST(HashTab, BucketCountIsThePrimeForTheHint) {
    const struct {
        int hint;
        int buckets;
    } cases[] = {{-5, 17}, {0, 17}, {16, 17}, {17, 17}, {18, 37}, {5120, 5471}, {5471, 5471}, {5472, 10949}};
    for (const auto& c : cases) {
        Table table(c.hint);
        EXPECT_EQ(table.t.size, c.buckets) << "hint " << c.hint;
        EXPECT_EQ(table.t.numEnts, 0);
    }
}

TEST(HashTab, EachPrimeIsTheSmallestAboveTwiceTheOneBefore) {
    int previous = 17;
    for (int step = 0; step < 12; ++step) {
        // A hint one above the last prime forces the next one in the series: 18 gives 37, 38 gives
        // 79. Every number from twice the old prime up to the new one is then shown not to be
        // prime.
        Table table(previous + 1);
        int next = table.t.size;
        EXPECT_TRUE(isPrime(next)) << next;
        EXPECT_GT(next, 2 * previous);
        for (long n = 2L * previous + 1; n < next; ++n) EXPECT_FALSE(isPrime(n)) << n << " lies between";
        previous = next;
    }
}

TEST(HashTab, GrowsBeforeTheInsertionThatWouldPassOneAndAHalfPerBucket) {
    Table table(0);
    // The limit for 17 buckets is 25.5. The 26th key finds 25 entries and goes in without growth;
    // the 27th finds 26, so the table grows to 37 first.
    for (int i = 0; i < 26; ++i) {
        int isNew = 0;
        ASSERT_NE(h_addEnt_(&table.t, ("key" + std::to_string(i)).c_str(), &isNew), nullptr);
        EXPECT_EQ(isNew, 1);
    }
    EXPECT_EQ(table.t.size, 17);
    ASSERT_NE(h_addEnt_(&table.t, "key26", nullptr), nullptr);
    EXPECT_EQ(table.t.size, 37);
    EXPECT_EQ(table.t.numEnts, 27);
    for (int i = 0; i < 27; ++i) {
        hEnt* e = h_findEnt_(&table.t, ("key" + std::to_string(i)).c_str());
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(std::string(e->keyname), "key" + std::to_string(i));
    }
}

TEST(HashTab, BytesAboveSevenBitsCountAsNegative) {
    Table table(0);
    const char key[] = "h\xE9x";
    uint32_t h = 0;
    // Repeats the table's hash by hand: 104 % 17 = 2, then (256 - 23) % 17 = 12, then (1536 + 120)
    // % 17 = 7. Read as unsigned, the middle byte would lead to bucket 16.
    for (int c : {static_cast<int>('h'), -23, static_cast<int>('x')}) h = (h * 128u + static_cast<uint32_t>(c)) % 17u;
    hEnt* entry = h_addEnt_(&table.t, key, nullptr);
    ASSERT_NE(entry, nullptr);
    hLinks* head = &table.t.slotPtr[h];
    bool found = false;
    // Each bucket is a circular list with its head in slotPtr, so the walk stops on coming back to
    // the head.
    for (hLinks* p = head->forw; p != head; p = p->forw) found = found || p == &entry->links;
    EXPECT_TRUE(found) << "the key is not in bucket " << h;
}

TEST(HashTab, KeysCompareExactlyAndAnAddedKeyIsFoundAgain) {
    Table table(0);
    EXPECT_EQ(h_findEnt_(&table.t, "Host"), nullptr);
    int isNew = 0;
    hEnt* upper = h_addEnt_(&table.t, "Host", &isNew);
    EXPECT_EQ(isNew, 1);
    hEnt* lower = h_addEnt_(&table.t, "host", &isNew);
    EXPECT_EQ(isNew, 1);
    EXPECT_NE(upper, lower);
    // Adding a key that is present returns the existing entry and sets isNew to 0, which leaves
    // the count at 2.
    EXPECT_EQ(h_addEnt_(&table.t, "Host", &isNew), upper);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(table.t.numEnts, 2);
    h_removeEnt_(&table.t, upper);
    EXPECT_EQ(h_findEnt_(&table.t, "Host"), nullptr);
    EXPECT_EQ(h_findEnt_(&table.t, "host"), lower);
    EXPECT_EQ(h_isEmpty_(&table.t), 0);
}

TEST(HashTab, DeletingTheReturnedEntryKeepsTheIterationWhole) {
    Table table(0);
    std::set<std::string> added;
    // The second growth comes at the 57th key, which finds 56 entries against a limit of 1.5 * 37
    // = 55.5.
    for (int i = 0; i < 60; ++i) {  // grows twice, several entries per bucket
        std::string key = "n" + std::to_string(i);
        hEnt* e = h_addEnt_(&table.t, key.c_str(), nullptr);
        e->hData = std::malloc(8);
        added.insert(key);
    }
    // A multiset keeps repeats, so an entry visited twice would show in the size although the set
    // of names still matched.
    std::multiset<std::string> visited;
    sTab cursor;
    for (hEnt* e = h_iterFirst_(&table.t, &cursor); e; e = h_iterNext_(&cursor)) {
        // The name is copied into a string before the entry is deleted, because keyname is not to
        // be read after that. The cursor must already be able to go on without the entry.
        visited.insert(e->keyname);
        h_deleteEnt_(&table.t, e);
    }
    EXPECT_EQ(std::set<std::string>(visited.begin(), visited.end()), added);
    EXPECT_EQ(visited.size(), added.size());
    EXPECT_EQ(h_isEmpty_(&table.t), 1);
    EXPECT_EQ(h_iterFirst_(&table.t, &cursor), nullptr);
}

int g_released = 0;
void release(void* data) {
    ++g_released;
    std::free(data);
}

TEST(HashTab, DestroyReleasesEveryDataPointerOnceClearNone) {
    hTab table{};
    h_createTab_(&table, 0);
    for (int i = 0; i < 30; ++i) {
        hEnt* e = h_addEnt_(&table, std::to_string(i).c_str(), nullptr);
        // Of the 30 entries, those with i divisible by 3 keep a null, which makes 10. Destruction
        // must skip them, since release counts every call, so 20 is expected.
        if (i % 3) e->hData = std::malloc(4);  // every third stays null
    }
    g_released = 0;
    h_destroyTab_(&table, release);
    EXPECT_EQ(g_released, 20);
    EXPECT_EQ(table.numEnts, 0);
    EXPECT_EQ(table.slotPtr, nullptr);

    // Destruction left slotPtr null and the count 0, and the same object can be created anew.
    h_createTab_(&table, 0);
    int kept[5];
    for (int i = 0; i < 5; ++i) h_addEnt_(&table, std::to_string(i).c_str(), nullptr)->hData = &kept[i];
    h_clearTab_(&table);  // data on the stack: freeing it would crash
    EXPECT_EQ(table.numEnts, 0);
    EXPECT_EQ(table.size, 0);
}

TEST(HashTab, OneChainPutsEveryKeyInOneBucketAndKeepsThemFindable) {
    Table table(0);
    for (int i = 0; i < 10; ++i) h_addEnt_(&table.t, ("a" + std::to_string(i)).c_str(), nullptr);
    // This way of adding leaves the table with a single bucket and lets 50 entries stand in it,
    // far above the usual 1.5. The ten keys first spread over 17 buckets must move into that chain
    // too, or the lookups below would miss them.
    for (int i = 0; i < 40; ++i) ASSERT_NE(h_addEntOneChain_(&table.t, ("b" + std::to_string(i)).c_str(), nullptr), nullptr);
    EXPECT_EQ(table.t.size, 1);
    EXPECT_EQ(table.t.numEnts, 50);
    for (int i = 0; i < 10; ++i) EXPECT_NE(h_findEnt_(&table.t, ("a" + std::to_string(i)).c_str()), nullptr);
    for (int i = 0; i < 40; ++i) EXPECT_NE(h_findEnt_(&table.t, ("b" + std::to_string(i)).c_str()), nullptr);
}

}  // namespace
