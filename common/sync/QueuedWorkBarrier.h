#ifndef COMMON_QUEUEDWORKBARRIER_H
#define COMMON_QUEUEDWORKBARRIER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Counts what producers hand to a worker thread and what the worker has
// finished, so that a reader can wait until everything queued before it asked
// is done. A finished session leaves the live tables before its writer thread
// has stored it: a query that reads the live tables and then the files waits
// here in between, or it would miss the session altogether.
class QueuedWorkBarrier {
public:
    void queued() {
        std::lock_guard<std::mutex> guard(mutex_);
        ++queued_;
    }

    // The worker finished count more items (written and, where it buffers,
    // flushed).
    void finished(uint64_t count = 1) {
        if (count == 0) return;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            finished_ += count;
        }
        done_.notify_all();
    }

    // True once every item queued before the call is finished; false when
    // the bound passed first (a worker held up by a failing disk).
    bool waitForEarlier(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t target = queued_;
        return done_.wait_for(lock, bound, [&] { return finished_ >= target; });
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    uint64_t queued_ = 0;
    uint64_t finished_ = 0;
};

#endif
