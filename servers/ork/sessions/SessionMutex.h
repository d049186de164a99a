#ifndef SERVERS_ORK_SESSIONS_SESSIONMUTEX_H
#define SERVERS_ORK_SESSIONS_SESSIONMUTEX_H

#include <atomic>
#include <pthread.h>

// The session's lock: recursive, as every session method that calls another
// takes it again, and a waiter spins briefly before it sleeps. Every result,
// dispatch and submission of a session takes it for a few microseconds, from
// as many threads as there are instance managers and clients: a sleeping
// waiter costs it and the holder a system call and a context switch each,
// which a short spin saves. Meets the standard's Lockable requirements.
class SessionMutex {
public:
    SessionMutex();
    ~SessionMutex();
    SessionMutex(const SessionMutex&) = delete;
    SessionMutex& operator=(const SessionMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    pthread_mutex_t mutex_;
    // The holder; only the holder writes it, so a thread that reads itself
    // there holds the lock.
    std::atomic<pthread_t> owner_{0};
    unsigned depth_ = 0;
};

#endif
