#ifndef SERVERS_ORK_ORKR_PROPORTION_H
#define SERVERS_ORK_ORKR_PROPORTION_H

#include "servers/ork/policies/FreeTepList.h"
#include "servers/ork/contracts/IPolicy.h"
#include "servers/ork/policies/PolicySchedulingThread.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>

// The totals of one scheduling pass.
class ProportionScheduleInfo {
public:
    ProportionScheduleInfo() = default;
    ProportionScheduleInfo(const ProportionScheduleInfo&) = default;
    ProportionScheduleInfo& operator=(const ProportionScheduleInfo&) = default;
    virtual ~ProportionScheduleInfo() = default;

    // Instance managers known at the start of the pass, bound plus free.
    uint32_t m_totalTeps = 0;
    // Over the sessions with work.
    uint32_t m_totalPriority = 0;
    uint32_t m_totalTasks = 0;
    // Instance managers not yet shared out in this pass.
    uint32_t m_leftoverTeps = 0;
};

// One session as the policy schedules it.
class SessionScheduleInfo {
public:
    SessionScheduleInfo() = default;
    SessionScheduleInfo(const SessionScheduleInfo&) = default;
    SessionScheduleInfo& operator=(const SessionScheduleInfo&) = default;
    virtual ~SessionScheduleInfo() = default;

    Ref<ISSN> m_ssn;
    // A pass uses at least 1.
    uint32_t m_priority = 0;
    // The share of instance managers the session deserves, fractions kept.
    float m_share = 0;
    uint32_t m_eligibleTeps = 0;
    uint32_t m_ownedTeps = 0;
    // Pending plus running tasks at the start of the pass.
    uint32_t m_tasks = 0;
};

// One instance manager as the policy schedules it.
class TepScheduleInfo {
public:
    TepScheduleInfo() = default;
    TepScheduleInfo(const TepScheduleInfo&) = default;
    TepScheduleInfo& operator=(const TepScheduleInfo&) = default;
    virtual ~TepScheduleInfo() = default;

    Ref<IVorTep> m_tep;
    // Of the leased resource it runs on.
    float m_cpuFactor = 0;
    // The session it is assigned to; 0 while free.
    uint32_t m_ssnId = 0;
};

// One connection object stands for one instance-manager id.
inline const IVorTep* tepObjectOf(const TepScheduleInfo& record) { return record.m_tep.get(); }

// The proportional-share policy: one scheduling thread shares the
// application's instance managers among the sessions with work in
// proportion to their priorities, and keeps their number between limits
// taken from the number of waiting tasks; between passes an instance
// manager keeps serving its session while that session holds no more than
// it deserves. Each container has its own mutex, held only for the access
// itself (bound before free where both are held), so that getNextTask never
// waits for a pass.
class R_Proportion : public IPolicy {
public:
    typedef std::list<SessionScheduleInfo> SessionList;

    R_Proportion() = default;
    // Does not stop the thread: a policy ends through destory.
    ~R_Proportion() override = default;
    R_Proportion(const R_Proportion&) = delete;
    R_Proportion& operator=(const R_Proportion&) = delete;

    void init(Ref<IARM> arm) override;
    // Not on the scheduling thread, which cannot wait for itself.
    void destory() override;
    // An instance manager the policy already holds is not added again.
    void addResource(Ref<IVorTep> tep) override;
    bool removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) override;
    void returnResources(std::vector<Ref<IVorTep>> teps) override;
    void onContextRemoved(Ref<IVorTep> tep) override;
    void addSession(Ref<ISSN> session) override;
    void removeSession(Ref<ISSN> session) override;
    bool getNextTask(Ref<IVorTep> tep, Ref<ITask>& task, Ref<ISSN>& session) override;
    // Wakes the thread only for a session without an instance manager while one is free.
    void onMoreTask(Ref<ISSN> session) override;

    virtual void startThread();
    // Ends the thread after its current pass and waits for it; once.
    virtual void stopThread();
    virtual bool wake();
    // One scheduling pass; nothing escapes it (a failure becomes the
    // thread's last error).
    virtual void pass();
    // The pass's steps, replaceable by a derived policy.
    virtual bool scheduleInit(ProportionScheduleInfo& totals, SessionList& ready);
    virtual bool allocateDesiredShare(ProportionScheduleInfo& totals, SessionList& ready, SessionList& scheduled);
    virtual void allocateTepByUnusedShare(ProportionScheduleInfo& totals, SessionList& ready,
                                          SessionList& scheduled);
    virtual void scheduleFini(SessionList& ready, SessionList& scheduled);
    virtual void assignService(SessionList& scheduled);

protected:
    friend class R_ProportionTestAccess;

    static log4cxx::LoggerPtr logger();
    // The whole part of x, a value a hair below a whole number counting as that number.
    static uint32_t floorTolerant(float x);
    // Asks for more instance managers or gives free ones back.
    void checkTaskWaterMark(ProportionScheduleInfo& totals);
    // The pass's counts of the session, unless it was removed meanwhile.
    void updateScheduledSsnInfo(const SessionScheduleInfo& ssnInfo);
    void recordCpuFactor(float cpuFactor);
    void schedulingThread();
    // Reads the scheduling values of the manager's profile.
    void readSettings();

    // Selection and release.
    // getNextTask with the session's remove-if-idle flag: true lets an idle
    // instance manager go, false keeps it bound. Logs through the logger given.
    bool takeNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session, bool removeIfIdle,
                      const log4cxx::LoggerPtr& log);
    // assignService with the flag the sessions are offered instance managers
    // with; the lines start with the owner's name and go to its logger.
    void assignTo(SessionList& scheduled, bool removeIfIdle, const char* owner, const log4cxx::LoggerPtr& log);
    bool getNextSsn(const Ref<IVorTep>& tep, Ref<ISSN>& session);
    void unbindTep(const TepScheduleInfo& tepInfo, const Ref<ISSN>& session);
    void unassignTep(const TepScheduleInfo& tepInfo, bool& suspendPending, bool mode);
    bool removeBoundedResource(const Ref<IVorTep>& tep, bool& suspendPending, bool mode);
    bool removeUnboundedResource(const Ref<IVorTep>& tep);
    // Starts the removal of the session context; a refusal is logged at DEBUG only.
    void removeContext(const char* operation, const Ref<IVorTep>& tep);

    // The errors of a missing argument, after the soft assertion where one is named.
    [[noreturn]] static void missingTep(const char* condition, long line);
    [[noreturn]] static void missingSession(const char* condition, long line);

    // The thread and its auto-reset wake event.
    PolicySchedulingThread m_scheduler;
    Ref<IARM> m_arm;
    std::map<uint32_t, SessionScheduleInfo> m_sessions;
    std::recursive_mutex m_sessionsLock;
    FreeTepList<TepScheduleInfo, const IVorTep*, &tepObjectOf> m_freeTeps;
    int32_t m_numFreeTeps = 0;
    std::recursive_mutex m_freeTepsLock;
    std::map<ACE_CString, TepScheduleInfo> m_boundTeps;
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
