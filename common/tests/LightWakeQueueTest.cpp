/*
 * Runs a queue between a producer and a consumer thread to check that no wake-up is lost, that
 * order is kept, and that a wait ends by timeout or deactivation. Failed waits return -1 and tell
 * the two causes apart through errno.
 */
#include "LightWakeQueue.h"

#include <ace/Message_Block.h>
#include <ace/OS_NS_sys_time.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// dequeue_head takes an absolute time of day, not a duration.
ACE_Time_Value secondsFromNow(int seconds) {
    return ACE_OS::gettimeofday() + ACE_Time_Value(seconds);
}

}  // namespace

TEST(LightWakeQueueTest, ASleepingConsumerGetsEveryEntryInTurn) {
    LightWakeQueue queue;
    const int count = 2000;
    std::atomic<int> taken{0};
    std::thread producer([&] {
        for (int i = 0; i < count; ++i) {
            // Most entries find the consumer asleep, some find it awake.
            if (i % 3 != 0)
                while (taken.load() < i) std::this_thread::yield();
            // The number travels as the block's base address with size 0, so it must never be
            // dereferenced. Adding 1 keeps the first one from being null.
            queue.enqueue_tail(new ACE_Message_Block(reinterpret_cast<const char*>(static_cast<intptr_t>(i + 1)), 0));
        }
    });
    for (int i = 0; i < count; ++i) {
        ACE_Message_Block* entry = nullptr;
        ACE_Time_Value until = secondsFromNow(30);
        ASSERT_NE(-1, queue.dequeue_head(entry, &until)) << "entry " << i << " never woke the consumer";
        EXPECT_EQ(i + 1, static_cast<int>(reinterpret_cast<intptr_t>(entry->base())));
        entry->release();
        // Lets the producer go on: after entry 0 this stores 1, which releases its wait for i = 1.
        taken.store(i + 1);
    }
    producer.join();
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
        // The far deadline is only a backstop; ending by it would give EWOULDBLOCK instead of
        // ESHUTDOWN.
        ACE_Time_Value until = secondsFromNow(30);
        EXPECT_EQ(-1, queue.dequeue_head(none, &until));
        EXPECT_EQ(ESHUTDOWN, errno);
    });
    // Whether it is asleep yet or not, it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.deactivate();
    consumer.join();
}
