#ifndef SERVERS_ORK_POLICYBOOK_H
#define SERVERS_ORK_POLICYBOOK_H

// Steps the share-based policies take alike over their own record types:
// the records differ, the bookkeeping does not. Log lines start with the
// owning policy's class name and go to its logger.
#include "common/logging/ErrorLog.h"
#include "servers/ork/contracts/ISSN.h"
#include "servers/ork/contracts/IVorTep.h"
#include "base/VorException.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>
#include <memory>
#include <mutex>

// The share-based policies' locks: recursive, and two of them taken for
// every dispatch, so taking and letting go of them are in line while
// nobody waits.
using PolicyLock = tranzo::RecursiveFutexMutex;

namespace policybook {

// Takes the instance manager off its session's count (stopping at 0: a
// context removal takes it off again when it completes) and tells the
// session to let it go.
template <class SessionMap, class TepInfo>
void unassignTep(SessionMap& sessions, PolicyLock& sessionsLock, const TepInfo& tepInfo,
                 bool& suspendPending, bool mode, const char* owner, const log4cxx::LoggerPtr& log) {
    const ACE_CString tepId = tepInfo.m_tep->getTepId();
    Ref<ISSN> session;
    {
        std::lock_guard<PolicyLock> guard(sessionsLock);
        auto found = sessions.find(tepInfo.m_ssnId);
        if (found != sessions.end()) {
            if (found->second.m_ownedTeps > 0) --found->second.m_ownedTeps;
            session = found->second.m_ssn;
            LOG4CXX_DEBUG(log, owner << "::unassignTep unassign tep <" << tepId.c_str() << "> from session <"
                                     << tepInfo.m_ssnId << ">, now it occupied tep (" << found->second.m_ownedTeps
                                     << ")");
        }
    }
    if (session) session->removeResource(tepInfo.m_tep, suspendPending, mode);
    LOG4CXX_DEBUG(log, owner << "::unassignTep tep <" << tepId.c_str() << "> is not bound to any session.");
}

// Moves the bound record of the instance manager out of the bound map;
// false when it is not bound.
template <class BoundMap, class TepInfo>
bool takeBound(BoundMap& bound, PolicyLock& boundLock, const ACE_CString& tepId, TepInfo& record) {
    std::lock_guard<PolicyLock> guard(boundLock);
    auto found = bound.find(tepId);
    if (found == bound.end()) return false;
    record = found->second;
    bound.erase(found);
    return true;
}

// Starts the removal of the session context; a refusal is logged at DEBUG only.
inline void removeContext(const char* owner, const char* operation, const Ref<IVorTep>& tep,
                          const log4cxx::LoggerPtr& log) {
    vor::setLastError(nullptr);
    if (tep->removeContext() >= 0) return;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error && log4cxx::Logger::isDebugEnabledFor(log))
        LOG4CXX_DEBUG(log, owner << "::" << operation << " " << vor::errorLogText(*error).c_str());
}

}  // namespace policybook

#endif
