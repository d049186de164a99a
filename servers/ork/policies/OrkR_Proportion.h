#ifndef SERVERS_ORK_ORKR_PROPORTION_H
#define SERVERS_ORK_ORKR_PROPORTION_H

#include "servers/ork/policies/SharePolicy.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>

// The proportional-share policy's records are the share-based policies' own.
typedef SharePassTotals ProportionScheduleInfo;
typedef SessionShareInfo SessionScheduleInfo;

// One connection object stands for one instance-manager id.
inline const IVorTep* tepObjectOf(const TepScheduleInfo& record) { return record.m_tep.get(); }

// What the proportional-share policy shares with the minimum-services one.
struct ProportionTraits {
    static constexpr const char* Name = "R_Proportion";
    static constexpr const char* Unit = "OrkR_Proportion";
    static constexpr const char* SchedulingName = "Proportional Share Scheduling";
    static constexpr bool LogsThreadSteps = true;
    static const log4cxx::LoggerPtr& logger();
    static std::atomic<float>& firstCpuFactor();
    typedef SessionScheduleInfo SessionInfo;
    typedef TepScheduleInfo TepInfo;
    typedef const IVorTep* FreeKey;
    static FreeKey freeKeyOf(const TepScheduleInfo& record) { return tepObjectOf(record); }
    static FreeKey keyOf(const Ref<IVorTep>& tep) { return tep.get(); }
};

// The proportional-share policy: one scheduling thread shares the
// application's instance managers among the sessions with work in
// proportion to their priorities, and keeps their number between limits
// taken from the number of waiting tasks; between passes an instance
// manager keeps serving its session while that session holds no more than
// it deserves. Each container has its own mutex, held only for the access
// itself (bound before free where both are held), so that getNextTask never
// waits for a pass.
class R_Proportion : public SharePolicy<ProportionTraits> {
public:
    typedef std::list<SessionScheduleInfo> SessionList;

    R_Proportion() = default;
    // Does not stop the thread: a policy ends through destory.
    ~R_Proportion() override = default;
    R_Proportion(const R_Proportion&) = delete;
    R_Proportion& operator=(const R_Proportion&) = delete;

    void init(Ref<IARM> arm) override;
    bool removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) override;
    void addSession(Ref<ISSN> session) override;
    bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) override;
    // Wakes the thread only for a session without an instance manager while one is free.
    void onMoreTask(const Ref<ISSN>& session) override;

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

    // The whole part of x, a value a hair below a whole number counting as that number.
    static uint32_t floorTolerant(float x);
    // Asks for more instance managers or gives free ones back.
    void checkTaskWaterMark(ProportionScheduleInfo& totals);
    // The pass's counts of the session, unless it was removed meanwhile.
    void updateScheduledSsnInfo(const SessionScheduleInfo& ssnInfo);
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
    bool keepsBoundTep(const SessionScheduleInfo& entry, uint32_t ssnId) override;
};

#endif
