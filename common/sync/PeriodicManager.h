#ifndef COMMON_PERIODICMANAGER_H
#define COMMON_PERIODICMANAGER_H

#include "common/sync/ThreadInfo.h"

#include <ace/Barrier.h>
#include <ace/Reactor.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Singleton.h>
#include <ace/Time_Value.h>

#include <atomic>

// The process-wide timer service. Every callback runs, one after the other,
// on one timer thread started when the service is first used. A registration
// is periodic (interval not zero) or one-shot (interval zero); it ends when
// it is cancelled, after its one run, or when the service stops, and its end
// callback then runs exactly once. Exceptions from callbacks are swallowed.
// Any thread, the timer thread included, may register and cancel.
class PeriodicManager {
public:
    // A service of its own, with its own reactor and timer thread, running
    // when this returns; the process-wide one is PeriodicManagerSingleton's.
    PeriodicManager();
    virtual ~PeriodicManager();

    // Runs the start callback now, on this thread, then schedules the callback
    // after the first delay (zero: after one interval). The timer id, or -1
    // for an empty callback, a stopped service or a refusal of the timer
    // queue (the end callback has run by then).
    long registerMethod(Ref<ThreadInfoImplBase> callback, ACE_Time_Value interval,
                        ACE_Time_Value firstDelay = ACE_Time_Value::zero,
                        Ref<ThreadInfoImplBase> startCallback = Ref<ThreadInfoImplBase>(),
                        Ref<ThreadInfoImplBase> endCallback = Ref<ThreadInfoImplBase>());
    // 1 cancelled (its end callback has run on this thread), 0 no such timer,
    // -1 the service is not running.
    int unregisterMethod(long timerId);
    void suspend();
    void resume();
    // Stops the service for good: ends the timer thread and disposes of the
    // timers still queued, running their end callbacks.
    void cleanup();

protected:
    friend class ACE_Singleton<PeriodicManager, ACE_Recursive_Thread_Mutex>;
    void start();

private:
    static ACE_THR_FUNC_RETURN svc(void* manager);

    ACE_Reactor reactor_;
    ACE_hthread_t threadHandle_;
    bool threadSpawned_;
    ACE_Barrier startBarrier_;
    std::atomic<bool> running_;
};

typedef ACE_Singleton<PeriodicManager, ACE_Recursive_Thread_Mutex> PeriodicManagerSingleton;

#endif
