#ifndef SERVERS_ORK_ORKR_MINSERVICES_H
#define SERVERS_ORK_ORKR_MINSERVICES_H

#include "servers/ork/policies/FreeTepList.h"
#include "servers/ork/contracts/IPolicy.h"
#include "servers/ork/policies/PolicySchedulingThread.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>

// The totals of one minimum-services pass.
class MinServicesScheduleInfo {
public:
    MinServicesScheduleInfo() = default;
    MinServicesScheduleInfo(const MinServicesScheduleInfo&) = default;
    MinServicesScheduleInfo& operator=(const MinServicesScheduleInfo&) = default;
    virtual ~MinServicesScheduleInfo() = default;

    // Bound plus free instance managers when the pass starts.
    uint32_t m_totalTeps = 0;
    uint32_t m_totalPriority = 0;
    uint32_t m_totalTasks = 0;
    // Instance managers not yet given out in the pass.
    uint32_t m_leftoverTeps = 0;
    uint32_t m_totalMinServices = 0;
    // These two stay at UINT_MAX once a session's count is UINT_MAX.
    uint32_t m_totalMinimumServices = 0;
    uint32_t m_totalMaximalServices = 0;
};

// One session as the minimum-services policy schedules it.
class MinServicesSessionScheduleInfo {
public:
    MinServicesSessionScheduleInfo() = default;
    MinServicesSessionScheduleInfo(const MinServicesSessionScheduleInfo&) = default;
    MinServicesSessionScheduleInfo& operator=(const MinServicesSessionScheduleInfo&) = default;
    virtual ~MinServicesSessionScheduleInfo() = default;

    Ref<ISSN> m_ssn;
    uint32_t m_priority = 0;
    // The share beyond the minServices, fractions kept.
    float m_share = 0;
    uint32_t m_eligibleTeps = 0;
    uint32_t m_ownedTeps = 0;
    // Pending plus running tasks; in the share step those beyond minServices.
    uint32_t m_tasks = 0;
    uint32_t m_minServices = 0;
    // The larger of minServices and what the tasks need at the high mark.
    uint32_t m_minimumServices = 0;
    // The larger of minServices and what the tasks may use at the low mark.
    uint32_t m_maximalServices = 0;
};

// One instance manager as the minimum-services policy schedules it.
class MinServicesTepScheduleInfo {
public:
    MinServicesTepScheduleInfo() = default;
    MinServicesTepScheduleInfo(const MinServicesTepScheduleInfo&) = default;
    MinServicesTepScheduleInfo& operator=(const MinServicesTepScheduleInfo&) = default;
    virtual ~MinServicesTepScheduleInfo() = default;

    Ref<IVorTep> m_tep;
    float m_cpuFactor = 0;
    // The session it is assigned to; 0 while free.
    uint32_t m_ssnId = 0;
};

// The minimum-services policy: each session is first granted the minServices
// of its session type, and only the instance managers beyond their sum are
// shared by priority, with the sessions' remaining tasks as a ceiling; free
// instance managers go out round robin, one per session per turn in
// priority order. Idle instance managers stay with their session until a
// pass finds it holding more than it deserves. One scheduling thread runs
// the passes; each container has its own mutex, held only for the access.
inline ACE_CString tepIdOf(const MinServicesTepScheduleInfo& record) { return record.m_tep->getTepId(); }

class R_MinServices : public IPolicy {
public:
    typedef std::list<MinServicesSessionScheduleInfo> SessionList;

    R_MinServices() = default;
    // Does not stop the thread: a policy ends through destory.
    ~R_MinServices() override = default;
    R_MinServices(const R_MinServices&) = delete;
    R_MinServices& operator=(const R_MinServices&) = delete;

    void init(Ref<IARM> arm) override;
    // Not on the scheduling thread, which cannot wait for itself.
    void destory() override;
    // An instance manager the policy already holds is not added again.
    void addResource(Ref<IVorTep> tep) override;
    // An unknown instance manager is reported at WARN.
    bool removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) override;
    void returnResources(std::vector<Ref<IVorTep>> teps) override;
    void onContextRemoved(Ref<IVorTep> tep) override;
    // Does not wake the thread: the next pass takes the session in.
    void addSession(Ref<ISSN> session) override;
    void removeSession(Ref<ISSN> session) override;
    // An idle instance manager stays bound to its session.
    bool getNextTask(Ref<IVorTep> tep, Ref<ITask>& task, Ref<ISSN>& session) override;
    // Wakes the thread only for a session without an instance manager while one is free.
    void onMoreTask(Ref<ISSN> session) override;

    virtual void startThread();
    virtual void stopThread();
    virtual bool wake();
    // One scheduling pass; nothing escapes it.
    virtual void pass();
    // Instance managers the tasks need at the high mark, rounded up.
    virtual uint32_t computeMinimumServices(uint32_t tasks);
    // Instance managers the tasks may use at the low mark, rounded up;
    // UINT_MAX (no bound) without a low mark.
    virtual uint32_t computeMaximalServices(uint32_t tasks);
    // Every session becomes a ready entry; false without sessions.
    virtual bool scheduleInit(MinServicesScheduleInfo& totals, SessionList& ready);
    // Used when the instance managers exceed the sum of minServices.
    virtual bool allocateDesiredShare(MinServicesScheduleInfo& totals, SessionList& ready, SessionList& scheduled);
    // Used when they do not: minServices in priority order while they last.
    virtual bool allocateMinServices(MinServicesScheduleInfo& totals, SessionList& ready, SessionList& scheduled);
    virtual bool allocateTepByUnusedShare(MinServicesScheduleInfo& totals, SessionList& ready,
                                          SessionList& scheduled);
    virtual void scheduleFini(SessionList& ready, SessionList& scheduled);
    // Fills each session in turn; the pass does not use it.
    virtual void assignService(SessionList& scheduled);
    // One free instance manager per session per turn, in list order.
    virtual void assignServiceRoundRobin(SessionList& scheduled);

protected:
    friend class R_MinServicesTestAccess;

    static log4cxx::LoggerPtr logger();
    [[noreturn]] static void missingTep(const char* condition, long line);
    [[noreturn]] static void missingSession(const char* condition, long line);
    // Clears the process-wide first cpu factor and the minServices warning's state.
    static void resetProcessState();

    void schedulingThread();
    void recordCpuFactor(float cpuFactor);
    // Callers hold m_freeTepsLock.
    void sortFreeTepsByCpuFactor();
    // Asks for more instance managers or gives free ones back.
    void checkTaskWaterMark(MinServicesScheduleInfo& totals);
    // Up to count free records from the back of the free list.
    void takeFreeTepsForRelease(uint32_t count, std::vector<Ref<IVorTep>>& released);
    // The WARN line and the event when the shortage is new.
    void warnMinServicesShortage(const MinServicesScheduleInfo& totals);
    void reclaimIdleTepFromSession(SessionList& scheduled);
    void updateScheduledSsnInfo(const MinServicesSessionScheduleInfo& ssnInfo);
    void dumpSessionScheduleInfo(const MinServicesSessionScheduleInfo& ssnInfo);
    // Takes the front free record for the session and offers it; false when
    // none is free. accepted tells whether the session took it.
    bool offerFreeTep(MinServicesSessionScheduleInfo& info, const char* operation, bool& accepted);

    // Selection and release.
    bool getNextSsn(const Ref<IVorTep>& tep, Ref<ISSN>& session);
    void unbindTep(const MinServicesTepScheduleInfo& tepInfo, const Ref<ISSN>& session);
    void unassignTep(const MinServicesTepScheduleInfo& tepInfo, bool& suspendPending, bool mode);
    bool removeBoundedResource(const Ref<IVorTep>& tep, bool& suspendPending, bool mode);
    bool removeUnboundedResource(const Ref<IVorTep>& tep);
    // Starts the removal of the session context; a refusal is logged at DEBUG only.
    void removeContext(const char* operation, const Ref<IVorTep>& tep);

    PolicySchedulingThread m_scheduler;
    Ref<IARM> m_arm;
    std::map<uint32_t, MinServicesSessionScheduleInfo> m_sessions;
    std::recursive_mutex m_sessionsLock;
    FreeTepList<MinServicesTepScheduleInfo, ACE_CString, &tepIdOf> m_freeTeps;
    int32_t m_numFreeTeps = 0;
    std::recursive_mutex m_freeTepsLock;
    std::map<ACE_CString, MinServicesTepScheduleInfo> m_boundTeps;
    std::recursive_mutex m_boundTepsLock;
    float m_taskHighWaterMark = 1.0f;
    float m_taskLowWaterMark = 0.0f;
    int32_t m_sessionSchedulingInterval = 500;
    uint32_t m_numOfPreloadedServices = 0;
    // Binds the instance manager freed last first (ORK_LAST_FREED_FIRST).
    bool m_lastFreedFirst = false;
    std::atomic<bool> m_mixedCpuFactors{false};
};

#endif
