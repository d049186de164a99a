#ifndef SERVERS_ORK_STATELOCK_H
#define SERVERS_ORK_STATELOCK_H

#include "common/sync/FutexMutex.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// A reader-writer lock for the resource manager's state. A waiting writer
// holds back new readers, so a stream of readers cannot starve it; a thread
// that already holds the lock (for reading or writing) may take it for
// reading again without waiting, so a callback that re-enters the manager
// from inside one of its operations does not deadlock behind that writer.
// Taking it for writing while holding it is not allowed.
class StateLock {
public:
    StateLock() = default;
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();
    // How many writers wait for the lock now (for diagnostics).
    int waitingWriters();

private:
    // How often the calling thread holds this lock for reading.
    int& readDepth();

    // Taken twice for each of a task's two read holds: taking and letting
    // go of it are in line while nobody waits. Only writers and the readers
    // a writer holds back wait on the condition.
    tranzo::FutexMutex mutex_;
    std::condition_variable_any changed_;
    int readers_ = 0;
    int writersWaiting_ = 0;
    bool writing_ = false;
    std::thread::id writer_;
};

class StateReadHold {
public:
    explicit StateReadHold(StateLock& lock) : lock_(lock) { lock_.lockRead(); }
    ~StateReadHold() { lock_.unlockRead(); }
    StateReadHold(const StateReadHold&) = delete;
    StateReadHold& operator=(const StateReadHold&) = delete;

private:
    StateLock& lock_;
};

class StateWriteHold {
public:
    explicit StateWriteHold(StateLock& lock) : lock_(lock) { lock_.lockWrite(); }
    ~StateWriteHold() { lock_.unlockWrite(); }
    StateWriteHold(const StateWriteHold&) = delete;
    StateWriteHold& operator=(const StateWriteHold&) = delete;

private:
    StateLock& lock_;
};

#endif
