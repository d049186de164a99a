#ifndef SERVERS_ORK_POLICYSCHEDULINGTHREAD_H
#define SERVERS_ORK_POLICYSCHEDULINGTHREAD_H

#include "common/sync/SleepingConsumer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// The scheduling thread of a policy with its auto-reset wake event. The
// policy's loop runs a pass, then waits with waitNext; any number of wakes
// during a pass give exactly one more pass after it, and a stop lets the
// current pass finish. The event is a word the thread sleeps on: a wake
// during a pass costs no system call, and one that finds the thread asleep
// costs the waker one and the woken thread none (a condition variable's lock
// would cost both sides more on every submission that starts a pass).
class PolicySchedulingThread {
public:
    PolicySchedulingThread() = default;
    PolicySchedulingThread(const PolicySchedulingThread&) = delete;
    PolicySchedulingThread& operator=(const PolicySchedulingThread&) = delete;

    // Resets the event and runs the loop on a new thread; without a thread
    // (the spawn failed) the policy runs without passes.
    void start(std::function<void()> loop);
    // Asks the loop to end, wakes it and waits for it; nothing when no
    // thread runs (so a second stop does nothing).
    void stop();
    // Signals the event.
    void wake();
    // Waits for a wake or for the interval (milliseconds, from now on the
    // steady clock); true when the loop is to end: woken with a stop asked.
    bool waitNext(int32_t intervalMs);
    // Whether the caller is the scheduling thread, which cannot wait for itself.
    bool isSchedulingThread() const;

private:
    std::thread thread_;
    std::thread::id threadId_;
    std::mutex threadLock_;
    std::atomic<bool> wakeSignalled_{false};
    futexword::SleepingConsumer consumer_;
    std::atomic<bool> stopRequested_{false};
};

#endif
