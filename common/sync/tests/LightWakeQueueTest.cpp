/*
 * Checks that a consumer asleep in a LightWakeQueue is woken by a new entry, by its time limit and
 * by deactivation. A producer thread puts in message blocks that carry a number in place of a data
 * pointer, and the test's thread takes them out and ticks the numbers off. Limits are absolute
 * times of day, so they are made just before the wait they bound.
 */
#include "common/sync/LightWakeQueue.h"

#include <ace/Message_Block.h>
#include <ace/OS_NS_sys_time.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

ACE_Time_Value secondsFromNow(int seconds) {
    return ACE_OS::gettimeofday() + ACE_Time_Value(seconds);
}

}  // namespace

// Each way in must wake a sleeping consumer: one that left its wake due and
// never made it would leave the consumer asleep until its time-out.
TEST(LightWakeQueueTest, ASleepingConsumerGetsEveryEntryInTurn) {
    typedef int (LightWakeQueue::*Enqueue)(ACE_Message_Block*, ACE_Time_Value*);
    const struct {
        const char* name;
        Enqueue enqueue;
    } ways[] = {
        {"enqueue_tail", &LightWakeQueue::enqueue_tail},
        {"enqueue_head", &LightWakeQueue::enqueue_head},
        {"enqueue_prio", &LightWakeQueue::enqueue_prio},
        {"enqueue_deadline", &LightWakeQueue::enqueue_deadline},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        LightWakeQueue queue;
        const int count = 1000;
        // Tells the producer how far the consumer has got. Entry 4 is held back until 4 entries
        // are taken, so it meets an empty queue; entry 3 follows entry 2 at once and may find it
        // still queued.
        std::atomic<int> taken{0};
        std::thread producer([&] {
            for (int i = 0; i < count; ++i) {
                // Most entries find the consumer asleep, some find it awake.
                if (i % 3 != 0)
                    while (taken.load() < i) std::this_thread::yield();
                // The number itself is the block's base pointer, so it must not be dereferenced;
                // release() does not free data that the caller supplied.
                ACE_Message_Block* entry =
                    new ACE_Message_Block(reinterpret_cast<const char*>(static_cast<intptr_t>(i + 1)), 0);
                (queue.*way.enqueue)(entry, nullptr);
            }
        });
        // Ticks values off rather than comparing their order, since enqueue_head may put entry 3
        // before a waiting entry 2. Values start at 1, so slot 0 stays unused.
        std::vector<bool> seen(count + 1, false);
        for (int i = 0; i < count; ++i) {
            ACE_Message_Block* entry = nullptr;
            ACE_Time_Value until = secondsFromNow(30);
            ASSERT_NE(-1, queue.dequeue_head(entry, &until)) << "entry " << i << " never woke the consumer";
            const int value = static_cast<int>(reinterpret_cast<intptr_t>(entry->base()));
            entry->release();
            ASSERT_TRUE(value >= 1 && value <= count && !seen[value]) << value;
            seen[value] = true;
            taken.store(i + 1);
        }
        producer.join();
    }
}

TEST(LightWakeQueueTest, AWaitEndsAtItsTimeOrWhenTheQueueIsDeactivated) {
    LightWakeQueue queue;
    ACE_Message_Block* entry = nullptr;
    ACE_Time_Value soon = ACE_OS::gettimeofday() + ACE_Time_Value(0, 50000);
    EXPECT_EQ(-1, queue.dequeue_head(entry, &soon));
    EXPECT_EQ(EWOULDBLOCK, errno);
    EXPECT_GE(ACE_OS::gettimeofday(), soon);

    std::thread consumer([&] {
        ACE_Message_Block* none = nullptr;
        ACE_Time_Value until = secondsFromNow(30);
        EXPECT_EQ(-1, queue.dequeue_head(none, &until));
        EXPECT_EQ(ESHUTDOWN, errno);
    });
    // Whether it is asleep yet or not, it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.deactivate();
    consumer.join();
}
