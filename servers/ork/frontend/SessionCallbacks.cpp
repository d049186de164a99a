// The session object's way back to the client: each callback becomes a
// message to the client's session callback object; only the creation report
// goes through the connection.
#include "servers/ork/frontend/Session.h"

#include "servers/ork/frontend/Connection.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/frontend/FrontEndSupport.h"
#include "servers/ork/frontend/SessionLog.h"
#include "base/TextUtil.h"

#include <memory>

namespace frontend {

namespace {

// The mutex is recursive, so a thread that already holds m_lock can enter another method that
// takes it.
typedef std::lock_guard<tranzo::RecursiveFutexMutex> SessionGuard;

}  // namespace

// Reports the new session through the connection under m_lock. A failed report releases the
// session from the connection, but a missing connection only returns the error, since there is
// nothing to be released from.
int32_t Session::sessionCreated(const Ref<ISSN>& session, const AttributeList& attributes) {
    setSsn(session);
    bool connected = false;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        SessionGuard guard(m_lock);
        if (!m_connection) vor::throwError(FRONT_END_LOCK, "", VOR_LOCATION);
        // Set before the call, so that an exception out of the connection's sessionCreated also
        // leads to the release below.
        connected = true;
        const int32_t sent = m_connection->sessionCreated(m_context, session, m_guid, attributes);
        // Cleared only once the report was sent. While it is set, terminate() answers the open
        // creation with a refusal instead of a terminate message.
        if (sent >= 0) m_awaitingCreation = false;
        return sent;
    });
    if (result < 0 && connected) {
        // Left after m_lock is released: the session table's lock is never
        // taken under a session's lock.
        IVorErrorInfo* error = vor::takeLastError();
        // The last error is taken off the thread before this call and put back after it, so the
        // caller still finds the reason for the failed report, whatever the release does to that
        // error.
        releaseFromConnection();
        vor::setLastError(error);
    }
    return result;
}

int32_t Session::sessionSyncUpDone() {
    return VOR_GUARDED([&]() -> int32_t {
        const int sent = logSend("sessionSyncUpDone", initFinished());
        // The arguments are task, session and send result; "0" fills the task's place. Session 7
        // with send result -9 gives "0", "7", "-9".
        if (sent != 0) vor::throwError(MESSAGE_NOT_SENT, "", VOR_LOCATION, {"0", toString(m_id), toString(sent)});
        return 0;
    });
}

int32_t Session::taskAccepted(const ACE_CString& contextId, uint32_t taskId) {
    return VOR_GUARDED([&]() -> int32_t {
        const int sent = logSend("taskAccepted", taskSubmitted(&contextId, taskId));
        if (sent != 0)
            vor::throwError(MESSAGE_NOT_SENT, "", VOR_LOCATION, {toString(taskId), toString(m_id), toString(sent)});
        return 0;
    });
}

int32_t Session::taskRefused(const ACE_CString& contextId, const IVorErrorInfo& error) {
    return VOR_GUARDED([&]() -> int32_t {
        const int sent = logSend("taskRefused", submitTaskFailed(&contextId, &error));
        if (sent != 0) vor::throwError(MESSAGE_NOT_SENT, "", VOR_LOCATION, {"0", toString(m_id), toString(sent)});
        return 0;
    });
}

int32_t Session::taskPersisted(const ACE_CString& contextId, uint32_t taskId) {
    return VOR_GUARDED([&]() -> int32_t {
        // The qualified name reaches the client message of that name, which Session's own
        // taskPersisted hides.
        const int sent = logSend("taskPersisted", IVorORK2APISessionClient::taskPersisted(&contextId, taskId));
        if (sent != 0)
            vor::throwError(MESSAGE_NOT_SENT, "", VOR_LOCATION, {toString(taskId), toString(m_id), toString(sent)});
        return 0;
    });
}

int32_t Session::returnTaskResult(const TaskOutput& output) {
    return VOR_GUARDED([&]() -> int32_t {
        // Held across the send: a concurrent init or break comes before the
        // check or after the message was handed over.
        SessionGuard guard(m_lock);
        // A missing client object gets its own error, so the caller can tell "nobody to send to"
        // from RESULT_NOT_SENT, where a send was tried.
        if (m_proxi == nullptr) {
            LOG4CXX_DEBUG(sessionLogger(), "Session::returnTaskResult(const TaskOutput& task)."
                                               << " Failed - m_proxi is NULL. Parameters m_id='" << m_id
                                               << "', m_guid='" << m_guid.c_str() << "'.");
            vor::throwError(NO_CLIENT_RECEIVER, "", VOR_LOCATION, {toString(output.taskId), toString(m_id)});
        }
        const int sent = logSend("returnTaskResult", taskResult(&output));
        if (sent != 0)
            vor::throwError(RESULT_NOT_SENT, "", VOR_LOCATION,
                            {toString(output.taskId), toString(m_id), toString(sent)});
        return 0;
    });
}

// Sends in list order, skips null entries and stops at the first failure. For A, null, B, C with B
// failing, A has been sent, B's code is returned and C is not tried. m_lock is taken anew for each
// output, so a break may fall between two of them.
int32_t Session::returnTaskResult(const std::vector<TaskOutput*>& outputs) {
    for (const TaskOutput* output : outputs) {
        if (output == nullptr) continue;
        const int32_t result = returnTaskResult(*output);
        // The rest are not sent; the session object sends them again later.
        if (result < 0) return result;
    }
    return 0;
}

int32_t Session::terminate(const ACE_CString& reason, const IVorErrorInfo* error) {
    bool releaseNow = false;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        const VorErrorInfo empty(0, "", "", "", vor::ArgList());
        SessionGuard guard(m_lock);
        // The client still waits for the answer to its creation, so it gets a refusal there and no
        // terminate message.
        if (m_awaitingCreation && m_connection) {
            m_awaitingCreation = false;
            m_connection->refuseCreation(m_context, error ? error : &empty);
            releaseNow = true;
            return 0;
        }
        const bool proxied = m_proxi != nullptr;
        // Here -9 only marks that there was no client object to send to; the block below logs the
        // result of a real send alone.
        const int sent = proxied ? IVorORK2APISessionClient::terminate(&reason, error ? error : &empty) : -9;
        // Sent: the session is released once the message has been written.
        if (sent == 0) return 0;
        if (proxied) logSend("terminate", sent);
        if (proxied || m_channel == nullptr) {
            releaseNow = true;  // the client is gone
        } else {
            // The client has not called init yet: its init sends it.
            m_terminatePending = true;
            m_terminateReason = reason;
        }
        return 0;
    });
    // Done after the guard has ended, for the same lock order as in sessionCreated.
    if (releaseNow) releaseFromConnection();
    return result;
}

int32_t Session::sessionUpdateResult(const ACE_CString& contextId, const SessionUpdateResult& result) {
    return VOR_GUARDED([&]() -> int32_t {
        const int sent = logSend("sessionUpdateResult", updateResult(&contextId, &result));
        if (sent != 0) vor::throwError(UPDATE_RESULT_NOT_SENT, "", VOR_LOCATION, {toString(m_id), toString(sent)});
        return 0;
    });
}

// The send result is only logged; the caller does not learn of a failure.
void Session::suspend() { logSend("suspend", IVorORK2APISessionClient::suspend()); }

void Session::resume() { logSend("resume", IVorORK2APISessionClient::resume()); }

}  // namespace frontend
