#include "servers/ork/arm/StateLock.h"

#include <map>

namespace {

// A thread takes the same lock over and over (twice a task): the entry it
// used last, which the map neither moves nor erases, is found without a
// search, and without the map's set-up guard of a thread variable.
thread_local const StateLock* lastLock = nullptr;
thread_local int* lastDepth = nullptr;

[[gnu::noinline]] int& findDepth(const StateLock* lock) {
    // Entries of locks that are gone are 0 again, so a reused address starts clean.
    thread_local std::map<const StateLock*, int> depths;
    lastDepth = &depths[lock];
    lastLock = lock;
    return *lastDepth;
}

}  // namespace

int& StateLock::readDepth() {
    if (lastLock != this) return findDepth(this);
    return *lastDepth;
}

void StateLock::lockRead() {
    int& depth = readDepth();
    std::unique_lock<tranzo::FutexMutex> guard(mutex_);
    const bool reentry = depth > 0 || (writing_ && writer_ == std::this_thread::get_id());
    if (!reentry) changed_.wait(guard, [this] { return !writing_ && writersWaiting_ == 0; });
    ++readers_;
    ++depth;
}

void StateLock::unlockRead() {
    int& depth = readDepth();
    std::lock_guard<tranzo::FutexMutex> guard(mutex_);
    --depth;
    // Only a writer waits for the readers to go.
    if (--readers_ == 0 && writersWaiting_ > 0) changed_.notify_all();
}

void StateLock::lockWrite() {
    std::unique_lock<tranzo::FutexMutex> guard(mutex_);
    ++writersWaiting_;
    changed_.wait(guard, [this] { return !writing_ && readers_ == 0; });
    --writersWaiting_;
    writing_ = true;
    writer_ = std::this_thread::get_id();
}

void StateLock::unlockWrite() {
    std::lock_guard<tranzo::FutexMutex> guard(mutex_);
    writing_ = false;
    writer_ = std::thread::id();
    changed_.notify_all();
}

int StateLock::waitingWriters() {
    std::lock_guard<tranzo::FutexMutex> guard(mutex_);
    return writersWaiting_;
}
