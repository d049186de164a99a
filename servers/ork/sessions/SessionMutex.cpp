/*
 * Builds recursion on top of a plain pthread mutex by remembering the holder and counting its
 * nested locks; the mutex itself is taken at the first lock and let go at the matching last
 * unlock.
 */
#include "servers/ork/sessions/SessionMutex.h"

SessionMutex::SessionMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // glibc's adaptive kind: a bounded spin, then the futex sleep.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

SessionMutex::~SessionMutex() { pthread_mutex_destroy(&mutex_); }

void SessionMutex::lock() {
    const pthread_t self = pthread_self();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return;
    }
    pthread_mutex_lock(&mutex_);
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
}

bool SessionMutex::try_lock() {
    const pthread_t self = pthread_self();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return true;
    }
    if (pthread_mutex_trylock(&mutex_) != 0) return false;
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return true;
}

void SessionMutex::unlock() {
    if (--depth_ > 0) return;
    // Cleared while the mutex is still held: after the release, this store could wipe out the next
    // holder's own entry.
    owner_.store(0, std::memory_order_relaxed);
    pthread_mutex_unlock(&mutex_);
}
