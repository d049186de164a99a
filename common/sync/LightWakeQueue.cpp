#include "common/sync/LightWakeQueue.h"

#include "common/sync/BriefSpinWait.h"
#include "common/sync/FutexWord.h"

#include <ace/OS_NS_sys_time.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace {

// Sleeps while *word is still seen; until (the system clock) null: no end.
// false when the time has passed.
bool sleepOn(std::atomic<uint32_t>& word, uint32_t seen, const ACE_Time_Value* until) {
    timespec end{};
    if (until) {
        end.tv_sec = until->sec();
        end.tv_nsec = static_cast<long>(until->usec()) * 1000;
    }
    return futexword::sleepWhile(word, seen, until ? &end : nullptr, CLOCK_REALTIME);
}

}  // namespace

int LightWakeQueue::wait_not_empty_cond(ACE_Time_Value* timeout) {
    // Before its first sleep the consumer looks for an entry a moment,
    // unless its time is up already (a caller only looking).
    bool spun = timeout && *timeout <= ACE_OS::gettimeofday();
    bool scored = spun;
    while (is_empty_i()) {
        // Read under the lock: a wake that comes after it changes the word,
        // so neither the spin nor the sleep below misses it.
        const uint32_t seen = wakes_.load(std::memory_order_acquire);
        bool inTime = true;
        if (!spun) {
            spun = true;
            ++spinners_;
            lock_.release();
            briefspin::ofThisThread().spin([&] { return wakes_.load(std::memory_order_acquire) != seen; });
            lock_.acquire();
            --spinners_;
        } else {
            ++sleepers_;
            lock_.release();
            inTime = sleepOn(wakes_, seen, timeout);
            lock_.acquire();
            --sleepers_;
            // The first sleep after the spin tells how long this wait was.
            if (!scored) {
                scored = true;
                briefspin::ofThisThread().woke(!is_empty_i());
            }
        }
        if (!inTime && is_empty_i()) {
            errno = EWOULDBLOCK;
            return -1;
        }
        // Deactivated or pulsed meanwhile.
        if (state_ != ACE_Message_Queue_Base::ACTIVATED) {
            errno = ESHUTDOWN;
            return -1;
        }
    }
    return 0;
}

int LightWakeQueue::signal_dequeue_waiters() {
    // Under the lock: the word changes now, so a consumer spinning or about
    // to sleep sees it; the system call, only for a sleeper, waits until the
    // lock is free (wakeDue).
    if (sleepers_ == 0 && spinners_ == 0) return 0;
    wakes_.fetch_add(1, std::memory_order_release);
    if (sleepers_ != 0) wakeDue_.store(true, std::memory_order_relaxed);
    return 0;
}

int LightWakeQueue::wakeDue(int result) {
    if (wakeDue_.load(std::memory_order_relaxed) && wakeDue_.exchange(false, std::memory_order_acq_rel))
        futexword::wake(wakes_, 1);
    return result;
}

int LightWakeQueue::enqueue_prio(ACE_Message_Block* item, ACE_Time_Value* timeout) {
    return wakeDue(ACE_Message_Queue<ACE_MT_SYNCH>::enqueue_prio(item, timeout));
}

int LightWakeQueue::enqueue_deadline(ACE_Message_Block* item, ACE_Time_Value* timeout) {
    return wakeDue(ACE_Message_Queue<ACE_MT_SYNCH>::enqueue_deadline(item, timeout));
}

int LightWakeQueue::enqueue_tail(ACE_Message_Block* item, ACE_Time_Value* timeout) {
    return wakeDue(ACE_Message_Queue<ACE_MT_SYNCH>::enqueue_tail(item, timeout));
}

int LightWakeQueue::enqueue_head(ACE_Message_Block* item, ACE_Time_Value* timeout) {
    return wakeDue(ACE_Message_Queue<ACE_MT_SYNCH>::enqueue_head(item, timeout));
}

int LightWakeQueue::deactivate_i(int pulse) {
    wakeSleepers(INT_MAX);
    return ACE_Message_Queue<ACE_MT_SYNCH>::deactivate_i(pulse);
}

void LightWakeQueue::wakeSleepers(int count) {
    if (sleepers_ == 0 && spinners_ == 0) return;
    wakes_.fetch_add(1, std::memory_order_release);
    if (sleepers_ != 0) futexword::wake(wakes_, count);
}
