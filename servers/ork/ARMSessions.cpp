// The resource manager's session table as the front end, the sessions and
// journal recovery use it. These bodies keep the sessions' own behaviour;
// the session registry's full form (availability checks, statistics,
// messages) comes with the resource manager's session work.
#include "ARM.h"

#include "OrkARMSupport.h"
#include "OrkSession.h"
#include "OrkTask.h"
#include "TextUtil.h"

using namespace armsupport;

namespace {

// New sessions page nothing until boundary events say otherwise.
constexpr int32_t NORMAL_PAGING = 0;

}  // namespace

// Makes a new session for a client. The read hold on m_stateLock lasts for the whole call, so the
// state that checkAvailable looked at cannot be changed under the write lock before the session is
// ready.
int32_t ARM::createSession(SessionRequest* request, const Ref<IVorCore2FrontEndSession>& frontEnd,
                           Ref<ISSN>& session) {
    return VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        Ref<ISSN> created(new SSN(m_uid.getId(), Ref<IARM>(this), frontEnd, NORMAL_PAGING, *request));
        {
            StateWriteHold hold(m_sessionLock);
            // The session is entered before init so that it can already be found by its id while
            // init runs. The inner block releases the lock first, since init runs without it and
            // the failure path below takes it again.
            m_sessions[created->getId()] = created;
        }
        try {
            created->init();
        } catch (...) {
            StateWriteHold hold(m_sessionLock);
            m_sessions.erase(created->getId());
            throw;
        }
        // The request is deleted only once init has succeeded; when this call fails it is still
        // the caller's.
        deleteSessionRequest(request);
        session = created;
        return 0;
    });
}

// First step of recovery: rebuilds a session from its journal record without entering it in the
// table. That is left to the overload below, which takes the finished view.
int32_t ARM::createSession(uint64_t handle, const ACE_Message_Block* record, Ref<ISSNRecoveryView>& session) {
    return VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        Ref<SSN> made(new SSN(static_cast<int64_t>(handle), Ref<IARM>(this), NORMAL_PAGING));
        session = made.get();
        made->deserialize(record);
        return 0;
    });
}

int32_t ARM::createSession(const Ref<ISSNRecoveryView>& session) {
    return VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        // The cast gives null for an empty reference as well as for a view that is not an SSN, and
        // both are refused with the id "0".
        SSN* recovered = dynamic_cast<SSN*>(session.get());
        if (!recovered) vor::throwError(ARM_SESSION_UNKNOWN, "", ARM_LOCATION, {"0"});
        // The id source is told of the recovered id before the session is entered, because new
        // sessions draw their ids from the same m_uid.
        m_uid.updateUID(recovered->getId());
        StateWriteHold hold(m_sessionLock);
        m_sessions[recovered->getId()] = Ref<ISSN>(recovered);
        return 0;
    });
}

Ref<ITaskRecoveryView> ARM::createTask(uint64_t handle) {
    return Ref<ITaskRecoveryView>(new Task(static_cast<int64_t>(handle)));
}

// Needs only the session lock and makes no availability check. An entry with an empty reference
// counts as unknown, and the reference handed out keeps the session alive even if it leaves the
// table afterwards.
int32_t ARM::getSession(uint32_t sessionId, Ref<ISSN>& session) {
    return VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_sessionLock);
        auto found = m_sessions.find(sessionId);
        if (found == m_sessions.end() || !found->second)
            vor::throwError(ARM_SESSION_UNKNOWN, "", ARM_LOCATION, {toString(sessionId)});
        session = found->second;
        return 0;
    });
}

int32_t ARM::getAllSession(std::vector<Ref<ISSN>>& sessions) {
    return VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        // m_stateLock is taken before m_sessionLock, the same order as in createSession; keep it,
        // as the opposite order elsewhere could deadlock. The sessions are appended, so whatever
        // the caller's vector held remains.
        StateReadHold hold(m_sessionLock);
        for (const auto& entry : m_sessions)
            if (entry.second) sessions.push_back(entry.second);
        return 0;
    });
}

// The unchecked counterpart of getAllSession, for internal loops. Callers work on the copy with
// the lock released, so they may call into sessions or change the table.
std::vector<Ref<ISSN>> ARM::allSessions() {
    std::vector<Ref<ISSN>> sessions;
    StateReadHold hold(m_sessionLock);
    for (const auto& entry : m_sessions)
        if (entry.second) sessions.push_back(entry.second);
    return sessions;
}

int32_t ARM::closeSession(uint32_t sessionId) {
    Ref<ISSN> session;
    int32_t result = getSession(sessionId, session);
    if (result < 0) return result;
    return VOR_GUARDED([&]() -> int32_t {
        // Closing comes first: if it throws, the session stays in the table and can still be found
        // by its id.
        session->close();
        StateWriteHold hold(m_sessionLock);
        m_sessions.erase(sessionId);
        return 0;
    });
}

// Nothing but a log entry, so the session keeps its place in the table and connectionReestablished
// can later find it by id and give it the new front end.
void ARM::connectionBroken(uint32_t sessionId) {
    LOG4CXX_DEBUG(armLogger(), "ARM::connectionBroken application <" << getApplicationName().c_str()
                                                                     << ">: the client of session <" << sessionId
                                                                     << "> is gone; the session goes on.");
}

int32_t ARM::connectionReestablished(uint32_t sessionId, const Ref<IVorCore2FrontEndSession>& frontEnd) {
    Ref<ISSN> session;
    const int32_t found = getSession(sessionId, session);
    if (found < 0) return found;
    return VOR_GUARDED([&]() -> int32_t {
        session->connectionReestablished(frontEnd);
        return 0;
    });
}

void ARM::lendInstance(const Ref<IVorTep>& instance) {
    std::lock_guard<std::recursive_mutex> guard(m_resLock);
    // Replaces the earlier loan. Lending an empty reference ends it, after which onMoreWork goes
    // to the policy again.
    m_lent = instance;
}

void ARM::onMoreWork(const Ref<ISSN>& session) {
    Ref<IVorTep> instance;
    {
        std::lock_guard<std::recursive_mutex> guard(m_resLock);
        instance = m_lent;
    }
    if (!session) return;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        // A lent instance manager is given straight to the session, bypassing the policy and the
        // availability check. Otherwise the policy, if there is one, is told that the session has
        // more tasks.
        if (instance) {
            session->addResource(instance, false);
        } else {
            StateReadHold hold(m_stateLock);
            checkAvailable();
            if (m_policy) m_policy->onMoreTask(session);
        }
        return 0;
    });
    // There is no result to return, so a failure ends here. Logging leaves the error in place as
    // the thread's last error; taking and deleting it keeps it from being mistaken for a later
    // call's.
    if (result < 0) {
        vor::logLastError(armLogger(), log4cxx::Level::getWarn());
        delete vor::takeLastError();
    }
}

void ARM::onSessionReadyToAbort(const Ref<ISSN>& session, int32_t) {
    if (!session) return;
    StateWriteHold hold(m_sessionLock);
    m_sessions.erase(session->getId());
}

void ARM::killSessionHelper(const Ref<ISSN>& session, const ACE_CString& reason, int32_t cleanupFlag) {
    if (!session) return;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        session->kill(reason, cleanupFlag != 0, nullptr);
        return 0;
    });
    // A failed kill is only logged and the session is removed all the same, unlike in
    // ARM::killSession, where the exception leaves it in the table.
    if (result < 0) {
        vor::logLastError(armLogger(), log4cxx::Level::getWarn());
        delete vor::takeLastError();
    }
    {
        // The block releases m_counterLock before m_sessionLock is taken, so the two are not
        // nested here.
        std::lock_guard<std::recursive_mutex> guard(m_counterLock);
        m_lastSessionAbortTime = time(nullptr);
    }
    StateWriteHold hold(m_sessionLock);
    m_sessions.erase(session->getId());
}

void ARM::waitForTepCleanup() {
    // Registered instance managers are dropped; their own clean-up report
    // comes with instance-manager registration.
    std::map<ACE_CString, ProvisionedTep> registered;
    {
        std::lock_guard<std::recursive_mutex> guard(m_resLock);
        registered.swap(m_provisionedTeps);
    }
    // The swap has emptied the table already, so the unregistering goes through a private copy
    // with m_resLock free.
    for (const auto& entry : registered) unregisterTepWithSCM("ARM::waitForTepCleanup", entry.second.tep);
}

void ARM::tepReclaimTimerExpired(TepReclaimInfo info) { onTepReclaim(info.tep, info.ssn); }
