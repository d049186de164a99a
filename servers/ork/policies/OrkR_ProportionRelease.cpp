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

// Hands an instance manager its next task and unbinds it when its session has let it go.
// takeNextTask finds the session through getNextSsn, asks it for a task, and on an empty answer
// uses the released flag to decide whether the policy's own record must follow. The remove-if-idle
// flag and the logger are parameters, so a derived policy can reuse the steps while keeping idle
// instance managers bound. keepsBoundTep compares the counts that the last pass stored.
bool R_Proportion::getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) {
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
    // Without the session's word that it released the instance manager, the bound record is left
    // alone.
    if (!released) {
        LOG4CXX_DEBUG(log, "R_Proportion::getNextTask tep <"
                               << tepId.c_str() << "> couldn't get next task from session <" << session->getId()
                               << ">, but TEP was already removed from session. Did not unbind from session.");
        return false;
    }
    LOG4CXX_DEBUG(log, "R_Proportion::getNextTask tep <" << tepId.c_str() << "> couldn't get next task from session <"
                                                         << session->getId() << ">, unbind from it.");
    // Copied under the lock, which is dropped before unbindTep runs. The record stays empty if
    // another thread removed the entry in the meantime, and there is then nothing to unbind.
    TepScheduleInfo record;
    {
        std::lock_guard<PolicyLock> guard(m_boundTepsLock);
        auto found = m_boundTeps.find(tepId);
        if (found != m_boundTeps.end()) record = found->second;
    }
    if (record.m_tep) unbindTep(record, session);
    // False even after a successful unbinding: the caller has no task, though session may still be
    // set.
    return false;
}

bool R_Proportion::removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) {
    if (!tep) missingTep("tep != 0", __LINE__);
    // An instance manager found among the bound ones is not looked for among the free ones; false
    // means neither search found it.
    if (removeBoundedResource(tep, suspendPending, mode) || removeUnboundedResource(tep)) return true;
    LOG4CXX_DEBUG(logger(), "R_Proportion::removeResource Tep <" << tep->getTepId().c_str()
                                                                 << "> doesn't exist in proportion policy");
    return false;
}

bool R_Proportion::keepsBoundTep(const SessionScheduleInfo& entry, uint32_t ssnId) {
    // Equal counts keep the instance manager. Deserving 2 and owning 2 returns true; once a pass
    // lowers the deserved number to 1, the same session gets false.
    if (entry.m_eligibleTeps >= entry.m_ownedTeps) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::getNextSsn session <" << ssnId << "> owns no more tep <"
                                                                     << entry.m_ownedTeps << "> than it deserves <"
                                                                     << entry.m_eligibleTeps << ">");
        return true;
    }
    LOG4CXX_DEBUG(logger(), "R_Proportion::getNextSsn session <" << ssnId << "> owns more tep <" << entry.m_ownedTeps
                                                                 << "> than it deserves <" << entry.m_eligibleTeps
                                                                 << ">");
    return false;
}
