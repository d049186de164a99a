// The proportional-share policy between passes, on the callers' threads:
// the next task of an instance manager, and taking instance managers from
// sessions and freeing or forgetting them.
#include "servers/ork/policies/OrkR_Proportion.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/policies/PolicyBook.h"
#include "base/VorAssert.h"
#include "base/VorException.h"

#include <cstdio>
#include <memory>
#include <string>

bool R_Proportion::getNextTask(Ref<IVorTep> tep, Ref<ITask>& task, Ref<ISSN>& session) {
    return takeNextTask(tep, task, session, true, logger());
}

bool R_Proportion::takeNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session, bool removeIfIdle,
                                const log4cxx::LoggerPtr& log) {
    LOG4CXX_DEBUG(log, "R_Proportion::getNextTask Entered:...");
    if (!tep) missingTep("tep != 0", __LINE__);
    if (!getNextSsn(tep, session)) return false;
    bool released = false;
    const ACE_CString& tepId = tep->getTepId();
    if (session->getNextTask(tep, task, released, removeIfIdle)) {
        LOG4CXX_DEBUG(log, "R_Proportion::getNextTask tep <" << tepId.c_str() << "> got next task <" << task->getId()
                                                             << "> from session <" << session->getId() << ">");
        return true;
    }
    if (!released) {
        LOG4CXX_DEBUG(log, "R_Proportion::getNextTask tep <"
                               << tepId.c_str() << "> couldn't get next task from session <" << session->getId()
                               << ">, but TEP was already removed from session. Did not unbind from session.");
        return false;
    }
    LOG4CXX_DEBUG(log, "R_Proportion::getNextTask tep <" << tepId.c_str() << "> couldn't get next task from session <"
                                                         << session->getId() << ">, unbind from it.");
    TepScheduleInfo record;
    {
        std::lock_guard<std::recursive_mutex> guard(m_boundTepsLock);
        auto found = m_boundTeps.find(tepId);
        if (found != m_boundTeps.end()) record = found->second;
    }
    if (record.m_tep) unbindTep(record, session);
    return false;
}

bool R_Proportion::getNextSsn(const Ref<IVorTep>& tep, Ref<ISSN>& session) {
    const ACE_CString& tepId = tep->getTepId();
    TepScheduleInfo record;
    {
        std::lock_guard<std::recursive_mutex> guard(m_boundTepsLock);
        auto found = m_boundTeps.find(tepId);
        if (found == m_boundTeps.end()) {
            LOG4CXX_DEBUG(logger(), "R_Proportion::getNextSsn exit - TEP <" << tepId.c_str() << "> not in policy.");
            return false;
        }
        record = found->second;
    }
    if (!record.m_tep || record.m_ssnId == 0) {
        char pointer[32];
        std::snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(record.m_tep.get()));
        LOG4CXX_ERROR(logger(), "R_Proportion::getNextSsn exit - TepPtr <" << pointer << ">, AssignedSSN <"
                                                                           << record.m_ssnId << ">.");
        return false;
    }
    SessionScheduleInfo entry;
    bool known = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_sessionsLock);
        auto found = m_sessions.find(record.m_ssnId);
        if (found != m_sessions.end()) {
            entry = found->second;
            known = true;
        }
    }
    if (known) {
        if (entry.m_eligibleTeps >= entry.m_ownedTeps) {
            LOG4CXX_DEBUG(logger(), "R_Proportion::getNextSsn session <" << record.m_ssnId << "> owns no more tep <"
                                                                         << entry.m_ownedTeps << "> than it deserves <"
                                                                         << entry.m_eligibleTeps << ">");
            session = entry.m_ssn;
            return true;
        }
        LOG4CXX_DEBUG(logger(), "R_Proportion::getNextSsn session <" << record.m_ssnId << "> owns more tep <"
                                                                     << entry.m_ownedTeps << "> than it deserves <"
                                                                     << entry.m_eligibleTeps << ">");
        unbindTep(record, entry.m_ssn);
        return false;
    }
    Ref<ISSN> bound = record.m_tep->getSsn();
    if (bound && bound->getId() == record.m_ssnId) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::getNextSsn Session <" << record.m_ssnId
                                                                     << "> is no longer in the policy - unbind TEP<"
                                                                     << tepId.c_str() << ">.");
        unbindTep(record, bound);
        return false;
    }
    // Without a session on the connection there is no id to name.
    LOG4CXX_ERROR(logger(), "R_Proportion::getNextSsn TepInfo for TEP<"
                                << tepId.c_str() << "> indicates AssignedSSN<" << record.m_ssnId
                                << ">, but TEP indicates SSN<" << (bound ? std::to_string(bound->getId()) : "none")
                                << ">.");
    return false;
}

void R_Proportion::removeContext(const char* operation, const Ref<IVorTep>& tep) {
    policybook::removeContext("R_Proportion", operation, tep, logger());
}

void R_Proportion::unbindTep(const TepScheduleInfo& tepInfo, const Ref<ISSN>& session) {
    if (!tepInfo.m_tep) missingTep("tepInfo.m_tep != 0", __LINE__);
    const ACE_CString tepId = tepInfo.m_tep->getTepId();
    const uint32_t id = session->getId();
    if (id != tepInfo.m_ssnId) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::unbindTep TEP <" << tepId.c_str()
                                                                << "> is no longer bound to Session <" << id
                                                                << ">. Return without unbinding.");
        return;
    }
    bool suspendPending = false;
    if (session->hasCommonData()) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::unbindTep session <" << id << "> has setup context in tep <"
                                                                    << tepId.c_str() << ">, remove context first.");
        // The record stays bound until the removal completes (onContextRemoved).
        unassignTep(tepInfo, suspendPending, false);
        removeContext("unbindTep", tepInfo.m_tep);
        return;
    }
    LOG4CXX_DEBUG(logger(), "R_Proportion::unbindTep session <" << id << "> doesn't have context in tep <"
                                                                << tepId.c_str() << ">, move to free tep list now.");
    removeBoundedResource(tepInfo.m_tep, suspendPending, false);
    removeContext("unbindTep", tepInfo.m_tep);
    addResource(tepInfo.m_tep);
}

void R_Proportion::unassignTep(const TepScheduleInfo& tepInfo, bool& suspendPending, bool mode) {
    if (!tepInfo.m_tep) missingTep("tepInfo.m_tep != 0", __LINE__);
    policybook::unassignTep(m_sessions, m_sessionsLock, tepInfo, suspendPending, mode, "R_Proportion", logger());
}

bool R_Proportion::removeBoundedResource(const Ref<IVorTep>& tep, bool& suspendPending, bool mode) {
    const ACE_CString tepId = tep->getTepId();
    TepScheduleInfo record;
    if (!policybook::takeBound(m_boundTeps, m_boundTepsLock, tepId, record)) return false;
    LOG4CXX_DEBUG(logger(), "R_Proportion::removeBoundedResource Removed bounded tep <" << tepId.c_str() << ">");
    unassignTep(record, suspendPending, mode);
    return true;
}

bool R_Proportion::removeUnboundedResource(const Ref<IVorTep>& tep) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_freeTepsLock);
        if (!m_freeTeps.erase(tep.get())) return false;
        --m_numFreeTeps;
    }
    LOG4CXX_DEBUG(logger(), "R_Proportion::removeUnboundedResource Removed unbounded tep <" << tep->getTepId().c_str()
                                                                                           << ">");
    return true;
}

bool R_Proportion::removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) {
    if (!tep) missingTep("tep != 0", __LINE__);
    if (removeBoundedResource(tep, suspendPending, mode) || removeUnboundedResource(tep)) return true;
    LOG4CXX_DEBUG(logger(), "R_Proportion::removeResource Tep <" << tep->getTepId().c_str()
                                                                 << "> doesn't exist in proportion policy");
    return false;
}

void R_Proportion::returnResources(std::vector<Ref<IVorTep>> teps) {
    LOG4CXX_DEBUG(logger(), "R_Proportion::returnResources return total tep " << teps.size());
    for (const Ref<IVorTep>& tep : teps) {
        // A hole in the list does not keep the rest from being freed.
        if (!tep) {
            vor::assertFailed("tep != 0", "OrkR_Proportion", __LINE__);
            continue;
        }
        const ACE_CString tepId = tep->getTepId();
        Ref<ISSN> session = tep->getSsn();
        if (session && session->hasCommonData()) {
            LOG4CXX_DEBUG(logger(), "R_Proportion::returnResources session <"
                                        << session->getId() << "> has setup context in tep <" << tepId.c_str()
                                        << ">, remove context first.");
            removeContext("returnResources", tep);
            continue;
        }
        if (session)
            LOG4CXX_DEBUG(logger(), "R_Proportion::returnResources session <"
                                        << session->getId() << "> doesn't have context in tep <" << tepId.c_str()
                                        << ">, move to free tep list now.");
        bool suspendPending = false;
        removeBoundedResource(tep, suspendPending, false);
        removeContext("returnResources", tep);
        addResource(tep);
    }
}

void R_Proportion::onContextRemoved(Ref<IVorTep> tep) {
    if (!tep) missingTep("tep != 0", __LINE__);
    bool suspendPending = false;
    if (removeBoundedResource(tep, suspendPending, false)) addResource(tep);
    LOG4CXX_DEBUG(logger(), "R_Proportion::onContextRemoved tep <" << tep->getTepId().c_str() << "> unbounded.");
}
