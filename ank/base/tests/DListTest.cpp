// The intrusive doubly linked list.
#include "ank/base/containers/dlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
    // The links must stay the first member: the list passes element pointers around, and the casts
    // between Item and DListElem rely on both having the same address.
    DListElem links;
    int key;
    char tag;
};

std::string forward(DList* list) {
    std::string tags;
    // The list is circular and its own header stands in as the last link, so the walk ends on
    // reaching the list's address, not a null.
    for (DListElem* e = list->forw; e != reinterpret_cast<DListElem*>(list); e = e->forw)
        tags += reinterpret_cast<Item*>(e)->tag;
    return tags;
}

// Follows the back links on their own, since a wrong one would not show in a forward walk.
std::string backward(DList* list) {
    std::string tags;
    for (DListElem* e = list->back; e != reinterpret_cast<DListElem*>(list); e = e->back)
        tags += reinterpret_cast<Item*>(e)->tag;
    return tags;
}

// The difference is b minus a, positive when b has the larger key. dlistInsertSorted_ turns this
// into ascending keys, so swapping the operands would change the order.
int byKey(void* a, void* b, void*) { return static_cast<Item*>(b)->key - static_cast<Item*>(a)->key; }

std::vector<char> g_released;
void release(void* item) { g_released.push_back(static_cast<Item*>(item)->tag); }

}  // namespace

TEST(DList, EmptyListLinksToItself) {
    DList* list = dlistCreate_("empty");
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->forw, reinterpret_cast<DListElem*>(list));
    EXPECT_EQ(list->back, reinterpret_cast<DListElem*>(list));
    EXPECT_STREQ(list->name, "empty");
    EXPECT_EQ(dlistPopFront_(list), nullptr);
    EXPECT_EQ(dlistPopBack_(list), nullptr);
    EXPECT_EQ(listPop_(list), nullptr);
    dlistDestroy_(list, nullptr);
}

TEST(DList, EndsOrderAndRemoval) {
    Item a{{}, 0, 'A'}, b{{}, 0, 'B'}, c{{}, 0, 'C'}, d{{}, 0, 'D'};
    DList* list = listCreate_("queue");
    listPush_(list, &b);
    listPush_(list, &c);
    // The pushes gave B, C; this one goes in front, and D then goes before C, which makes A, B, D,
    // C.
    listPutBack_(list, &a);  // taken next
    dlistInsertBefore_(list, &c, &d);
    EXPECT_EQ(forward(list), "ABDC");
    EXPECT_EQ(backward(list), "CDBA");
    EXPECT_EQ(list->count, 4);
    EXPECT_EQ(listRemove_(list, &d), &d);
    EXPECT_EQ(forward(list), "ABC");
    EXPECT_EQ(backward(list), "CBA");
    EXPECT_EQ(dlistPopBack_(list), &c);
    EXPECT_EQ(listPop_(list), &a);
    EXPECT_EQ(dlistPopFront_(list), &b);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(forward(list), "");
    dlistDestroy_(list, release);
}

TEST(DList, SortedInsertKeepsArrivalOrderOfEqualKeys) {
    // By key the order is e0, b1, d3, a5, c5, f9; a precedes c because it was inserted first.
    Item items[] = {{{}, 5, 'a'}, {{}, 1, 'b'}, {{}, 5, 'c'}, {{}, 3, 'd'}, {{}, 0, 'e'}, {{}, 9, 'f'}};
    DList* list = dlistCreate_("sorted");
    for (Item& item : items) EXPECT_EQ(dlistInsertSorted_(list, &item, nullptr, byKey), 0);
    EXPECT_EQ(forward(list), "ebdacf");
    EXPECT_EQ(dlistInsertSorted_(nullptr, &items[0], nullptr, byKey), -1);
    // The record is shared by the whole file, so it is emptied before the destruction that is to
    // be checked.
    g_released.clear();
    dlistDestroy_(list, release);
    EXPECT_EQ(std::string(g_released.begin(), g_released.end()), "fcadbe");  // last first
    dlistDestroy_(nullptr, release);
}

TEST(DListDeathTest, MissingArgumentsStopTheProcess) {
    DList* list = dlistCreate_("checked");
    // The statement runs in a child process, so the list here stays whole and is destroyed below.
    // The text is matched against the child's error output.
    EXPECT_DEATH(dlistAppend_(list, nullptr), "h && e");
    EXPECT_DEATH(dlistInsertBefore_(list, nullptr, nullptr), "h && e && e2");
    dlistDestroy_(list, nullptr);
}
