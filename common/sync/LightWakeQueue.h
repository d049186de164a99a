#ifndef COMMON_LIGHTWAKEQUEUE_H
#define COMMON_LIGHTWAKEQUEUE_H

#include <ace/Condition_Thread_Mutex.h>
#include <ace/Message_Queue.h>
#include <ace/Synch_Traits.h>

#include <atomic>
#include <cstdint>

// A message queue for one consumer thread that sleeps on it: the consumer
// sleeps on a futex word rather than on the queue's condition, and a producer
// wakes it only while it sleeps. Before it sleeps, the consumer spins a
// moment on the word (common/sync/BriefSpinWait.h); a producer then only changes
// the word. After a condition wait the C library leaves
// the queue's lock marked contended, so every wake-up of the consumer would
// cost it one more system call when it lets go of the lock; this queue's lock
// is taken afresh instead. The producer wakes the sleeper only once it has
// let go of the lock itself: woken under it, the consumer would find the
// lock held, sleep on it and be woken once more. Otherwise it is the ACE
// queue it derives from.
class LightWakeQueue : public ACE_Message_Queue<ACE_MT_SYNCH> {
public:
    LightWakeQueue() = default;
    LightWakeQueue(size_t highWaterMark, size_t lowWaterMark)
        : ACE_Message_Queue<ACE_MT_SYNCH>(highWaterMark, lowWaterMark, nullptr) {}

    // Every way in that can wake the consumer (enqueue goes through enqueue_prio).
    int enqueue_prio(ACE_Message_Block* item, ACE_Time_Value* timeout = nullptr) override;
    int enqueue_deadline(ACE_Message_Block* item, ACE_Time_Value* timeout = nullptr) override;
    int enqueue_tail(ACE_Message_Block* item, ACE_Time_Value* timeout = nullptr) override;
    int enqueue_head(ACE_Message_Block* item, ACE_Time_Value* timeout = nullptr) override;

protected:
    // Called with the queue's lock held; waits until an entry is there, the
    // absolute time (the system clock) has passed, or the queue is deactivated.
    int wait_not_empty_cond(ACE_Time_Value* timeout) override;
    int signal_dequeue_waiters() override;
    int deactivate_i(int pulse = 0) override;

private:
    void wakeSleepers(int count);
    // After the lock is let go: the wake an enqueue left due, if any.
    int wakeDue(int result);

    // Changed on every wake; what the consumer sleeps on.
    std::atomic<uint32_t> wakes_{0};
    // Under the queue's lock: threads asleep on wakes_, and spinning on it.
    int sleepers_ = 0;
    int spinners_ = 0;
    // Set under the queue's lock when an entry found the consumer asleep.
    std::atomic<bool> wakeDue_{false};
};

#endif
