#ifndef SERVERS_ORK_ARM_TASKDISPATCHER_H
#define SERVERS_ORK_ARM_TASKDISPATCHER_H

#include "servers/ork/contracts/ISSN.h"
#include "servers/ork/contracts/ITask.h"
#include "servers/ork/contracts/IVorTep.h"

#include <ace/SString.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

class ARM;

// The resource manager's task dispatcher: every task the policy chooses
// goes out through it, whether an instance manager has room again (a result,
// a bind or session-update answer) or its idle linger ended. It holds the
// task road's two departures (TaskRoadSettings.h, read when it is made) and
// the lingering instance managers with the thread that ends their lingers.
// A session's own dispatch to its idle instance managers, on the submitting
// thread, is the session's (SSN::findAndUseIdleTep); a linger parks the
// instance manager among those.
//
// It works on its owner's policy and state: every operation but onMoreWork
// runs under the owner's state lock held for reading, as its callers take it.
class TaskDispatcher {
public:
    explicit TaskDispatcher(ARM& owner);
    TaskDispatcher(const TaskDispatcher&) = delete;
    TaskDispatcher& operator=(const TaskDispatcher&) = delete;

    // A session has new tasks: the policy hears of it. Takes the state lock.
    void onMoreWork(const Ref<ISSN>& session);
    // Up to pipeNum tasks the policy chooses go to the instance manager. With
    // an idle linger set and mayLinger, an instance manager whose session has
    // nothing waiting stays bound to it instead of asking the policy. Raises.
    void sendNextTaskToTep(uint32_t pipeNum, const Ref<IVorTep>& tep, bool mayLinger = true);
    // The pipe count for an instance manager that has room again (freed
    // tasks came back, or it was set up): freed at pipe depth 1, else the
    // depth less the tasks it still holds.
    uint32_t roomOn(const Ref<IVorTep>& tep, uint32_t freed);
    // The instance manager leaves the session (when given) and goes back to the policy.
    void returnTepToPolicy(const Ref<ISSN>& session, const Ref<IVorTep>& tep);
    // Whether an idle instance manager lingers with its session.
    bool lingersIdle() const { return m_idleLingerMs > 0; }
    // Ends the lingers and their thread (the owner's destruction).
    void stopLingerThread();

private:
    friend class ARMTestAccess;

    // The next task for the instance manager: from the policy, or, while it
    // still holds tasks, straight from its session, which then never lets it
    // go under them; false when there is none or it lingers instead.
    bool nextTaskFor(const Ref<IVorTep>& tep, bool mayLinger, Ref<ITask>& task, Ref<ISSN>& chosen);
    // The idle linger: the instance manager waits in its session's idle map,
    // where the session's next submission sends it the task on the
    // submitting thread, as it does for any idle instance manager; the end of
    // the linger gives it to the policy, which sends it the next task or
    // releases it.
    void linger(const Ref<IVorTep>& tep, const Ref<ISSN>& session);
    // The linger's own thread ends lingers that are due. It is not the
    // process's timer thread: that one holds its reactor while a callback
    // runs, so a callback waiting for a session's or a connection's lock
    // would stop every thread that registers a timer while holding it.
    void lingerThread();
    void endLinger(const Ref<IVorTep>& tep, const Ref<ISSN>& session);

    ARM& m_arm;
    // The task road's departures (TaskRoadSettings.h), read at construction.
    uint32_t m_pipeDepth = 1;
    uint32_t m_idleLingerMs = 0;
    struct Lingering {
        Ref<IVorTep> tep;
        Ref<ISSN> session;
        std::chrono::steady_clock::time_point until;
    };
    // The lingering instance managers by id, and the thread that ends their
    // lingers (started by the first one).
    std::mutex m_lingerLock;
    std::condition_variable m_lingerWake;
    std::map<ACE_CString, Lingering> m_lingering;
    // When the linger thread wakes next (the earliest time while it runs).
    std::chrono::steady_clock::time_point m_lingerWakeAt = std::chrono::steady_clock::time_point::min();
    std::thread m_lingerThread;
    bool m_lingerStop = false;
};

#endif
