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

// Serves an instance manager's request for work: getNextSsn settles which session it works for,
// then that session is asked for a task with the remove-if-idle flag false. That flag is what
// keeps an idle instance manager bound, so a false result here leads to no unbinding and the
// released flag is not looked at. After such a false result session may still be set.
// removeResource takes an instance manager out of the policy, and keepsBoundTep is the test of
// whether a session may keep what it holds.
bool R_MinServices::getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) {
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

// The bound records are tried first, and the free ones are searched if that finds nothing.
// suspendPending and mode concern the bound case alone.
bool R_MinServices::removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) {
    if (!tep) missingTep("tep != 0", __LINE__);
    if (removeBoundedResource(tep, suspendPending, mode) || removeUnboundedResource(tep)) return true;
    LOG4CXX_WARN(logger(), "R_MinServices::removeResource Tep <" << tep->getTepId().c_str()
                                                                 << "> doesn't exist in proportion policy");
    return false;
}

bool R_MinServices::keepsBoundTep(const MinServicesSessionScheduleInfo& entry, uint32_t ssnId) {
    // Asked live from the session, so it can differ from the count stored by the last pass.
    const int32_t holds = entry.m_ssn->getNumTeps();
    const uint32_t allowed = std::max(entry.m_minServices, entry.m_eligibleTeps);
    // The sign is tested before the cast, as a negative count would turn into a huge unsigned one.
    // With minServices 2 and 1 deserved, allowed is 2: holding 2 keeps the instance manager,
    // holding 3 returns false.
    if (holds <= 0 || static_cast<uint32_t>(holds) <= allowed) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::getNextSsn session <"
                                    << ssnId << "> owns no more tep <" << holds << "> than it deserves <"
                                    << entry.m_eligibleTeps << "> minServices <" << entry.m_minServices << ">");
        return true;
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::getNextSsn session <"
                                << ssnId << "> owns more tep <" << holds << "> than it deserves <"
                                << entry.m_eligibleTeps << "> minServices <" << entry.m_minServices << ">");
    return false;
}
