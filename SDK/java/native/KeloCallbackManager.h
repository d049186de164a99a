#ifndef SDK_JAVA_NATIVE_KELOCALLBACKMANAGER_H
#define SDK_JAVA_NATIVE_KELOCALLBACKMANAGER_H

#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/KeloCallbackEvent.h"
#include "SDK/java/native/KeloCallbackThreadSyncObj.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelojni {

// The queue of one callback kind between the kelobase threads that post
// callbacks and the Java workers of that kind's pool, one sync object per
// worker. A post blocks, without time-out, until a worker has run the event
// or the manager is shut down. Lock order: the queue lock before the idle
// lock. Managers live as long as the process.
class KeloCallbackManager {
public:
    // The manager of the type name, made empty on first use.
    static KeloCallbackManager* getInstance(const std::string& typeName);

    virtual ~KeloCallbackManager();

    // Makes the sync objects once (a count of 0 makes one); later calls do nothing.
    void create(uint32_t threadCount);
    // The next sync object, one per worker; asked more often than there are
    // sync objects, throws 0x86005119.
    KeloCallbackThreadSyncObj* getNextSyncObj();

    // Queues the event at the tail (post) or ahead of every waiting event
    // (postFirst) and waits until it has run: the sync object of the worker
    // that ran it, or null when the manager is or gets shut down before the
    // event ran.
    KeloCallbackThreadSyncObj* post(KeloCallbackEvent* event);
    KeloCallbackThreadSyncObj* postFirst(KeloCallbackEvent* event);

    // The head of the queue; null once shut down; 0x8600511A when empty.
    KeloCallbackEvent* consume();
    // A worker finished: its sync object is free again, and the event it ran
    // (if any) completes with the package the worker left and its error.
    void release(KeloCallbackThreadSyncObj* syncObj, KeloCallbackEvent* ran, const ErrorPtr& error);
    // Final: queued events are dropped unrun, waiting posters and workers return.
    void shutdown();

    bool isShutdown() const { return shutdownFlag; }
    // Events queued and not yet taken by a worker.
    size_t waitingEvents();
    uint32_t getCount() const { return count; }

private:
    KeloCallbackManager() = default;
    KeloCallbackThreadSyncObj* enqueue(KeloCallbackEvent* event, bool first);
    KeloCallbackThreadSyncObj* dispatch(KeloCallbackEvent* event);

    std::recursive_mutex queueLock;
    std::deque<KeloCallbackEvent*> queue;
    std::recursive_mutex createLock;
    std::atomic<bool> created{false};
    std::atomic<bool> shutdownFlag{false};
    std::vector<std::unique_ptr<KeloCallbackThreadSyncObj>> syncObjs;
    uint32_t count = 0;
    std::mutex idleLock;
    std::condition_variable idleCondition;
    uint32_t idle = 0;
    std::vector<bool> busy;
    std::atomic<uint32_t> nextIndex{0};
};

}  // namespace kelojni

#endif
