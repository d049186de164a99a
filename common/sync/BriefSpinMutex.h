#ifndef COMMON_BRIEFSPINMUTEX_H
#define COMMON_BRIEFSPINMUTEX_H

#include <pthread.h>

namespace tranzo {

// A mutex for sections of a few instructions that two threads pass back and
// forth many times a second (a send queue's ends, a pool's shared list): a
// thread that finds it taken spins a moment before it sleeps (the C
// library's adaptive mutex), as its holder is about to let go, and a futex
// sleep and wake-up cost far more than the section. Lockable like
// std::mutex; not recursive.
class BriefSpinMutex {
public:
    BriefSpinMutex() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&mutex_, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~BriefSpinMutex() { pthread_mutex_destroy(&mutex_); }
    BriefSpinMutex(const BriefSpinMutex&) = delete;
    BriefSpinMutex& operator=(const BriefSpinMutex&) = delete;

    void lock() { pthread_mutex_lock(&mutex_); }
    bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

}  // namespace tranzo

#endif
