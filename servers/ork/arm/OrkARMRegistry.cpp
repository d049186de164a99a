// The resource manager's session table: lookup, entry, removal and the
// session-type check of new sessions.
#include "ARM.h"

#include "OrkARMSupport.h"
#include "TextUtil.h"

using namespace armsupport;

namespace {

// The highest uint32_t value, 2^32 - 1, as text for the error message; valid ids run from 1 up to
// it, since 0 is refused.
const char* const LARGEST_SESSION_ID = "4294967295";

}  // namespace

// Tells three failures apart: id 0, an id not in the table, and an entry whose reference has been
// emptied. The reference is copied under the read lock, so the session outlives a removal by
// another thread.
Ref<ISSN> ARM::findSession(uint32_t sessionId) {
    if (sessionId == 0)
        vor::throwError(ARM_SESSION_ID_INVALID, "", ARM_LOCATION,
                        {toString(sessionId), getApplicationName(), LARGEST_SESSION_ID});
    Ref<ISSN> session;
    {
        StateReadHold hold(m_sessionLock);
        auto found = m_sessions.find(sessionId);
        if (found == m_sessions.end())
            vor::throwError(ARM_SESSION_UNKNOWN, "", ARM_LOCATION, {toString(sessionId)});
        session = found->second;
    }
    // The entries are emptied when the application goes out of service.
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
    return session;
}

void ARM::addSession(const Ref<ISSN>& session) {
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
    const uint32_t sessionId = session->getId();
    // One write hold covers both the test and the insertion, so two threads adding the same id
    // cannot both succeed.
    StateWriteHold hold(m_sessionLock);
    // Counts keys, not live sessions: an emptied entry still occupies its id.
    if (m_sessions.count(sessionId) != 0)
        vor::throwError(ARM_SESSION_EXISTS, "", ARM_LOCATION, {toString(sessionId), getApplicationName()});
    m_sessions[sessionId] = session;
}

void ARM::removeSession(uint32_t sessionId) {
    Ref<ISSN> dropped;
    {
        StateWriteHold hold(m_sessionLock);
        auto found = m_sessions.find(sessionId);
        if (found == m_sessions.end())
            vor::throwError(ARM_SESSION_UNKNOWN, "", ARM_LOCATION, {toString(sessionId), getApplicationName()});
        dropped = found->second;
        m_sessions.erase(found);
    }
    // The table's reference goes here, outside the lock: the last one may
    // run the session's destructor.
}

// An empty type passes unchecked; any other must be known to the application profile.
void ARM::checkSessionType(const ACE_CString& type) {
    if (type.length() == 0) return;
    if (!m_app->hasSessionType(type))
        vor::throwError(ARM_SESSION_TYPE_UNKNOWN, "", ARM_LOCATION, {type, getApplicationName()});
}

// A snapshot that may contain empty references, so callers must test each one before use.
std::vector<Ref<ISSN>> ARM::allSessions() {
    std::vector<Ref<ISSN>> sessions;
    StateReadHold hold(m_sessionLock);
    for (const auto& entry : m_sessions) sessions.push_back(entry.second);
    return sessions;
}

// Appends to the caller's list without clearing it, and skips emptied entries, unlike allSessions.
void ARM::getSessionsInState(std::vector<Ref<ISSN>>& sessions, int32_t state) {
    StateReadHold hold(m_sessionLock);
    for (const auto& entry : m_sessions)
        if (entry.second && entry.second->getState() == state) sessions.push_back(entry.second);
}
