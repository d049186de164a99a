// The session's task queue: its two ends, lookups by id, and the references
// it holds.
#include "servers/ork/sessions/Queue.h"

#include "testing/ProcessMemory.h"
#include "servers/ork/tests/TaskDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace tasktest;

// The references held on the object besides the caller's own.
int32_t referencesOf(Referable* object) {
    const int32_t count = object->incRef();
    object->decRef();
    return count - 1;
}

class QueueTest : public ::testing::Test {
protected:
    Ref<ITask> task(VorTaskId id) { return Ref<ITask>(submitTask(session.get(), id, "in").get()); }

    // The ids, front first, and the count the queue keeps beside its list.
    std::string contents() {
        std::vector<Ref<ITask>> tasks;
        queue->copyAll(tasks);
        std::string ids;
        for (const Ref<ITask>& queued : tasks) ids += (ids.empty() ? "" : " ") + std::to_string(queued->getId());
        EXPECT_EQ(static_cast<int32_t>(tasks.size()), queue->size());
        EXPECT_EQ(tasks.empty(), queue->isEmpty());
        return ids;
    }

    Ref<FakeSession> session{new FakeSession(5, false)};
    Ref<IQueue> queue{new Queue()};
};

TEST_F(QueueTest, TheCallerChoosesTheEnd) {
    queue->pushFront(task(1));
    queue->pushBack(task(2));
    queue->pushFront(task(3));
    EXPECT_EQ("3 1 2", contents());

    Ref<ITask> last;
    ASSERT_TRUE(queue->peekBack(last));
    EXPECT_EQ(2u, last->getId());
    EXPECT_EQ("3 1 2", contents()) << "peeking takes nothing";

    Ref<ITask> taken;
    ASSERT_TRUE(queue->takeFront(taken));
    EXPECT_EQ(3u, taken->getId());
    queue->dropFront();
    EXPECT_EQ("2", contents());
    queue->dropFront();
    queue->dropFront();
    EXPECT_EQ("", contents());
}

TEST_F(QueueTest, AnEmptyQueueLeavesTheOutValueAlone) {
    const Ref<ITask> kept = task(9);
    Ref<ITask> out = kept;
    EXPECT_FALSE(queue->takeFront(out));
    EXPECT_EQ(kept, out);
    EXPECT_FALSE(queue->peekBack(out));
    EXPECT_EQ(kept, out);
    EXPECT_FALSE(queue->findById(9, out));
    EXPECT_EQ(kept, out);
    EXPECT_TRUE(queue->isEmpty());
    EXPECT_EQ(0, queue->size());
}

// Of two tasks with one id, the one nearer the front is found and removed.
TEST_F(QueueTest, LookupsByIdActOnTheFirstFromTheFront) {
    const Ref<ITask> first = task(7);
    const Ref<ITask> second = task(7);
    queue->pushBack(task(1));
    queue->pushBack(first);
    queue->pushBack(second);

    Ref<ITask> found;
    ASSERT_TRUE(queue->findById(7, found));
    EXPECT_EQ(first, found);

    queue->removeById(8);
    EXPECT_EQ("1 7 7", contents()) << "an id not queued changes nothing";
    queue->removeById(7);
    EXPECT_EQ("1 7", contents());
    ASSERT_TRUE(queue->findById(7, found));
    EXPECT_EQ(second, found);
}

TEST_F(QueueTest, TheQueueHoldsOneReferencePerEntry) {
    const Ref<ITask> a = task(1);
    const Ref<ITask> b = task(2);
    queue->pushBack(a);
    queue->pushBack(b);
    queue->pushFront(a);
    EXPECT_EQ(3, referencesOf(a.get()));
    EXPECT_EQ(2, referencesOf(b.get()));

    queue->removeById(2);
    EXPECT_EQ(1, referencesOf(b.get()));
    queue->dropFront();
    EXPECT_EQ(2, referencesOf(a.get()));

    Ref<ITask> taken;
    ASSERT_TRUE(queue->takeFront(taken));
    EXPECT_EQ(2, referencesOf(a.get())) << "the out value holds the one the queue gave up";
    taken = Ref<ITask>();

    for (int i = 0; i < 4; ++i) queue->pushBack(i % 2 ? a : b);
    queue->clear();
    EXPECT_EQ("", contents());
    EXPECT_EQ(1, referencesOf(a.get()));
    EXPECT_EQ(1, referencesOf(b.get()));
}

// Writers at both ends and readers at once: the count stays the list's length.
TEST_F(QueueTest, ConcurrentUseKeepsTheCount) {
    const Ref<ITask> a = task(1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (t % 2)
                    queue->pushBack(a);
                else
                    queue->pushFront(a);
                Ref<ITask> found;
                queue->findById(1, found);
                if (i % 2) queue->dropFront();
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(4000, queue->size());
    EXPECT_EQ(4001, referencesOf(a.get()));
    contents();  // the list agrees with the count
}

// A long queue keeps its entries outside the heap (only the index of their
// blocks is on it), and gives the blocks back once it is empty again, from
// either end.
TEST_F(QueueTest, EntriesLiveOutsideTheHeap) {
    const Ref<ITask> a = task(1);
    const size_t blocksBefore = queue_entries::blocksHeld();
    constexpr int ENTRIES = 100000;
    const size_t heapBefore = testing_util::heapBytesInUse();
    for (int i = 0; i < ENTRIES; ++i) queue->pushBack(a);
    EXPECT_GT(queue_entries::blocksHeld(), blocksBefore);
    // 800 kB of entries; their index is 25 kB.
    EXPECT_LT(testing_util::heapBytesInUse(), heapBefore + 128 * 1024);
    for (int i = 0; i < ENTRIES / 2; ++i) queue->dropFront();
    for (int i = 0; i < ENTRIES / 2; ++i) queue->removeById(1);
    EXPECT_TRUE(queue->isEmpty());
    EXPECT_LE(queue_entries::blocksHeld(), blocksBefore + 1);
    for (int i = 0; i < ENTRIES; ++i) queue->pushFront(a);
    queue->clear();
    EXPECT_LE(queue_entries::blocksHeld(), blocksBefore + 1);
    EXPECT_EQ(1, referencesOf(a.get()));
}

}  // namespace
