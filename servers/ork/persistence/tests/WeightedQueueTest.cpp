/*
 * Checks the weighted queue and the pass that serves several queues by priority and weight. Owner
 * fills its queues from a table, sorts them once and runs passes; each pass calls back into
 * process, which takes one item and notes its name, so the order served can be compared as text.
 * Two further tests use a queue alone, for its behaviour when empty and when full.
 */
#include "servers/ork/persistence/VorWeightedQueue.h"
#include "servers/ork/persistence/WeightedPass.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Item : public Referable {
    explicit Item(const std::string& itemName) : name(itemName) {}
    std::string name;
};

// The queue holds counted references, so an item lives until the last reference to it is dropped.
typedef VorWeightedQueue<Ref<Item>> Queue;

struct Queued {
    std::string name;
    bool atTail;
};

struct QueueSetup {
    int32_t priority;
    int32_t weight;
    std::vector<Queued> items;
};

// An owner of several queues that serves them in weighted passes, as the
// persistence workers do; its processor takes one item and notes its name.
// An item named "throw..." makes the processor throw after taking it.
class Owner {
public:
    explicit Owner(const std::vector<QueueSetup>& setups) {
        for (size_t k = 0; k < setups.size(); ++k) {
            queues_.push_back(std::make_unique<Queue>());
            Queue& queue = *queues_.back();
            queue.setPriority(setups[k].priority);
            queue.setWeight(setups[k].weight);
            // The callback keeps this owner's address and the queue's index, so an Owner must not
            // be copied or moved once it is built.
            queue.setProcessor(makeThreadInfo(this, &Owner::process, k));
            for (const Queued& item : setups[k].items) EXPECT_TRUE(queue.enqueue(new Item(item.name), item.atTail));
            list_.push_back(&queue);
        }
        // Only the list of pointers is sorted. queues_ keeps the order of the table, so the index
        // given to each processor stays right.
        weighted_pass::sortByPriority(list_);
    }

    // The names served by one pass, separated by blanks.
    std::string pass() {
        // Drops the names of the pass before, so that each result stands for one pass.
        served_.str("");
        weighted_pass::run(list_, [] {});
        std::string text = served_.str();
        // Each name is written with a blank before it, and the first blank is cut off. An empty
        // text is returned as it is, since substr(1) would throw on it.
        return text.empty() ? text : text.substr(1);
    }

private:
    void process(size_t index) {
        Queue& queue = *queues_[index];
        Ref<Item> item;
        if (!queue.dequeue(item)) return;
        // Counted and noted before the throw below, so a failing item still counts as served.
        queue.countServed();
        served_ << ' ' << item->name;
        if (item->name.rfind("throw", 0) == 0) throw std::runtime_error("processor failed");
    }

    std::vector<std::unique_ptr<Queue>> queues_;
    std::vector<Queue*> list_;
    std::ostringstream served_;
};

TEST(WeightedPassTest, QueuedItemsAndWeightsGiveTheOrderServed) {
    struct Case {
        const char* what;
        // Each queue is given as priority, weight and items. The weight limits how many items one
        // pass takes from it: with weight 3, five items go out as three and then two.
        std::vector<QueueSetup> queues;
        std::vector<std::string> passes;  // what each pass serves
    };
    const Case cases[] = {
        {"a queue of weight 0 is never served",
         {{1, 0, {{"a", true}, {"b", true}}}, {2, 1, {{"c", true}}}},
         {"c", ""}},
        {"weight 3 with five items serves three, then two", {{1, 3, {{"a", true}, {"b", true}, {"c", true}, {"d", true}, {"e", true}}}},
         {"a b c", "d e", ""}},
        {"lower priority first; equal priorities in the order they were added",
         {{5, 1, {{"x1", true}, {"x2", true}}}, {5, 1, {{"y1", true}, {"y2", true}}}, {1, 1, {{"z1", true}}}},
         {"z1 x1 y1", "x2 y2"}},
        {"an item put at the head comes before those already queued",
         {{1, 3, {{"a", true}, {"b", true}, {"c", false}}}},
         {"c a b"}},
        {"a processor that throws does not stop the pass",
         {{1, 3, {{"a", true}, {"throw", true}, {"b", true}}}, {2, 1, {{"c", true}}}},
         {"a throw b c"}},
        {"the journaling manager's queues alternate writes and removals",
         {{50, 1, {{"w1", true}, {"w2", true}, {"w3", true}}}, {100, 1, {{"r1", true}}}},
         {"w1 r1", "w2", "w3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner(c.queues);
        std::vector<std::string> served;
        // Runs as many passes as the case expects; an expected empty text stands for a pass that
        // serves nothing.
        for (size_t k = 0; k < c.passes.size(); ++k) served.push_back(owner.pass());
        EXPECT_EQ(c.passes, served);
    }
}

TEST(WeightedQueueTest, DequeueOnAnEmptyQueueLeavesItsOutArgument) {
    Queue queue;
    Ref<Item> kept(new Item("kept"));
    // Filled beforehand, so a dequeue that cleared its argument on failure would be noticed.
    Ref<Item> out = kept;
    EXPECT_FALSE(queue.dequeue(out));
    EXPECT_EQ(kept.get(), out.get());
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(0, queue.size());
}

TEST(WeightedQueueTest, AFullQueueRefusesTheNextItemAndKeepsItsOrder) {
    EXPECT_EQ(536870911, Queue::MAX_ITEMS);
    Queue queue(2);
    EXPECT_TRUE(queue.enqueue(new Item("a"), true));
    EXPECT_TRUE(queue.enqueue(new Item("b"), true));
    EXPECT_FALSE(queue.enqueue(new Item("c"), true));
    // The limit holds at the head as well; a refused item must not push out one already queued.
    EXPECT_FALSE(queue.enqueue(new Item("d"), false));
    EXPECT_EQ(2, queue.size());
    Ref<Item> item;
    ASSERT_TRUE(queue.dequeue(item));
    EXPECT_EQ("a", item->name);
    EXPECT_TRUE(queue.enqueue(new Item("e"), true)) << "room again once an item left";
}

}  // namespace
