// The minimum-services policy between passes, on the callers' threads: the
// next task of an instance manager, and taking instance managers from
// sessions and freeing or forgetting them. Idle instance managers stay
// bound; only a session holding more than it deserves loses one.
#include "servers/ork/policies/OrkR_MinServices.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/policies/PolicyBook.h"
#include "base/VorAssert.h"
#include "base/VorException.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

bool R_MinServices::getNextTask(Ref<IVorTep> tep, Ref<ITask>& task, Ref<ISSN>& session) {
    LOG4CXX_DEBUG(logger(), "R_MinServices::getNextTask Entered:...");
    if (!tep) missingTep("tep != 0", __LINE__);
    if (!getNextSsn(tep, session)) return false;
    bool released = false;
    const ACE_CString tepId = tep->getTepId();
    if (session->getNextTask(tep, task, released, false)) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::getNextTask tep <" << tepId.c_str() << "> got next task <"
                                                                   << task->getId() << "> from session <"
                                                                   << session->getId() << ">");
        return true;
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::getNextTask tep <"
                                << tepId.c_str() << "> couldn't get next task from session <" << session->getId()
                                << ">, but TEP was already removed from session. Did not unbind from session.");
    return false;
}

bool R_MinServices::getNextSsn(const Ref<IVorTep>& tep, Ref<ISSN>& session) {
    const ACE_CString tepId = tep->getTepId();
    MinServicesTepScheduleInfo record;
    {
        std::lock_guard<std::recursive_mutex> guard(m_boundTepsLock);
        auto found = m_boundTeps.find(tepId);
        if (found == m_boundTeps.end()) {
            LOG4CXX_DEBUG(logger(), "R_MinServices::getNextSsn exit - TEP <" << tepId.c_str() << "> not in policy.");
            return false;
        }
        record = found->second;
    }
    if (!record.m_tep || record.m_ssnId == 0) {
        char pointer[32];
        std::snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(record.m_tep.get()));
        LOG4CXX_ERROR(logger(), "R_MinServices::getNextSsn exit - TepPtr <" << pointer << ">, AssignedSSN <"
                                                                            << record.m_ssnId << ">.");
        return false;
    }
    MinServicesSessionScheduleInfo entry;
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
        const int32_t holds = entry.m_ssn->getNumTeps();
        const uint32_t allowed = std::max(entry.m_minServices, entry.m_eligibleTeps);
        if (holds <= 0 || static_cast<uint32_t>(holds) <= allowed) {
            LOG4CXX_DEBUG(logger(), "R_MinServices::getNextSsn session <"
                                        << record.m_ssnId << "> owns no more tep <" << holds << "> than it deserves <"
                                        << entry.m_eligibleTeps << "> minServices <" << entry.m_minServices << ">");
            session = entry.m_ssn;
            return true;
        }
        LOG4CXX_DEBUG(logger(), "R_MinServices::getNextSsn session <"
                                    << record.m_ssnId << "> owns more tep <" << holds << "> than it deserves <"
                                    << entry.m_eligibleTeps << "> minServices <" << entry.m_minServices << ">");
        unbindTep(record, entry.m_ssn);
        return false;
    }
    Ref<ISSN> bound = record.m_tep->getSsn();
    if (bound && bound->getId() == record.m_ssnId) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::getNextSsn Session <" << record.m_ssnId
                                                                      << "> is no longer in the policy - unbind TEP<"
                                                                      << tepId.c_str() << ">.");
        unbindTep(record, bound);
        return false;
    }
    // Without a session on the connection there is no id to name.
    LOG4CXX_ERROR(logger(), "R_MinServices::getNextSsn TepInfo for TEP<"
                                << tepId.c_str() << "> indicates AssignedSSN<" << record.m_ssnId
                                << ">, but TEP indicates SSN<" << (bound ? std::to_string(bound->getId()) : "none")
                                << ">.");
    return false;
}

void R_MinServices::removeContext(const char* operation, const Ref<IVorTep>& tep) {
    policybook::removeContext("R_MinServices", operation, tep, logger());
}

void R_MinServices::unbindTep(const MinServicesTepScheduleInfo& tepInfo, const Ref<ISSN>& session) {
    if (!tepInfo.m_tep) missingTep("tepInfo.m_tep != 0", __LINE__);
    const ACE_CString tepId = tepInfo.m_tep->getTepId();
    const uint32_t id = session->getId();
    if (id != tepInfo.m_ssnId) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::unbindTep TEP <" << tepId.c_str()
                                                                 << "> is no longer bound to Session <" << id
                                                                 << ">. Return without unbinding.");
        return;
    }
    bool suspendPending = false;
    if (session->hasCommonData()) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::unbindTep session <" << id << "> has setup context in tep <"
                                                                     << tepId.c_str() << ">, remove context first.");
        // The record stays bound until the removal completes (onContextRemoved).
        unassignTep(tepInfo, suspendPending, false);
        removeContext("unbindTep", tepInfo.m_tep);
        return;
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::unbindTep session <" << id << "> doesn't have context in tep <"
                                                                 << tepId.c_str() << ">, move to free tep list now.");
    removeBoundedResource(tepInfo.m_tep, suspendPending, false);
    removeContext("unbindTep", tepInfo.m_tep);
    addResource(tepInfo.m_tep);
}

void R_MinServices::returnResources(std::vector<Ref<IVorTep>> teps) {
    LOG4CXX_DEBUG(logger(), "R_MinServices::returnResources return total tep " << teps.size());
    for (const Ref<IVorTep>& tep : teps) {
        // A hole in the list does not keep the rest from being freed.
        if (!tep) {
            vor::assertFailed("tep != 0", "OrkR_MinServices", __LINE__);
            continue;
        }
        const ACE_CString tepId = tep->getTepId();
        Ref<ISSN> session = tep->getSsn();
        if (session && session->hasCommonData()) {
            LOG4CXX_DEBUG(logger(), "R_MinServices::returnResources session <"
                                        << session->getId() << "> has setup context in tep <" << tepId.c_str()
                                        << ">, remove context first.");
            removeContext("returnResources", tep);
            continue;
        }
        if (session)
            LOG4CXX_DEBUG(logger(), "R_MinServices::returnResources session <"
                                        << session->getId() << "> doesn't have context in tep <" << tepId.c_str()
                                        << ">, move to free tep list now.");
        bool suspendPending = false;
        removeBoundedResource(tep, suspendPending, false);
        removeContext("returnResources", tep);
        addResource(tep);
    }
}

void R_MinServices::onContextRemoved(Ref<IVorTep> tep) {
    if (!tep) missingTep("tep != 0", __LINE__);
    bool suspendPending = false;
    if (removeBoundedResource(tep, suspendPending, false)) addResource(tep);
    LOG4CXX_DEBUG(logger(), "R_MinServices::onContextRemoved tep <" << tep->getTepId().c_str() << "> unbounded.");
}

bool R_MinServices::removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) {
    if (!tep) missingTep("tep != 0", __LINE__);
    if (removeBoundedResource(tep, suspendPending, mode) || removeUnboundedResource(tep)) return true;
    LOG4CXX_WARN(logger(), "R_MinServices::removeResource Tep <" << tep->getTepId().c_str()
                                                                 << "> doesn't exist in proportion policy");
    return false;
}
