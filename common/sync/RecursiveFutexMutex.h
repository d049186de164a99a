#ifndef COMMON_RECURSIVEFUTEXMUTEX_H
#define COMMON_RECURSIVEFUTEXMUTEX_H

#include "common/sync/FutexMutex.h"

#include <atomic>
#include <cstdint>

namespace tranzo {

// A recursive mutex whose taking and letting go while nobody waits are in
// line: a look at the owner, one atomic instruction and two plain stores
// each. The C library's recursive mutex is a call of some fifty
// instructions each way, and a send takes three such locks (the typed
// sender's, the proxy's and the channel's) for every frame. A thread that
// finds it held by another sleeps on the word at once, as the C library's
// does (FutexMutex). Lockable like std::recursive_mutex.
class RecursiveFutexMutex {
public:
    RecursiveFutexMutex() = default;
    RecursiveFutexMutex(const RecursiveFutexMutex&) = delete;
    RecursiveFutexMutex& operator=(const RecursiveFutexMutex&) = delete;

    void lock() {
        void* const self = __builtin_thread_pointer();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        word_.lock();
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    bool try_lock() {
        void* const self = __builtin_thread_pointer();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        if (!word_.try_lock()) return false;
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }
    void unlock() {
        if (--depth_ != 0) return;
        owner_.store(nullptr, std::memory_order_relaxed);
        word_.unlock();
    }

private:
    FutexMutex word_;
    // The holder's thread pointer, unique among live threads. Only the holder
    // stores itself here and it clears it before it lets go, so a thread
    // reads its own pointer only while it holds the mutex.
    std::atomic<void*> owner_{nullptr};
    uint32_t depth_ = 0;  // the holder's takings, changed by the holder alone
};

}  // namespace tranzo

#endif
