#ifndef SERVERS_ORK_ORKR_FCFS_H
#define SERVERS_ORK_ORKR_FCFS_H

#include "servers/ork/policies/FreeTepList.h"
#include "servers/ork/contracts/IPolicy.h"
#include "common/sync/ThreadInfo.h"

#include <log4cxx/logger.h>

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <shared_mutex>

inline ACE_CString freeTepIdOf(const Ref<IVorTep>& tep) { return tep->getTepId(); }

// The first-come-first-served policy: sessions are served strictly in the
// order they were added, and only the first is ever given instance managers
// or asked for a task, until it leaves the policy. No scheduling thread: a
// housekeeping run every 2 seconds on the periodic-timer thread hands the
// free instance managers to the first session and asks for one more when
// that session has more queued tasks than instance managers free or on
// their way back.
class R_FCFS : public IPolicy {
public:
    R_FCFS() = default;
    // Cancels the housekeeping and waits for a run in progress: the owner
    // must not hold a lock that housekeeping needs while it ends the policy.
    ~R_FCFS() override;
    R_FCFS(const R_FCFS&) = delete;
    R_FCFS& operator=(const R_FCFS&) = delete;

    // Starts the housekeeping, first after 2 seconds and then every 2 seconds.
    void init(Ref<IARM> arm) override;
    void destory() override;
    // Into the free pool, once, when it is available.
    void addResource(Ref<IVorTep> tep) override;
    // Looks in the waiting instance managers, the pool, then the sessions.
    bool removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) override;
    // Those of a session with common data wait for their context removal.
    void returnResources(std::vector<Ref<IVorTep>> teps) override;
    void onContextRemoved(Ref<IVorTep> tep) override;
    // A session added twice is listed twice.
    void addSession(Ref<ISSN> session) override;
    void removeSession(Ref<ISSN> session) override;
    // Asks the first session only.
    bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) override;
    // Nothing: the next housekeeping run finds the work.
    void onMoreTask(const Ref<ISSN>& session) override;

    // One housekeeping run; errors of the calls it makes are not caught here.
    void houseKeeping();

protected:
    friend class R_FCFSTestAccess;

    // The housekeeping callback of the timer. The timer may start a run
    // just as the policy ends; the run and the end take turns on the lock,
    // and a run after the end finds no policy.
    class HouseKeepingCall : public ThreadInfoImplBase {
    public:
        explicit HouseKeepingCall(R_FCFS* policy) : policy_(policy) {}
        void run() override;
        void detach();

    private:
        std::recursive_mutex lock_;
        R_FCFS* policy_;
    };

    static const log4cxx::LoggerPtr& logger();
    // Cancels the housekeeping and waits for a run in progress; once.
    void stopHouseKeeping();
    [[noreturn]] static void missingTep(long line);
    [[noreturn]] static void missingSession(long line);
    // A copy of the sessions, taken under the read side: the lock is not
    // re-entrant, so sessions are called only after it is released.
    std::list<Ref<ISSN>> sessionsCopy();
    // Sizes of the free pool and of the waiting instance managers.
    void poolSizes(size_t& free, size_t& waiting);

    std::list<Ref<ISSN>> m_sessions;
    // A readers-writer lock; not re-entrant.
    std::shared_mutex m_sessionsLock;
    FreeTepList<Ref<IVorTep>, ACE_CString, &freeTepIdOf> m_freeTeps;
    std::recursive_mutex m_freeTepsLock;
    std::map<ACE_CString, Ref<IVorTep>> m_waitingTeps;
    std::recursive_mutex m_waitingTepsLock;
    int32_t m_highWaterMark = 0;
    int32_t m_additionalTeps = 0;
    Ref<IARM> m_arm;
    long m_houseKeepingTimer = -1;
    // The timer's callback, which reaches the policy only while it lives.
    Ref<HouseKeepingCall> m_houseKeepingCall;
};

#endif
