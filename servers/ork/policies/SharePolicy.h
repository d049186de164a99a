#ifndef SERVERS_ORK_SHAREPOLICY_H
#define SERVERS_ORK_SHAREPOLICY_H

// What the two share-based policies (proportional share and minimum services)
// hold and do alike: their containers and settings, their scheduling thread,
// the choice of a bound instance manager's next session, and how they take
// in, unbind, free and forget instance managers and sessions. Their passes,
// whether a session may keep a bound instance manager (keepsBoundTep) and
// the sessions' records differ; those stay with each policy. Log lines start
// with the policy's own class name and go to its logger, as its traits give.
//
// Traits: Name ("R_Proportion"), Unit (the name errors are located with),
// SchedulingName ("Proportional Share Scheduling") and LogsThreadSteps (the
// thread's entry and end lines), logger(), firstCpuFactor() (the
// process-wide first cpu factor), SessionInfo, TepInfo, and FreeKey with
// freeKeyOf(record) and keyOf(tep): what identifies an instance manager in
// the free list.
#include "servers/ork/contracts/IPolicy.h"
#include "servers/ork/policies/FreeTepList.h"
#include "servers/ork/policies/PolicyBook.h"
#include "servers/ork/policies/PolicySchedulingThread.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "messaging/aio/CompletionEngine.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The totals of one scheduling pass.
class SharePassTotals {
public:
    SharePassTotals() = default;
    SharePassTotals(const SharePassTotals&) = default;
    SharePassTotals& operator=(const SharePassTotals&) = default;
    virtual ~SharePassTotals() = default;

    // Instance managers known at the start of the pass, bound plus free.
    uint32_t m_totalTeps = 0;
    // Over the sessions with work.
    uint32_t m_totalPriority = 0;
    uint32_t m_totalTasks = 0;
    // Instance managers not yet shared out in this pass.
    uint32_t m_leftoverTeps = 0;
};

// One session as a share-based policy schedules it.
class SessionShareInfo {
public:
    SessionShareInfo() = default;
    SessionShareInfo(const SessionShareInfo&) = default;
    SessionShareInfo& operator=(const SessionShareInfo&) = default;
    virtual ~SessionShareInfo() = default;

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

// One instance manager as a share-based policy schedules it.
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

template <class Traits>
class SharePolicy : public IPolicy {
public:
    typedef typename Traits::SessionInfo SessionInfo;
    typedef typename Traits::TepInfo TepInfo;

    // Not on the scheduling thread, which cannot wait for itself.
    void destory() override;
    // An instance manager the policy already holds is not added again.
    void addResource(Ref<IVorTep> tep) override;
    void returnResources(std::vector<Ref<IVorTep>> teps) override;
    void onContextRemoved(Ref<IVorTep> tep) override;
    void removeSession(Ref<ISSN> session) override;

    virtual void startThread();
    // Ends the thread after its current pass and waits for it; once.
    virtual void stopThread();
    virtual bool wake();

protected:
    static const log4cxx::LoggerPtr& logger() { return Traits::logger(); }
    // The errors of a missing argument, after the soft assertion where one is named.
    [[noreturn]] static void missingTep(const char* condition, long line);
    [[noreturn]] static void missingSession(const char* condition, long line);

    void recordCpuFactor(float cpuFactor);
    // The scheduling thread: a pass, then a wait for the interval or a wake,
    // until stopped; nothing escapes it (a failure becomes the thread's last
    // error). What a pass sends completes when the pass ends.
    void schedulingThread();
    // The session an instance manager bound by the policy serves next:
    // false (and the instance manager unbound) when its session holds more
    // than it deserves or has left the policy.
    bool getNextSsn(const Ref<IVorTep>& tep, Ref<ISSN>& session);
    // Whether the session may keep the bound instance manager (logged).
    virtual bool keepsBoundTep(const SessionInfo& entry, uint32_t ssnId) = 0;
    void unbindTep(const TepInfo& tepInfo, const Ref<ISSN>& session);
    void unassignTep(const TepInfo& tepInfo, bool& suspendPending, bool mode);
    bool removeBoundedResource(const Ref<IVorTep>& tep, bool& suspendPending, bool mode);
    bool removeUnboundedResource(const Ref<IVorTep>& tep);
    // Starts the removal of the session context; a refusal is logged at DEBUG only.
    void removeContext(const char* operation, const Ref<IVorTep>& tep);

    // The thread and its auto-reset wake event.
    PolicySchedulingThread m_scheduler;
    Ref<IARM> m_arm;
    std::map<uint32_t, SessionInfo> m_sessions;
    PolicyLock m_sessionsLock;
    FreeTepList<TepInfo, typename Traits::FreeKey, &Traits::freeKeyOf> m_freeTeps;
    int32_t m_numFreeTeps = 0;
    PolicyLock m_freeTepsLock;
    std::map<ACE_CString, TepInfo> m_boundTeps;
    PolicyLock m_boundTepsLock;
    float m_taskHighWaterMark = 1.0f;
    float m_taskLowWaterMark = 0.0f;
    int32_t m_sessionSchedulingInterval = 500;
    uint32_t m_numOfPreloadedServices = 0;
    // Binds the instance manager freed last first (ORK_LAST_FREED_FIRST).
    bool m_lastFreedFirst = false;
    std::atomic<bool> m_mixedCpuFactors{false};

private:
    virtual void pass() = 0;
};

namespace sharepolicy {

const int32_t SESSION_MISSING = static_cast<int32_t>(0x89007d18);   // 32024
const int32_t LEASE_MISSING = static_cast<int32_t>(0x89007d1b);     // 32027
const int32_t INSTANCE_MISSING = static_cast<int32_t>(0x890084d1);  // 34001

}  // namespace sharepolicy

template <class Traits>
void SharePolicy<Traits>::missingTep(const char* condition, long line) {
    vor::assertFailed(condition, Traits::Unit, line);
    vor::throwError(sharepolicy::INSTANCE_MISSING, "", vor::location(Traits::Unit, line));
}

template <class Traits>
void SharePolicy<Traits>::missingSession(const char* condition, long line) {
    vor::assertFailed(condition, Traits::Unit, line);
    vor::throwError(sharepolicy::SESSION_MISSING, "", vor::location(Traits::Unit, line));
}

template <class Traits>
void SharePolicy<Traits>::startThread() {
    LOG4CXX_DEBUG(logger(), Traits::Name << "::startThread Entered:...");
    m_scheduler.start([this] { schedulingThread(); });
    LOG4CXX_DEBUG(logger(), Traits::Name << "::startThread Finished:...");
}

template <class Traits>
void SharePolicy<Traits>::stopThread() {
    LOG4CXX_DEBUG(logger(), Traits::Name << "::stopThread Entered:...");
    m_scheduler.stop();
    LOG4CXX_DEBUG(logger(), Traits::Name << "::stopThread Finished:...");
}

template <class Traits>
bool SharePolicy<Traits>::wake() {
    m_scheduler.wake();
    return true;
}

template <class Traits>
void SharePolicy<Traits>::destory() {
    LOG4CXX_DEBUG(logger(), Traits::Name << "::destory Entered:...");
    const bool onSchedulingThread = m_scheduler.isSchedulingThread();
    VOR_ASSERT(!onSchedulingThread);
    // The thread cannot wait for itself to end: the policy stays as it is.
    if (onSchedulingThread) return;
    stopThread();
    {
        std::lock_guard<PolicyLock> guard(m_sessionsLock);
        m_sessions.clear();
    }
    {
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        m_freeTeps.clear();
        m_numFreeTeps = 0;
    }
    {
        std::lock_guard<PolicyLock> guard(m_boundTepsLock);
        m_boundTeps.clear();
    }
    m_arm = Ref<IARM>();
    LOG4CXX_DEBUG(logger(), Traits::Name << "::destory Finished:...");
    delete this;
}

template <class Traits>
void SharePolicy<Traits>::addResource(Ref<IVorTep> tep) {
    if (!tep) missingTep("tep != 0", __LINE__);
    const ACE_CString tepId = tep->getTepId();
    if (!tep->isAvailable()) {
        LOG4CXX_DEBUG(logger(), Traits::Name << "::addResource tepId: <" << tepId.c_str()
                                             << "> not valid.  Not added to policy");
        return;
    }
    Ref<IXrmRes> lease = tep->getXrmRes();
    if (!lease) {
        vor::assertFailed("xrmRes != 0", Traits::Unit, __LINE__);
        vor::throwError(sharepolicy::LEASE_MISSING, "", VOR_LOCATION);
    }
    TepInfo record;
    record.m_tep = tep;
    record.m_cpuFactor = lease->getCpuFactor();
    record.m_ssnId = 0;
    recordCpuFactor(record.m_cpuFactor);

    size_t held = 0;
    {
        // Both lists at once (bound before free): a caller that returns an
        // instance manager already freed by a concurrent unbind must not give
        // it a second record, which a pass could hand to two sessions.
        std::lock_guard<PolicyLock> boundGuard(m_boundTepsLock);
        std::lock_guard<PolicyLock> freeGuard(m_freeTepsLock);
        if (m_boundTeps.count(tepId) != 0 || !m_freeTeps.add(record, m_lastFreedFirst)) {
            LOG4CXX_DEBUG(logger(), Traits::Name << "::addResource tep <" << tepId.c_str()
                                                 << "> is already in the policy, not added again.");
            return;
        }
        held = m_boundTeps.size() + static_cast<size_t>(m_numFreeTeps);
        ++m_numFreeTeps;
    }
    bool sessionsExist = false;
    {
        std::lock_guard<PolicyLock> guard(m_sessionsLock);
        sessionsExist = !m_sessions.empty();
    }
    if (sessionsExist && held == 0) {
        LOG4CXX_DEBUG(logger(), Traits::Name
                                    << "::addResource First tep to add in while sessions are pending, start scheduling .");
        wake();
    }
    LOG4CXX_DEBUG(logger(), Traits::Name << "::addResource Added tep <" << tepId.c_str() << "> with cpu factor <"
                                         << record.m_cpuFactor << ">");
}

template <class Traits>
void SharePolicy<Traits>::recordCpuFactor(float cpuFactor) {
    std::atomic<float>& firstCpuFactor = Traits::firstCpuFactor();
    float first = firstCpuFactor.load();
    if (first == 0.0f) {
        // Only the first caller to find it unset sets it.
        firstCpuFactor.compare_exchange_strong(first, cpuFactor);
        return;
    }
    if (cpuFactor != first) m_mixedCpuFactors = true;
}

template <class Traits>
void SharePolicy<Traits>::removeSession(Ref<ISSN> session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    const uint32_t id = session->getId();
    bool removed = false;
    {
        std::lock_guard<PolicyLock> guard(m_sessionsLock);
        removed = m_sessions.erase(id) != 0;
    }
    if (removed) LOG4CXX_DEBUG(logger(), Traits::Name << "::removeSession Removed session <" << id << ">");
}

template <class Traits>
void SharePolicy<Traits>::removeContext(const char* operation, const Ref<IVorTep>& tep) {
    policybook::removeContext(Traits::Name, operation, tep, logger());
}

template <class Traits>
void SharePolicy<Traits>::unbindTep(const TepInfo& tepInfo, const Ref<ISSN>& session) {
    if (!tepInfo.m_tep) missingTep("tepInfo.m_tep != 0", __LINE__);
    const ACE_CString tepId = tepInfo.m_tep->getTepId();
    const uint32_t id = session->getId();
    if (id != tepInfo.m_ssnId) {
        LOG4CXX_DEBUG(logger(), Traits::Name << "::unbindTep TEP <" << tepId.c_str()
                                             << "> is no longer bound to Session <" << id
                                             << ">. Return without unbinding.");
        return;
    }
    bool suspendPending = false;
    if (session->hasCommonData()) {
        LOG4CXX_DEBUG(logger(), Traits::Name << "::unbindTep session <" << id << "> has setup context in tep <"
                                             << tepId.c_str() << ">, remove context first.");
        // The record stays bound until the removal completes (onContextRemoved).
        unassignTep(tepInfo, suspendPending, false);
        removeContext("unbindTep", tepInfo.m_tep);
        return;
    }
    LOG4CXX_DEBUG(logger(), Traits::Name << "::unbindTep session <" << id << "> doesn't have context in tep <"
                                         << tepId.c_str() << ">, move to free tep list now.");
    removeBoundedResource(tepInfo.m_tep, suspendPending, false);
    removeContext("unbindTep", tepInfo.m_tep);
    addResource(tepInfo.m_tep);
}

template <class Traits>
void SharePolicy<Traits>::unassignTep(const TepInfo& tepInfo, bool& suspendPending, bool mode) {
    if (!tepInfo.m_tep) missingTep("tepInfo.m_tep != 0", __LINE__);
    policybook::unassignTep(m_sessions, m_sessionsLock, tepInfo, suspendPending, mode, Traits::Name, logger());
}

template <class Traits>
bool SharePolicy<Traits>::removeBoundedResource(const Ref<IVorTep>& tep, bool& suspendPending, bool mode) {
    const ACE_CString tepId = tep->getTepId();
    TepInfo record;
    if (!policybook::takeBound(m_boundTeps, m_boundTepsLock, tepId, record)) return false;
    LOG4CXX_DEBUG(logger(), Traits::Name << "::removeBoundedResource Removed bounded tep <" << tepId.c_str() << ">");
    unassignTep(record, suspendPending, mode);
    return true;
}

template <class Traits>
bool SharePolicy<Traits>::removeUnboundedResource(const Ref<IVorTep>& tep) {
    {
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        if (!m_freeTeps.erase(Traits::keyOf(tep))) return false;
        --m_numFreeTeps;
    }
    LOG4CXX_DEBUG(logger(), Traits::Name << "::removeUnboundedResource Removed unbounded tep <"
                                         << tep->getTepId().c_str() << ">");
    return true;
}

template <class Traits>
void SharePolicy<Traits>::returnResources(std::vector<Ref<IVorTep>> teps) {
    LOG4CXX_DEBUG(logger(), Traits::Name << "::returnResources return total tep " << teps.size());
    for (const Ref<IVorTep>& tep : teps) {
        // A hole in the list does not keep the rest from being freed.
        if (!tep) {
            vor::assertFailed("tep != 0", Traits::Unit, __LINE__);
            continue;
        }
        const ACE_CString tepId = tep->getTepId();
        Ref<ISSN> session = tep->getSsn();
        if (session && session->hasCommonData()) {
            LOG4CXX_DEBUG(logger(), Traits::Name << "::returnResources session <" << session->getId()
                                                 << "> has setup context in tep <" << tepId.c_str()
                                                 << ">, remove context first.");
            removeContext("returnResources", tep);
            continue;
        }
        if (session)
            LOG4CXX_DEBUG(logger(), Traits::Name << "::returnResources session <" << session->getId()
                                                 << "> doesn't have context in tep <" << tepId.c_str()
                                                 << ">, move to free tep list now.");
        bool suspendPending = false;
        removeBoundedResource(tep, suspendPending, false);
        removeContext("returnResources", tep);
        addResource(tep);
    }
}

template <class Traits>
void SharePolicy<Traits>::onContextRemoved(Ref<IVorTep> tep) {
    if (!tep) missingTep("tep != 0", __LINE__);
    bool suspendPending = false;
    if (removeBoundedResource(tep, suspendPending, false)) addResource(tep);
    LOG4CXX_DEBUG(logger(), Traits::Name << "::onContextRemoved tep <" << tep->getTepId().c_str() << "> unbounded.");
}

template <class Traits>
void SharePolicy<Traits>::schedulingThread() {
    try {
        if (Traits::LogsThreadSteps) LOG4CXX_DEBUG(logger(), Traits::Name << "::schedulingThread Entered:...");
        LOG4CXX_DEBUG(logger(), Traits::Name << "::schedulingThread " << Traits::SchedulingName << " ...");
        for (;;) {
            try {
                // What a pass sends goes out at once and completes here when
                // the pass ends, holding no lock, not on a messaging thread
                // woken for each send (a second message to the same instance
                // manager would wait for that thread).
                aio::CallerCompletions sendCompletions;
                pass();
            } catch (...) {
                LOG4CXX_DEBUG(logger(), Traits::Name << "::schedulingThread catch exception ...");
            }
            if (m_scheduler.waitNext(m_sessionSchedulingInterval)) break;
        }
        if (Traits::LogsThreadSteps) LOG4CXX_DEBUG(logger(), Traits::Name << "::schedulingThread Finished:...");
    } catch (VorException* exception) {
        vor::storeCaught(exception);
    } catch (const std::exception& exception) {
        vor::storeCaught(exception, VOR_LOCATION);
    } catch (...) {
        vor::storeCaughtUnknown(VOR_LOCATION);
    }
    LOG4CXX_DEBUG(logger(), Traits::Name << "::schedulingThread " << Traits::SchedulingName << " Exit ...");
}

template <class Traits>
bool SharePolicy<Traits>::getNextSsn(const Ref<IVorTep>& tep, Ref<ISSN>& session) {
    // The connection's id is set as it is made and the caller holds the connection: no copy per task.
    const ACE_CString& tepId = tep->getTepId();
    TepInfo record;
    {
        std::lock_guard<PolicyLock> guard(m_boundTepsLock);
        auto found = m_boundTeps.find(tepId);
        if (found == m_boundTeps.end()) {
            LOG4CXX_DEBUG(logger(), Traits::Name << "::getNextSsn exit - TEP <" << tepId.c_str() << "> not in policy.");
            return false;
        }
        record = found->second;
    }
    if (!record.m_tep || record.m_ssnId == 0) {
        char pointer[32];
        std::snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(record.m_tep.get()));
        LOG4CXX_ERROR(logger(), Traits::Name << "::getNextSsn exit - TepPtr <" << pointer << ">, AssignedSSN <"
                                             << record.m_ssnId << ">.");
        return false;
    }
    SessionInfo entry;
    bool known = false;
    {
        std::lock_guard<PolicyLock> guard(m_sessionsLock);
        auto found = m_sessions.find(record.m_ssnId);
        if (found != m_sessions.end()) {
            entry = found->second;
            known = true;
        }
    }
    if (known) {
        if (keepsBoundTep(entry, record.m_ssnId)) {
            session = entry.m_ssn;
            return true;
        }
        unbindTep(record, entry.m_ssn);
        return false;
    }
    Ref<ISSN> bound = record.m_tep->getSsn();
    if (bound && bound->getId() == record.m_ssnId) {
        LOG4CXX_DEBUG(logger(), Traits::Name << "::getNextSsn Session <" << record.m_ssnId
                                             << "> is no longer in the policy - unbind TEP<" << tepId.c_str()
                                             << ">.");
        unbindTep(record, bound);
        return false;
    }
    // Without a session on the connection there is no id to name.
    LOG4CXX_ERROR(logger(), Traits::Name << "::getNextSsn TepInfo for TEP<" << tepId.c_str()
                                         << "> indicates AssignedSSN<" << record.m_ssnId << ">, but TEP indicates SSN<"
                                         << (bound ? std::to_string(bound->getId()) : "none") << ">.");
    return false;
}

#endif
