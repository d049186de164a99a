// The string-keyed hash table, the pooled value lists and growable arrays.
#include "ank/base/containers/array.h"
#include "ank/base/containers/hash.h"
#include "ank/base/containers/ulist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Makes an opaque pointer out of an integer; no case here dereferences it. V(0) would be a null
// pointer, which a lookup could not tell from "not found", so the stored values start at 1.
void* V(intptr_t n) { return reinterpret_cast<void*>(n); }

TEST(EnvHashTab, GrowsAtNinetyPercentToThePrimeForThreeTimesTheBuckets) {
    HashTab* table = hashTabCreate_(100);
    EXPECT_EQ(table->buckets, 101);
    // The load is judged before each insertion, on the entries already present. The 91st key finds
    // 90 entries, below 0.9 * 101 = 90.9, and goes in without growth. The next size is then the
    // prime for 3 * 101 = 303, which is 691.
    for (intptr_t i = 1; i <= 91; ++i) hashTabInsert_(table, ("key" + std::to_string(i)).c_str(), V(i));
    EXPECT_EQ(table->buckets, 101);
    EXPECT_EQ(table->resizes, 0);
    hashTabInsert_(table, "key92", V(92));  // 91 >= 90.9: grows first
    EXPECT_EQ(table->buckets, 691);
    EXPECT_EQ(table->resizes, 1);
    EXPECT_EQ(table->entries, 92);
    // Growth spreads the entries over 691 buckets, so every key must be found again; an entry left
    // in its old bucket would be missed here.
    for (intptr_t i = 1; i <= 92; ++i) EXPECT_EQ(hashTabLookup_(table, ("key" + std::to_string(i)).c_str()), V(i));
    HashStats* stats = hashTabStats_(table);
    EXPECT_EQ(stats->buckets, 691);
    EXPECT_EQ(stats->entries, 92);
    EXPECT_EQ(stats->resizes, 1);
    // An entry is either the first in its bucket or a collision, so the two figures add up to 92
    // however the hash spreads the keys.
    EXPECT_EQ(stats->usedBuckets + stats->collisions, 92);
    hashTabFreeKeys_(table);
}

TEST(EnvHashTab, PrimeTableBounds) {
    // Each request gets the smallest prime of the table that is not below it: 13 stays 13, 14 goes
    // on to 31, and 0 gets the first prime. The last row is the largest int32_t, so no request
    // lies beyond the table.
    const struct {
        int32_t requested;
        int32_t buckets;
    } cases[] = {{0, 13}, {13, 13}, {14, 31}, {303, 691}, {8168, 9049}, {99223, 99223}, {99224, 111697},
                 {16000098, 1437356741}, {2147483647, 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(hashPrimeFor_(c.requested), c.buckets) << c.requested;
}

TEST(EnvHashTab, DuplicateKeysLookupFindsTheFirstRemoveTakesTheLatest) {
    HashTab* table = hashTabCreate_(13);
    hashTabInsert_(table, "same", V(1));
    hashTabInsert_(table, "other", V(3));
    // An insertion does not replace an equal key. It adds a second entry, which is why the count
    // is 3 and two removals are needed before "same" is gone.
    hashTabInsert_(table, "same", V(2));
    EXPECT_EQ(table->entries, 3);
    EXPECT_EQ(hashTabLookup_(table, "same"), V(1));
    EXPECT_EQ(hashTabRemove_(table, "same"), V(2));
    EXPECT_EQ(hashTabLookup_(table, "same"), V(1));
    EXPECT_EQ(hashTabRemove_(table, "same"), V(1));
    EXPECT_EQ(hashTabRemove_(table, "same"), nullptr);
    EXPECT_EQ(hashTabLookup_(table, "Other"), nullptr) << "case counts";
    EXPECT_EQ(table->entries, 1);
    // Clearing drops the entries but leaves a table that still answers lookups, so it must still
    // be freed afterwards.
    hashTabClear_(table);
    EXPECT_EQ(table->entries, 0);
    EXPECT_EQ(hashTabLookup_(table, "other"), nullptr);
    hashTabFreeKeys_(table);
    hashTabFree_(nullptr, nullptr);
}

TEST(EnvHashTab, PopCopiesAtMostSizeMinusOneCharacters) {
    HashTab* table = hashTabCreate_(13);
    hashTabInsert_(table, "longkey", V(7));
    // The buffer starts without a terminator, so a missing one would show. Three characters of
    // "longkey" and the null byte fill the 4 bytes; the entry is taken out although its key did
    // not fit.
    char key[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(hashTabPopKey_(table, key, sizeof(key)), V(7));
    EXPECT_STREQ(key, "lon");
    EXPECT_EQ(table->entries, 0);
    EXPECT_EQ(hashTabPop_(table), nullptr);
    EXPECT_EQ(hashTabPop_(nullptr), nullptr);
    hashTabFreeKeys_(table);
}

TEST(EnvHashTab, WalkVisitsEveryEntryOnceAndAVerifiedWalkEndsWhenItsEntryWasRemoved) {
    HashTab* table = hashTabCreate_(13);
    std::set<std::string> keys;
    for (int i = 0; i < 30; ++i) {  // grows twice on the way
        keys.insert("k" + std::to_string(i));
        hashTabInsert_(table, ("k" + std::to_string(i)).c_str(), V(i + 1));
    }
    HashWalk walk;
    hashWalkInit_(table, &walk);
    std::set<std::string> seen;
    // Sixteen bytes hold the longest key, "k29", whole. Keys cut short could look alike and be
    // reported as visited twice.
    char key[16];
    while (hashWalkNextKey_(&walk, key, sizeof(key))) EXPECT_TRUE(seen.insert(key).second) << key;
    EXPECT_EQ(seen, keys);

    hashWalkInit_(table, &walk);
    ASSERT_NE(hashWalkStep_(&walk, key, sizeof(key), 1), nullptr);
    hashTabRemove_(table, key);  // the walk's current entry is freed
    // With 1 as the last argument, the step returns null when its current entry is gone, instead
    // of going on from freed memory. A null buffer with size 0 means that no key is wanted.
    EXPECT_EQ(hashWalkStep_(&walk, nullptr, 0, 1), nullptr);
    hashWalkClear_(&walk);
    EXPECT_EQ(hashWalkNext_(&walk), nullptr);
    hashTabFreeKeys_(table);
}

std::vector<intptr_t> g_freed;
void recordFree(void* value) { g_freed.push_back(reinterpret_cast<intptr_t>(value)); }

TEST(EnvHashTab, FreeHandsEachValueToTheReleaseFunction) {
    HashTab* table = hashTabCreate_(13);
    for (intptr_t i = 1; i <= 5; ++i) hashTabInsert_(table, std::to_string(i).c_str(), V(i));
    g_freed.clear();
    hashTabFree_(table, recordFree);
    // Compared as sets, because the order in which the values are released is not part of the
    // check.
    EXPECT_EQ(std::set<intptr_t>(g_freed.begin(), g_freed.end()), (std::set<intptr_t>{1, 2, 3, 4, 5}));
}

// The hash as every host computes it: each character a signed byte.
uint32_t signedHash(const char* key) {
    uint32_t h = 0;
    for (const signed char* p = reinterpret_cast<const signed char*>(key); *p; ++p) {
        // The cast through int extends the sign: byte 0xff adds 0xFFFFFFFF, that is, subtracts 1,
        // where an unsigned reading would add 255.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int>(*p));
        // The top four bits are folded into bits 4 to 7 and then cleared. This keeps h below 2^28,
        // so the next shift by 4 loses nothing.
        uint32_t g = h & 0xF0000000u;
        if (g) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

TEST(EnvHashTab, KeyHashTakesCharactersAsSignedBytes) {
    const char* keys[] = {"h\xe9te\xa0long-enough-to-fold", "\xff", "plain"};
    for (const char* key : keys) EXPECT_EQ(hashKey_(key), signedHash(key)) << key;
    // The sum is 0xFFFFFFFF and g is 0xF0000000; g >> 24 is 0xF0, the exclusive or gives
    // 0xFFFFFF0F, and clearing the top bits leaves 0x0FFFFF0F.
    EXPECT_EQ(hashKey_("\xff"), 0x0FFFFF0Fu) << "-1, folded";
}

TEST(ValueList, EndsSortedInsertionRemovalAndIteration) {
    ListNode* list = ulistCreate_();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(listPopFront_(list), nullptr);
    EXPECT_EQ(listPopBack_(list), nullptr);
    EXPECT_EQ(listPushBack_(list, V(2)), 0);
    EXPECT_EQ(listPushBack_(list, V(3)), 0);
    EXPECT_EQ(listPushFrontChecked_(list, V(1)), 0);
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(listFirstValue_(list), V(1));
    EXPECT_EQ(listPopFront_(list), V(1));
    EXPECT_EQ(listPopBack_(list), V(3));
    EXPECT_EQ(listPopBack_(list), V(2));
    EXPECT_EQ(listFirstValue_(list), nullptr);

    // Negative when a is the smaller, which gives ascending order. The numbers are small, so the
    // difference fits an int.
    auto byNumber = [](void* a, void* b, void*) -> int {
        return static_cast<int>(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b));
    };
    for (intptr_t n : {5, 1, 4, 9, 4}) EXPECT_EQ(listInsertSorted_(list, V(n), nullptr, byNumber), 0);
    std::vector<intptr_t> order;
    ListIter it;
    // The loop ends at the first null, so it relies on the list holding no null values.
    listIterInit_(list, &it);
    while (void* v = listIterNext_(&it)) order.push_back(reinterpret_cast<intptr_t>(v));
    EXPECT_EQ(order, (std::vector<intptr_t>{1, 4, 4, 5, 9}));
    EXPECT_EQ(listContains_(list, V(9)), V(9));
    // Only one of the two 4s goes, taking the count from 5 to 4. A match is reported by returning
    // the value itself, and its absence by null.
    EXPECT_EQ(listRemoveValue_(list, V(4)), V(4));
    EXPECT_EQ(list->count, 4);
    EXPECT_EQ(listRemoveValue_(list, V(7)), nullptr);
    EXPECT_EQ(listContains_(list, V(7)), nullptr);

    EXPECT_EQ(listPushFront_(nullptr, V(1)), -1);
    EXPECT_EQ(listPushFrontChecked_(nullptr, V(1)), -1);
    EXPECT_EQ(listPushBack_(nullptr, V(1)), -1);
    listIterInit_(nullptr, &it);
    EXPECT_EQ(listIterNext_(&it), nullptr);
    listDestroy_(list);
}

TEST(ValueList, PoolIsFilledInThousandsAndNodesComeBack) {
    // What earlier cases gave back is taken first, so that the next node needs a fill.
    std::vector<ListNode*> taken;
    // The pool's count is read once, before the loop, because each allocation lowers it.
    for (int waiting = listPoolCount_(); waiting > 0; --waiting) taken.push_back(listNodeAlloc_());
    ASSERT_EQ(listPoolCount_(), 0);
    ListNode* filled = listNodeAlloc_();
    ASSERT_NE(filled, nullptr);
    // The fill brought 1024 nodes, one of which was handed out.
    EXPECT_EQ(listPoolCount_(), 1023);
    listNodeFree_(filled);
    EXPECT_EQ(listPoolCount_(), 1024);
    for (ListNode* node : taken) listNodeFree_(node);
    EXPECT_EQ(listPoolCount_(), 1024 + static_cast<int>(taken.size()));
}

// Two threads take and return nodes at once: the pool must hand each node
// to one of them only (run under the sanitizers too).
TEST(ValueList, TwoThreadsShareThePool) {
    auto work = [](intptr_t tag) {
        ListNode* list = ulistCreate_();
        // The tags give the threads separate ranges, 10000 to 10999 and 20000 to 20999. A node
        // given to both would bring a foreign or misplaced value to the front of a list.
        for (intptr_t i = 0; i < 1000; ++i) listPushBack_(list, V(tag * 10000 + i));
        intptr_t expected = tag * 10000;
        int wrong = 0;
        while (list->count > 0)
            if (listPopFront_(list) != V(expected++)) ++wrong;
        listDestroy_(list);
        return wrong;
    };
    // Starting at -1 keeps a thread that never stored its result from passing as 0 errors. The
    // values are read only after both joins.
    int wrongA = -1, wrongB = -1;
    std::thread a([&] { wrongA = work(1); });
    std::thread b([&] { wrongB = work(2); });
    a.join();
    b.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
}

TEST(GrowableArray, InsertBoundsAndDoubling) {
    // The pointer is that of the first element, so elements are read by a plain cast. Calls that
    // may grow the array take its address so that they can replace the pointer.
    void* array = arrayNew_(sizeof(int32_t));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(arrayCapacity_(array), 10);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(arrayAppend_(&array, i), i + 1);
    EXPECT_EQ(arrayCapacity_(array), 10);
    EXPECT_EQ(arrayAppend_(&array, 10), 11);  // the 11th doubles
    EXPECT_EQ(arrayCapacity_(array), 20);
    int32_t v = 99;
    // Positions 0 to count are valid for an insertion. With 11 elements, 11 appends and makes 12;
    // then 13 is one past the end and is refused.
    EXPECT_EQ(arrayInsertAt_(&array, &v, 11), 12) << "at count: appended";
    EXPECT_EQ(arrayInsertAt_(&array, &v, 13), -1) << "at count + 1";
    EXPECT_EQ(arrayInsertAt_(&array, &v, -1), -1);
    // Everything moves up by one: the 10 goes from index 10 to 11, the 99 from 11 to 12.
    EXPECT_EQ(arrayInsertValueAt_(&array, -5, 0), 13);
    const int32_t* e = static_cast<int32_t*>(array);
    EXPECT_EQ(e[0], -5);
    EXPECT_EQ(e[1], 0);
    EXPECT_EQ(e[11], 10);
    EXPECT_EQ(e[12], 99);
    EXPECT_EQ(arrayRemoveAt_(array, 0), 12);
    EXPECT_EQ(static_cast<int32_t*>(array)[0], 0);
    // A removal needs an existing element, so with 12 left the last valid index is 11, unlike an
    // insertion, which also accepts the count.
    EXPECT_EQ(arrayRemoveAt_(array, 12), -1);
    EXPECT_EQ(arrayCount_(array), 12);
    EXPECT_EQ(arrayFree_(array), 0);
    EXPECT_EQ(arrayFree_(nullptr), 0);

    struct Wide {
        char bytes[24];
    };
    void* wide = arrayNew_(sizeof(Wide));
    Wide w{};
    std::strcpy(w.bytes, "copied");
    EXPECT_EQ(arrayAppendCopy_(&wide, &w), 1);
    EXPECT_STREQ(static_cast<Wide*>(wide)[0].bytes, "copied");
    EXPECT_EQ(arrayAppend_(&wide, 1), -1) << "a word needs 4-byte elements";
    arrayFree_(wide);
}

}  // namespace
