// The client session: its binding to a connection and channel, and the
// client's requests, each forwarded to the session object and answered.
#include "servers/ork/frontend/Session.h"

#include "servers/ork/arm/ARMManager.h"
#include "messaging/core/Channel.h"
#include "servers/ork/frontend/ChannelReceiver.h"
#include "servers/ork/frontend/Connection.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/frontend/FrontEndSupport.h"
#include "messaging/calls/Proxy.h"
#include "interfaces/client/ReceiverNames.h"
#include "servers/ork/frontend/SessionLog.h"
#include "messaging/calls/Stub.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorLog.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <memory>
#include <new>
#include <typeinfo>

namespace frontend {

namespace {

// The mutex is recursive because locked code here calls methods that lock again: channelEnded
// holds it across detach, which takes it a second time.
typedef std::lock_guard<tranzo::RecursiveFutexMutex> SessionGuard;
// Owns an error taken from the thread or made here, so every early return frees it.
typedef std::unique_ptr<IVorErrorInfo> Error;

// The cast makes the code negative, as the top bit is set, and the low 16 bits 0x7d18 are the
// message number 32024.
const int32_t SESSION_MISSING = static_cast<int32_t>(0x89007d18);  // 32024: the request has no session object

// Sent when a submit or update did not arrive whole or lacks an argument; the text below goes with
// a request refused because the front end is halted.
const char* const NOT_WHOLE = "Error - OS failed to allocate requested amount of data.";
const char* const NO_TASK_RESOURCES = "Error - insufficient task resources.";

// Logs a failed request's error (ERROR) and the failed call (DEBUG).
void logFailure(const char* operation, const IVorErrorInfo& error) {
    vor::logError(sessionLogger(), log4cxx::Level::getError(), error);
    // The sign decides the severity: SESSION_MISSING is negative and is logged as sev 1, while a
    // code of zero or above gives sev 0.
    const int32_t code = error.getCode();
    LOG4CXX_DEBUG(sessionLogger(), operation << " Failed: hr: <" << code << "> sev: <" << (code < 0 ? 1 : 0)
                                             << "> code: <" << vor::messageId(code) << ">");
}

}  // namespace

Ref<Session> Session::create(const ACE_CString& guid, const ACE_CString& contextId, bool awaitingCreation) {
    Ref<Session> session(new (std::nothrow) Session(guid, contextId, awaitingCreation));
    if (session) session->destroy();  // the constructor's reference: the holder above stays
    return session;
}

Session::Session(const ACE_CString& guid, const ACE_CString& contextId, bool awaitingCreation)
    : IVorORK2APISessionClient(nullptr), m_guid(guid), m_context(contextId), m_id(0), m_channel(nullptr),
      m_proxi(nullptr), m_stub(nullptr), m_terminatePending(false), m_awaitingCreation(awaitingCreation) {}

// The channel parts go first, through cleanComm, which must not run under m_lock because it
// releases them after detach has let the lock go.
Session::~Session() {
    cleanComm();
    SessionGuard guard(m_lock);
    m_connection = nullptr;
    m_ssn = nullptr;
}

// A null session object resets the id to 0, so id and object change together.
void Session::setSsn(const Ref<ISSN>& session) {
    m_ssn = session;
    m_id = session ? session->getId() : 0;
}

Ref<ISSN> Session::getSsn() { return m_ssn; }

// Returns a copy made under the lock, because bindTo hands m_guid to the binding helper, which may
// replace it when the channel already holds that name.
ACE_CString Session::getGuid() {
    SessionGuard guard(m_lock);
    return m_guid;
}

ACE_CString Session::getAppName() {
    SessionGuard guard(m_lock);
    return m_appName;
}

Ref<Connection> Session::getConnection() {
    SessionGuard guard(m_lock);
    return m_connection;
}

vor::ArgList Session::idAndGuid() { return {toString(m_id), getGuid()}; }

int32_t Session::setComm(const Ref<Connection>& connection, tranzo::Channel* channel) {
    {
        SessionGuard guard(m_lock);
        // A session that still holds a connection is not rebound.
        if (m_connection || channel == nullptr) return -1;
    }
    // Binding comes before the connection is recorded, so a failure returns with m_connection
    // still null and setComm can be tried again. It runs after the guard's block has ended, since
    // bindTo needs the caller to hold no lock.
    const int32_t result = bindTo(channel);
    if (result != 0) return result;
    // The profile is fetched before m_lock is taken. The application name copied from it is what
    // init and close later use to find the resource manager; a connection without a profile leaves
    // the name as it was. A null connection binds the channel only and still returns 0.
    if (connection) {
        Ref<IApplicationProfile> profile = connection->getProfile();
        SessionGuard guard(m_lock);
        m_connection = connection;
        if (profile) m_appName = profile->getApplicationName();
    }
    return 0;
}

int32_t Session::moveToChannel(const Connection* connection, tranzo::Channel* channel) {
    {
        SessionGuard guard(m_lock);
        if (m_connection.get() != connection || connection == nullptr || channel == nullptr) return -1;
    }
    // Only the channel side changes. When the bind fails, the session keeps its connection, but
    // its old stub, proxy and channel are already gone, because bindTo lets go of them first.
    return bindTo(channel);
}

// The old stub goes and the new one is bound outside the lock, which
// guards only the fields.
int32_t Session::bindTo(tranzo::Channel* channel) {
    cleanComm();
    return moveChannelReceiver<IVorAPI2ORKSession>(channel, this, m_lock, m_guid, m_channel, m_stub,
                                                   [this] { return detach(); });
}

// Empties the three members and clears the sending side's proxy in one locked step, so no later
// send picks up a proxy that is about to be released. The caller must call release on the returned
// parts, and does so after giving up m_lock.
ChannelParts Session::detach() {
    SessionGuard guard(m_lock);
    const ChannelParts parts = ChannelParts::take(m_stub, m_proxi, m_channel);
    setProxy(nullptr);
    return parts;
}

void Session::cleanComm() { detach().release(); }

void Session::releaseFromConnection(const Connection* only) {
    Ref<Session> self(this);  // the table's reference may be the last
    if (only) {
        SessionGuard guard(m_lock);
        // The session may have been bound to another connection since the caller looked; that
        // binding is left alone.
        if (m_connection.get() != only) return;
    }
    cleanComm();
    // The reference is moved out under the lock and used after it. A second release finds
    // m_connection null and skips removeSession, so the table entry is removed once, and the
    // table's lock is never taken inside m_lock.
    Ref<Connection> connection;
    {
        SessionGuard guard(m_lock);
        connection = m_connection;
        m_connection = nullptr;
    }
    if (connection) connection->removeSession(m_id, this);
}

void Session::dump() {
    LOG4CXX_INFO(sessionLogger(), "Session::dump(): SessionId=" << m_id << " GUID=" << getGuid().c_str() << " .");
}

// Zero means sent. The result is passed through so that callers can act on it: askTaskResults
// stops sending, and close releases the session at once.
int Session::logSend(const char* operation, int sent) {
    if (sent != 0)
        LOG4CXX_DEBUG(sessionLogger(), "Session::" << operation << "() : failed to send to the client, result=" << sent
                                                   << ", errno=" << errno << ", m_id='" << m_id << "', m_guid='"
                                                   << getGuid().c_str() << "'.");
    return sent;
}

void Session::complete(int32_t error, tranzo::Call* call) {
    // Handling the call can release the session from its connection, as close does when its answer
    // cannot be sent, so this reference keeps the object alive until the base class returns.
    Ref<Session> self(this);
    IVorAPI2ORKSession::CallCompletionImp::complete(error, call);
}

// The channel broke: the session stays in its connection and its session
// object. The end of a channel the session was already moved off changes nothing.
void Session::channelEnded(int32_t, const tranzo::Channel* channel) {
    Ref<Session> self(this);
    ChannelParts parts;
    {
        SessionGuard guard(m_lock);
        // Comparing with the current channel protects a reconnected session: after a move from
        // channel A to B, a late end of A must not tear down the stub and proxy on B.
        if (channel == nullptr || channel != m_channel) return;
        parts = detach();
    }
    parts.release();
}

// A close or terminate that could not be written ends the session's use as
// well: the client is gone, and the session would stay in its connection's
// table until the connection ends.
void Session::notify(tranzo::Call* call, int32_t) {
    Ref<Session> self(this);
    // Each task's acceptance and result end here: the call's own type is
    // compared, as a cast that fails walks the call's bases (two casts took
    // some 500 instructions a call).
    const std::type_info* sent = call ? &typeid(*call) : nullptr;
    // Worked out before the delete below, because the type cannot be read from a destroyed call.
    // Other calls, such as a task result, are just freed.
    const bool last = sent && (*sent == typeid(IVorORK2APISession::closeReturn_Call) ||
                               *sent == typeid(IVorORK2APISession::terminate_Call));
    delete call;
    if (last) releaseFromConnection();
}

// Makes the proxy that carries sends to the client's callback object, then either delivers a kept
// terminate or tells the resource manager that the client is back. A repeated init replaces the
// earlier proxy.
void Session::init(const ACE_CString& receiverName) {
    VOR_LOG_ALL(sessionLogger(), "Enter Session::init() : m_id='" << m_id << "', m_guid='" << getGuid().c_str()
                                                                  << "', receiver='" << receiverName.c_str() << "'.");
    tranzo::Proxy* replaced = nullptr;
    bool terminateNow = false;
    ACE_CString reason;
    {
        SessionGuard guard(m_lock);
        // A break raced the call: no proxy is made without a channel.
        if (m_channel == nullptr) return;
        setProxy(nullptr);
        // The old proxy is only remembered here and destroyed after the lock is released; by then
        // both m_proxi and the sending side point to the new one.
        replaced = m_proxi;
        m_proxi = new (std::nothrow) IVorORK2APISessionProxy(receiverName.c_str(), m_channel);
        if (m_proxi == nullptr) errno = ENOMEM;
        setProxy(m_proxi);
        // The flag is cleared under the same lock that installs the proxy, so a kept terminate is
        // delivered by one init only. Without a proxy it stays pending for the next init.
        if (m_proxi && m_terminatePending) {
            terminateNow = true;
            m_terminatePending = false;
            reason = m_terminateReason;
        }
    }
    if (replaced) replaced->destroy();
    if (getProxy() == nullptr) return;
    // The kept terminate is delivered instead of the resynchronisation.
    if (terminateNow) {
        terminate(reason, nullptr);
        return;
    }
    Ref<IARM> arm;
    const ACE_CString appName = getAppName();
    if (findApplicationArm(appName, arm) < 0) {
        Error error(vor::takeLastError());
        LOG4CXX_DEBUG(sessionLogger(), "Session::init() : no resource manager for application '"
                                           << appName.c_str() << "', m_id='" << m_id << "'.");
        if (error) vor::logError(sessionLogger(), log4cxx::Level::getError(), *error);
        return;
    }
    // The session passes itself as the callback object. A failure is not reported to the client;
    // the pending error is taken and deleted so that it does not stay behind for a later call to
    // pick up.
    if (arm->connectionReestablished(m_id, Ref<IVorCore2FrontEndSession>(this)) < 0) delete vor::takeLastError();
}

// Only failures are answered from here: each branch fills error, and the single send at the end
// reports it. The order matters: the decoding state and arguments are checked before anything uses
// them, and a halted front end refuses before the session object is looked at.
void Session::submitTask(corvCDRMarshal::Owned<ACE_CString> contextID, corvCDRMarshal::Owned<TaskSubmission> task) {
    VOR_LOG_ALL(sessionLogger(), "Enter Session::submitTask() : m_id='" << m_id << "', m_guid='" << getGuid().c_str()
                                                                        << "'.");
    Error error;
    Ref<ISSN> session = m_ssn;
    if (getState() != 0 || !contextID || !task) {
        error.reset(newError(TASK_REQUEST_MISSING, NOT_WHOLE, VOR_LOCATION, idAndGuid()));
        logFailure("Session::submitTask()", *error);
    } else if (frontEndHalted()) {
        error.reset(newError(TASK_HALTED, NO_TASK_RESOURCES, VOR_LOCATION, idAndGuid()));
    } else if (!session) {
        VOR_ASSERT(m_ssn != 0);
        error.reset(newError(SESSION_MISSING, "", VOR_LOCATION, {}));
    } else {
        // Ownership of the task passes to addTask through release, while contextID stays owned
        // here because the failure answer below still needs it.
        VorTaskId taskId = 0;
        // The submission is the session object's whatever the outcome.
        if (session->addTask(task.release(), contextID.get(), taskId) < 0) {
            error.reset(takeErrorOr(vor::UNKNOWN_EXCEPTION, "", VOR_LOCATION, {}));
            logFailure("Session::submitTask()", *error);
        }
    }
    // Without a context id the client could not match the answer to its request, so the error is
    // not sent.
    if (error && contextID) logSend("submitTaskFailed", submitTaskFailed(contextID.get(), error.get()));
}

// Answers with one message for each result, with a single not-ready message when there are none,
// or with a failure. Every output received from getResponse is freed here on each path.
void Session::askTaskResults(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t tasksNumber) {
    VOR_LOG_ALL(sessionLogger(), "Enter Session::askTaskResults() : m_id='" << m_id << "', count=" << tasksNumber
                                                                            << ".");
    std::vector<TaskOutput*> outputs;
    Ref<ISSN> session = m_ssn;
    int32_t result = 0;
    if (getState() != 0) {
        // The count did not arrive: nothing is taken from the session.
        result = setError(TASK_REQUEST_MISSING, VOR_LOCATION, idAndGuid());
    } else if (!session) {
        VOR_ASSERT(m_ssn != 0);
        result = setError(SESSION_MISSING, VOR_LOCATION, {});
    } else {
        result = session->getResponse(tasksNumber, outputs);
    }
    if (contextID && result >= 0) {
        if (outputs.empty()) logSend("askTaskResultsNotReady", askTaskResultsNotReady(contextID.get()));
        const uint32_t count = static_cast<uint32_t>(outputs.size());
        bool sending = true;
        // Each message carries the total and a position counted from 1: three results go out as 1,
        // 2 and 3 of 3. If the second send fails, the third is freed without being sent. The call
        // names the base class because this class's own returnTaskResult overloads hide it.
        for (uint32_t i = 0; i < count; ++i) {
            // After a failed send the rest are freed unsent; the session keeps
            // the results until they are confirmed.
            if (sending && logSend("returnTaskResult", IVorORK2APISessionClient::returnTaskResult(contextID.get(), count, i + 1, outputs[i])) != 0)
                sending = false;
            deleteTaskOutput(outputs[i]);
        }
        return;
    }
    // Reached with outputs when the request had no context id, or when getResponse failed after
    // filling part of the list; they are freed unsent.
    for (TaskOutput* output : outputs) deleteTaskOutput(output);
    if (result >= 0) return;
    Error error(takeErrorOr(result, "", VOR_LOCATION, {}));
    logFailure("Session::askTaskResults()", *error);
    if (contextID) logSend("askTaskResultsFailed", askTaskResultsFailed(contextID.get(), error.get()));
}

// The client gets no answer to a confirmation, so a bad request or a failed ackResponse shows only
// in the log.
void Session::confirmTaskResults(corvCDRMarshal::Owned<TaskIdList> tasks) {
    VOR_LOG_ALL(sessionLogger(), "Enter Session::confirmTaskResults() : m_id='" << m_id << "'.");
    Ref<ISSN> session = m_ssn;
    if (getState() != 0 || !tasks || !session) {
        LOG4CXX_DEBUG(sessionLogger(), "Session::confirmTaskResults() : no task list or session object, m_id='"
                                           << m_id << "'.");
        return;
    }
    const std::vector<VorTaskId> ids(tasks->begin(), tasks->end());
    if (session->ackResponse(ids) < 0) {
        Error error(takeErrorOr(vor::UNKNOWN_EXCEPTION, "", VOR_LOCATION, {}));
        logFailure("Session::confirmTaskResults()", *error);
    }
}

void Session::signalEndOfInput() {
    VOR_LOG_ALL(sessionLogger(), "Enter Session::signalEndOfInput() : m_id='" << m_id << "'.");
    Ref<ISSN> session = m_ssn;
    // Without a session object the signal is dropped silently; a failure is logged, and neither is
    // answered.
    if (session && session->setEndOfTask() < 0) {
        Error error(takeErrorOr(vor::UNKNOWN_EXCEPTION, "", VOR_LOCATION, {}));
        logFailure("Session::signalEndOfInput()", *error);
    }
}

void Session::getAttributes() {
    VOR_LOG_ALL(sessionLogger(), "Enter Session::getAttributes() : m_id='" << m_id << "'.");
    AttributeList attributes;
    Ref<ISSN> session = m_ssn;
    if (session) {
        // The lambda itself returns only 0, so a negative value comes from the guard around it.
        // The client is answered in either case, with whatever the list holds, which is empty when
        // there is no session object.
        const int32_t filled = VOR_GUARDED([&]() -> int32_t {
            session->getAttributes(attributes);
            return 0;
        });
        if (filled < 0) {
            Error error(vor::takeLastError());
            if (error) logFailure("Session::getAttributes()", *error);
        }
    }
    logSend("returnAttributes", returnAttributes(attributes));
}

// Ends the session in the system only when detachOnly arrived and is zero or less: 0 calls
// closeSession, 1 skips it. Both cases, and a failed lookup or close, still answer closeReturn.
void Session::close(int32_t detachOnly) {
    VOR_LOG_ALL(sessionLogger(), "Enter Session::close() : m_id='" << m_id << "', detachOnly=" << detachOnly << ".");
    Ref<Session> self(this);
    Ref<IARM> arm;
    const ACE_CString appName = getAppName();
    if (findApplicationArm(appName, arm) < 0) {
        Error error(vor::takeLastError());
        ACE_ERROR((LM_ERROR, "Session::close() : no resource manager for application %s\n", appName.c_str()));
        LOG4CXX_DEBUG(sessionLogger(), "Session::close() : no resource manager for application '"
                                           << appName.c_str() << "', m_id='" << m_id << "'.");
        if (error) vor::logError(sessionLogger(), log4cxx::Level::getError(), *error);
    } else if (getState() == 0 && detachOnly <= 0 && arm->closeSession(m_id) < 0) {
        // A flag that did not arrive only detaches this client.
        Error error(takeErrorOr(vor::UNKNOWN_EXCEPTION, "", VOR_LOCATION, {}));
        logFailure("Session::close()", *error);
    }
    // A closeReturn that was sent leads to the release in notify, once the call is done; one that
    // could not be sent releases the session here.
    if (logSend("closeReturn", closeReturn()) != 0) releaseFromConnection();
}

// Follows submitTask's pattern, with checks in the same order and only failures answered here, but
// the update stays owned by this method and is merely lent to the session object.
void Session::update(corvCDRMarshal::Owned<ACE_CString> contextID, corvCDRMarshal::Owned<SessionUpdate> update) {
    VOR_LOG_ALL(sessionLogger(), "Enter Session::update() : m_id='" << m_id << "'.");
    Error error;
    Ref<ISSN> session = m_ssn;
    if (getState() != 0 || !contextID || !update) {
        error.reset(newError(UPDATE_REQUEST_MISSING, NOT_WHOLE, VOR_LOCATION, idAndGuid()));
        logFailure("Session::update()", *error);
    } else if (frontEndHalted()) {
        error.reset(newError(UPDATE_HALTED, NO_TASK_RESOURCES, VOR_LOCATION, idAndGuid()));
    } else if (!session) {
        VOR_ASSERT(m_ssn != 0);
        error.reset(newError(SESSION_MISSING, "", VOR_LOCATION, {}));
    } else if (session->update(*contextID, update.get()) < 0) {
        error.reset(takeErrorOr(vor::UNKNOWN_EXCEPTION, "", VOR_LOCATION, {}));
        logFailure("Session::update()", *error);
    }
    if (!error || !contextID) return;
    SessionUpdateResult result;
    // The result takes the pointer over from error, which must not delete it as well; it is valid
    // for the send below because result lives until the method returns.
    result.error = error.release();
    const int sent = logSend("updateResult", updateResult(contextID.get(), &result));
    if (sent != 0) setError(UPDATE_RESULT_NOT_SENT, VOR_LOCATION, {toString(m_id), toString(sent)});
}

}  // namespace frontend
