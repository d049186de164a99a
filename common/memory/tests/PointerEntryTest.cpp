#include "common/memory/PointerEntry.h"

#include <ace/Condition_Thread_Mutex.h>  // ACE_MT_SYNCH's condition, which the queue holds
#include <ace/Message_Block.h>
#include <ace/Message_Queue.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Entries made on one thread and taken from a priority queue on another:
// each comes out by its priority (equal ones in arrival order) pointing at
// its own object, and is released there while the object stays untouched.
// Rounds reuse the entries' recycled memory, so an entry whose memory went
// back wrongly would show another entry's pointer or priority.
TEST(PointerEntryTest, EntriesCarryTheirObjectAndPriorityAcrossThreads) {
    const int count = 600;
    std::vector<int> objects(count);
    for (int i = 0; i < count; ++i) objects[i] = i;
    for (int round = 0; round < 3; ++round) {
        ACE_Message_Queue<ACE_MT_SYNCH> queue;
        std::thread maker([&] {
            for (int i = 0; i < count; ++i) {
                ACE_Message_Block* entry = newPointerEntry(&objects[i], static_cast<unsigned long>(i % 3));
                ASSERT_NE(nullptr, entry);
                ASSERT_NE(-1, queue.enqueue_prio(entry));
            }
        });
        maker.join();
        std::vector<int> order;
        std::thread taker([&] {
            for (int i = 0; i < count; ++i) {
                ACE_Message_Block* entry = nullptr;
                ASSERT_NE(-1, queue.dequeue_head(entry));
                const int* object = static_cast<const int*>(pointerOfEntry(entry));
                EXPECT_EQ(static_cast<unsigned long>(*object % 3), entry->msg_priority());
                order.push_back(*object);
                entry->release();
            }
        });
        taker.join();
        std::vector<int> expected;
        for (int priority = 2; priority >= 0; --priority)
            for (int i = priority; i < count; i += 3) expected.push_back(i);
        EXPECT_EQ(expected, order) << "round " << round;
        for (int i = 0; i < count; ++i) ASSERT_EQ(i, objects[i]);
    }
}
