#include "servers/ork/arm/SessionTable.h"

#include "servers/ork/arm/OrkARMSupport.h"
#include "base/TextUtil.h"

using namespace armsupport;

namespace {

const char* const LARGEST_SESSION_ID = "4294967295";

}  // namespace

Ref<ISSN> SessionTable::find(uint32_t sessionId) {
    if (sessionId == 0)
        vor::throwError(ARM_SESSION_ID_INVALID, "", ARM_LOCATION,
                        {toString(sessionId), m_application, LARGEST_SESSION_ID});
    Ref<ISSN> session;
    {
        StateReadHold hold(m_lock);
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

void SessionTable::add(const Ref<ISSN>& session) {
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
    const uint32_t sessionId = session->getId();
    StateWriteHold hold(m_lock);
    if (m_sessions.count(sessionId) != 0)
        vor::throwError(ARM_SESSION_EXISTS, "", ARM_LOCATION, {toString(sessionId), m_application});
    m_sessions[sessionId] = session;
}

void SessionTable::remove(uint32_t sessionId) {
    Ref<ISSN> dropped;
    {
        StateWriteHold hold(m_lock);
        auto found = m_sessions.find(sessionId);
        if (found == m_sessions.end())
            vor::throwError(ARM_SESSION_UNKNOWN, "", ARM_LOCATION, {toString(sessionId), m_application});
        dropped = found->second;
        m_sessions.erase(found);
    }
    // The table's reference goes here, outside the lock: the last one may
    // run the session's destructor.
}

std::vector<Ref<ISSN>> SessionTable::all() {
    std::vector<Ref<ISSN>> sessions;
    StateReadHold hold(m_lock);
    for (const auto& entry : m_sessions) sessions.push_back(entry.second);
    return sessions;
}

std::vector<Ref<ISSN>> SessionTable::present() {
    std::vector<Ref<ISSN>> sessions;
    StateReadHold hold(m_lock);
    for (const auto& entry : m_sessions) {
        if (!entry.second) {
            ARM_ASSERT_FAILED("ssn != 0");
            vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
        }
        sessions.push_back(entry.second);
    }
    return sessions;
}

size_t SessionTable::size() {
    StateReadHold hold(m_lock);
    return m_sessions.size();
}

void SessionTable::emptyEntries() {
    StateWriteHold hold(m_lock);
    for (auto& entry : m_sessions) entry.second = Ref<ISSN>();
}

void SessionTable::waitForOperations() {
    m_lock.lockWrite();
    m_lock.unlockWrite();
}
