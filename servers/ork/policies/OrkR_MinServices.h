#ifndef SERVERS_ORK_ORKR_MINSERVICES_H
#define SERVERS_ORK_ORKR_MINSERVICES_H

#include "servers/ork/policies/SharePolicy.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>

// The totals of one minimum-services pass: the share-based ones and the
// sums of the sessions' service bounds.
class MinServicesScheduleInfo : public SharePassTotals {
public:
    uint32_t m_totalMinServices = 0;
    // These two stay at UINT_MAX once a session's count is UINT_MAX.
    uint32_t m_totalMinimumServices = 0;
    uint32_t m_totalMaximalServices = 0;
};

// One session as the minimum-services policy schedules it: its share is the
// share beyond the minServices, and in the share step its tasks are those
// beyond minServices.
class MinServicesSessionScheduleInfo : public SessionShareInfo {
public:
    uint32_t m_minServices = 0;
    // The larger of minServices and what the tasks need at the high mark.
    uint32_t m_minimumServices = 0;
    // The larger of minServices and what the tasks may use at the low mark.
    uint32_t m_maximalServices = 0;
};

// One instance manager as the minimum-services policy schedules it.
typedef TepScheduleInfo MinServicesTepScheduleInfo;

// Its instance-manager id identifies a free record.
inline ACE_CString tepIdOf(const MinServicesTepScheduleInfo& record) { return record.m_tep->getTepId(); }

// What the minimum-services policy shares with the proportional-share one.
struct MinServicesTraits {
    static constexpr const char* Name = "R_MinServices";
    static constexpr const char* Unit = "OrkR_MinServices";
    static constexpr const char* SchedulingName = "Min Services Scheduling";
    static constexpr bool LogsThreadSteps = false;
    static const log4cxx::LoggerPtr& logger();
    static std::atomic<float>& firstCpuFactor();
    typedef MinServicesSessionScheduleInfo SessionInfo;
    typedef MinServicesTepScheduleInfo TepInfo;
    typedef ACE_CString FreeKey;
    static FreeKey freeKeyOf(const MinServicesTepScheduleInfo& record) { return tepIdOf(record); }
    static FreeKey keyOf(const Ref<IVorTep>& tep) { return tep->getTepId(); }
};

// The minimum-services policy: each session is first granted the minServices
// of its session type, and only the instance managers beyond their sum are
// shared by priority, with the sessions' remaining tasks as a ceiling; free
// instance managers go out round robin, one per session per turn in
// priority order. Idle instance managers stay with their session until a
// pass finds it holding more than it deserves. One scheduling thread runs
// the passes; each container has its own mutex, held only for the access.
class R_MinServices : public SharePolicy<MinServicesTraits> {
public:
    typedef std::list<MinServicesSessionScheduleInfo> SessionList;

    R_MinServices() = default;
    // Does not stop the thread: a policy ends through destory.
    ~R_MinServices() override = default;
    R_MinServices(const R_MinServices&) = delete;
    R_MinServices& operator=(const R_MinServices&) = delete;

    void init(Ref<IARM> arm) override;
    // An unknown instance manager is reported at WARN.
    bool removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) override;
    // Does not wake the thread: the next pass takes the session in.
    void addSession(Ref<ISSN> session) override;
    // An idle instance manager stays bound to its session.
    bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) override;
    // Wakes the thread only for a session without an instance manager while one is free.
    void onMoreTask(const Ref<ISSN>& session) override;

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

    // Clears the process-wide first cpu factor and the minServices warning's state.
    static void resetProcessState();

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
    bool keepsBoundTep(const MinServicesSessionScheduleInfo& entry, uint32_t ssnId) override;
};

#endif
