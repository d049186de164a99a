#ifndef SERVERS_ORK_ORKR_DATALOCALITY_H
#define SERVERS_ORK_ORKR_DATALOCALITY_H

#include "servers/ork/policies/OrkR_Proportion.h"

// The proportional-share policy that keeps an instance manager with its
// session while the session has nothing for it, so that the session's later
// tasks find the instance managers that already hold its data. Every
// session gets a share by priority, with tasks or without; a pass takes
// back only the idle instance managers a session holds beyond its share.
class R_DataLocality : public R_Proportion {
public:
    R_DataLocality() = default;
    ~R_DataLocality() override = default;

    // An idle instance manager stays bound to its session.
    bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) override;
    void pass() override;
    // Every session is ready, tasks or not; false only without sessions.
    bool scheduleInit(ProportionScheduleInfo& totals, SessionList& ready) override;
    // Sessions are offered instance managers without letting idle ones go.
    void assignService(SessionList& scheduled) override;

    // The proportional steps stay callable; the pass uses its own below.
    using R_Proportion::allocateDesiredShare;
    using R_Proportion::allocateTepByUnusedShare;
    // One cycle by priority, not capped by the sessions' tasks; no session
    // leaves the ready list. True while the list is not empty.
    virtual bool allocateDesiredShare(ProportionScheduleInfo& totals, SessionList& ready);
    // Deals every leftover instance manager one at a time in share order.
    virtual void allocateTepByUnusedShare(ProportionScheduleInfo& totals, SessionList& ready);

protected:
    friend class R_DataLocalityTestAccess;

    static const log4cxx::LoggerPtr& logger();
    // Asks each session holding more than it deserves for the surplus of
    // its idle instance managers and frees them. Its result is not read.
    bool reclaimIdleTepFromSession(SessionList& ready);
};

#endif
