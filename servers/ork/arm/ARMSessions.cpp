// The sessions of the resource manager: made for a client or restored at
// start-up, found, closed, ended when their client is gone for good, and
// forgotten once they have aborted themselves. The session table, the
// policy's sessions and the session counters move together.
#include "servers/ork/arm/ARM.h"

#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "servers/ork/sessions/OrkSession.h"
#include "servers/ork/sessions/OrkTask.h"
#include "profile/SessionType.h"
#include "base/TextUtil.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <memory>

using namespace armsupport;

namespace {

// Catalogue numbers of the texts written to the workload log.
const int32_t SESSION_OPENED_RECORD = 3005;
const int32_t CLIENT_LOST_RECORD = 3009;

VOR_LOGGER_REF(workloadLogger, "workload")

}  // namespace

// Called between the guarded work and the return of its result. The dump could replace the
// thread's last error, which the caller still has to read, so the error is taken out and put back
// around it. With debug logging off, the error is not touched at all.
void ARM::dumpKeepingError() {
    if (!log4cxx::Logger::isDebugEnabledFor(armLogger())) return;
    IVorErrorInfo* kept = vor::takeLastError();
    dump(5);
    vor::setLastError(kept);
}

// The more severe of the two levels counts: memory at 1 and address space at 2 gives 2. New and
// restored sessions are both constructed with it.
uint32_t ARM::getBoundaryLevel() { return m_memoryLevel > m_addressSpaceLevel ? m_memoryLevel : m_addressSpaceLevel; }

int32_t ARM::getAllSession(std::vector<Ref<ISSN>>& sessions) {
    LOG4CXX_DEBUG(armLogger(), "ARM::getAllSession" << " Entered...");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        // Appends a copy of the table's list to whatever the caller's vector already holds; the
        // vector is not cleared first.
        const std::vector<Ref<ISSN>> all = m_sessionTable.all();
        sessions.insert(sessions.end(), all.begin(), all.end());
        return 0;
    });
    logFinished(armLogger(), "ARM::getAllSession", result);
    return result;
}

// Makes a session for a client: the checks come first, then the table, init and the policy, and
// last the counters. An exception on the way undoes the table entry and becomes the returned code.
int32_t ARM::createSession(SessionRequest* request, const Ref<IVorCore2FrontEndSession>& frontEnd,
                           Ref<ISSN>& session) {
    LOG4CXX_DEBUG(armLogger(), "ARM::createSession" << " Entered: ...");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        if (!request) vor::throwError(ARM_NO_SESSION_RECORD, "", ARM_LOCATION);
        LOG4CXX_DEBUG(armLogger(), "ARM::createSession" << " Entered: name: <" << request->name.c_str()
                                                        << "> type: <" << request->type.c_str() << "> sendAsap: <"
                                                        << request->sendAsap << ">");
        requireProfile();
        if (!m_policy) {
            ARM_ASSERT_FAILED("m_policy != 0");
            vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
        }
        // Checked before the constructor call below draws an id, so a request with an unknown type
        // uses none up.
        checkSessionType(request->type);
        Ref<ISSN> created(new SSN(m_uid.getId(), Ref<IARM>(this), frontEnd, static_cast<int32_t>(getBoundaryLevel()),
                                  *request));
        // Handed out before the session is entered anywhere. After a failure the caller may still
        // hold this object, so the result tells whether the session exists, not the pointer.
        session = created;
        // In the table before the client hears of it, so its first request
        // finds it; to the policy only once it is in the table, so an id the
        // table refuses never reaches the policy.
        m_sessionTable.add(created);
        bool scheduled = false;
        // If init, the workload record or the policy throws, the table entry must go again, or
        // later requests would find a session that was never opened. The exception is then passed
        // on to the guard, which turns it into the result.
        try {
            created->init();
            // Building the arguments means several look-ups and conversions, so they are made only
            // when the record will be written.
            if (log4cxx::Logger::isDebugEnabledFor(workloadLogger())) {
                const vor::ArgList arguments({toString(created->getId()), m_app->getConsumerId(),
                                              getApplicationName(), created->getName(),
                                              toString(static_cast<uint32_t>(created->getPriority())),
                                              created->getSubmissionUser(), sessionStateToString(created->getState()),
                                              created->getServiceName()});
                LOG4CXX_DEBUG(workloadLogger(), catalogueText(SESSION_OPENED_RECORD, arguments).c_str());
            }
            m_policy->addSession(created);
            scheduled = true;
        } catch (...) {
            if (scheduled) m_policy->removeSession(created);
            m_sessionTable.remove(created->getId());
            throw;
        }
        // The request is consumed on success only; after any failure above it still belongs to the
        // caller.
        deleteSessionRequest(request);
        // Raised last, when nothing can fail any more, so a refused session leaves both figures as
        // they were.
        ++m_counts.open;
        ++m_counts.total;
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::createSession", result);
    return result;
}

// First half of a restore: builds the session under its old handle and fills it from the record.
// It enters neither the table, the policy nor the counters; the overload below does that once the
// state is known.
int32_t ARM::createSession(uint64_t handle, const ACE_Message_Block* record, Ref<ISSNRecoveryView>& session) {
    LOG4CXX_DEBUG(armLogger(), "ARM::createSession" << " Entered: ...");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        Ref<SSN> made(new SSN(static_cast<int64_t>(handle), Ref<IARM>(this), static_cast<int32_t>(getBoundaryLevel())));
        // Set before the record is read, so a failed read also leaves the caller with an object.
        // The result has to be checked before it is used.
        session = made.get();
        made->deserialize(record);
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::createSession", result);
    return result;
}

// Second half of a restore: files the session by the state its record gave it. Two open sessions,
// one suspended and one aborted, for example, leave open at 2, suspended at 1, terminatedByUser at
// 1 and total at 4.
int32_t ARM::createSession(const Ref<ISSNRecoveryView>& restored) {
    LOG4CXX_DEBUG(armLogger(), "ARM::createSession" << " Entered: ...");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        // The cast yields null both for a null argument and for a view that is not an SSN; either
        // ends in ARM_TASK_NO_SESSION.
        Ref<ISSN> session(dynamic_cast<SSN*>(restored.get()));
        if (!session) {
            ARM_ASSERT_FAILED("ssn != 0");
            vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
        }
        // New client sessions draw their ids from the same source, so it is told of each restored
        // id before the state is looked at, including ids of sessions that are not kept.
        m_uid.updateUID(session->getId());
        const int32_t sessionState = session->getState();
        switch (sessionState) {
            case SessionOpen:
                if (!m_policy) {
                    ARM_ASSERT_FAILED("m_policy != 0");
                    vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
                }
                // In the table first, as for a client's session.
                m_sessionTable.add(session);
                try {
                    m_policy->addSession(session);
                } catch (...) {
                    // Takes the entry out again when the policy refuses the session, so that the
                    // table does not list an open session that is never scheduled.
                    m_sessionTable.remove(session->getId());
                    throw;
                }
                ++m_counts.open;
                break;
            // Kept in the table so that it can be found, but not given to the policy, since a
            // suspended session is not to receive instance managers.
            case SessionSuspended:
                m_sessionTable.add(session);
                ++m_counts.suspended;
                break;
            // Already over: it is cleaned up and counted but never entered in the table, so
            // getSession will not find it there.
            case SessionAborted:
                session->cleanup(false);
                ++m_counts.terminatedByUser;
                break;
            // A session in any other state is neither kept nor cleaned up here, yet it still
            // counts towards the total.
            default:
                break;
        }
        ++m_counts.total;
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::createSession", result);
    return result;
}

int32_t ARM::getSession(uint32_t sessionId, Ref<ISSN>& session) {
    LOG4CXX_DEBUG(armLogger(), "ARM::getSession" << " Entered: Session Id: <" << sessionId << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        session = m_sessionTable.find(sessionId);
        return 0;
    });
    logFinished(armLogger(), "ARM::getSession", result);
    return result;
}

int32_t ARM::closeSession(uint32_t sessionId) {
    LOG4CXX_DEBUG(armLogger(), "ARM::closeSession" << " Entered: Session Id: <" << sessionId << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (!m_policy) {
            ARM_ASSERT_FAILED("m_policy != 0");
            vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
        }
        StateReadHold state(m_stateLock);
        checkAvailable();
        Ref<ISSN> session = m_sessionTable.find(sessionId);
        // Read before close changes it, because the state the session had decides which counter is
        // lowered at the end.
        const int32_t before = session->getState();
        session->close();
        // Guarded on its own because the session is closed by now. If the policy fails here, the
        // table entry and the counters must still follow, or they would go on showing a closed
        // session.
        const int32_t released = VOR_GUARDED([&]() -> int32_t {
            m_policy->removeSession(session);
            returnTepsToPolicy(session);
            return 0;
        });
        // The failure is logged and then cleared, so that the caller does not find an error beside
        // a result of 0.
        if (released < 0) {
            vor::logLastError(armLogger(), log4cxx::Level::getWarn());
            vor::setLastError(nullptr);
        }
        m_sessionTable.remove(sessionId);
        // Moves the session from one figure to another: closing a suspended one lowers suspended
        // and raises closed, while open and total stay the same.
        if (before == SessionSuspended)
            --m_counts.suspended;
        else
            --m_counts.open;
        ++m_counts.closed;
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::closeSession", result);
    return result;
}

// Has no return value, so a failure shows only in the log and in the thread's last error. Whether
// the session ends depends on its type; one that survives can get a new client through
// connectionReestablished.
void ARM::connectionBroken(uint32_t sessionId) {
    LOG4CXX_DEBUG(armLogger(), "ARM::connectionBroken" << " Entered: Session Id: <" << sessionId << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_stateLock);
        checkAvailable();
        Ref<ISSN> session = m_sessionTable.find(sessionId);
        // Taken before a possible kill, after which the session would no longer look live and the
        // event at the end would be lost.
        const int32_t before = session->getState();
        const bool live = before == SessionOpen || before == SessionSuspended;
        // An empty type is the profile's unnamed default type; an unknown
        // one fails with the profile's error.
        const SessionType* type = m_app->getSessionType(session->getType());
        if (type->isAbortSessionIfClientDisconnect()) {
            killSessionHelper(session, "connection broken", 1);
            ++m_counts.terminatedByUser;
            // Written after the kill, so the record shows the state and task summary the session
            // ended with.
            if (log4cxx::Logger::isDebugEnabledFor(workloadLogger())) {
                const vor::ArgList arguments({session->getSubmissionUser(), toString(sessionId), getApplicationName(),
                                              sessionStateToString(session->getState()), getTasksSummary(session)});
                LOG4CXX_DEBUG(workloadLogger(), catalogueText(CLIENT_LOST_RECORD, arguments).c_str());
            }
        }
        // The event tells of a lost client and goes out for an open or suspended session whether
        // or not its type had it aborted. A session that was already over raises none.
        if (live) {
            vor::EventNotificationSingleton::instance()->triggerEventInterface(
                vor::EventInfo(vor::EVENT_SOA_SESSION_LOST, getApplicationName(), vor::getPidString(),
                               vor::getHostName(), toString(sessionId), ""));
            // A refused event is the event layer's to report.
            vor::setLastError(nullptr);
        }
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::connectionBroken", result);
}

int32_t ARM::connectionReestablished(uint32_t sessionId, const Ref<IVorCore2FrontEndSession>& frontEnd) {
    LOG4CXX_DEBUG(armLogger(), "ARM::connectionReestablished" << " Entered: Session Id: <" << sessionId << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (!m_policy) {
            ARM_ASSERT_FAILED("m_policy != 0");
            vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
        }
        StateReadHold state(m_stateLock);
        checkAvailable();
        // The session keeps its id and its place in the table; only the new front end is passed to
        // it. The counters do not change.
        m_sessionTable.find(sessionId)->connectionReestablished(frontEnd);
        return 0;
    });
    dumpKeepingError();
    LOG4CXX_DEBUG(armLogger(), "ARM::connectionReestablished" << " Finished:  Session Id: <" << sessionId
                                                                << " hr: <" << result << "> sev: <"
                                                                << (result < 0 ? 1 : 0) << "> code: <"
                                                                << (result & 0xFFFFFF) << ">");
    return result;
}

// Forgets a session that has ended itself. The caller passes the earlier state because the
// session's own may have changed by now. There is no guard here: the checks throw to the caller,
// and they come before the first change, so a failed check leaves everything as it was.
void ARM::onSessionReadyToAbort(const Ref<ISSN>& session, int32_t previousState) {
    LOG4CXX_DEBUG(armLogger(), "ARM::onSessionReadyToAbort" << " Entered: app name: <" << getApplicationName().c_str()
                                                            << ">");
    requireProfile();
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
    if (!m_policy) {
        ARM_ASSERT_FAILED("m_policy != 0");
        vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
    }
    VOR_LOG_ALL(armLogger(), "ARM::onSessionReadyToAbort" << " Sessiond Id: <" << session->getId()
                                                          << "> ready to abort");
    // The policy drops the session before its instance managers come back, so that it cannot
    // assign them to the same session again. closeSession keeps the same order.
    m_policy->removeSession(session);
    returnTepsToPolicy(session);
    m_sessionTable.remove(session->getId());
    ++m_counts.terminatedBySystem;
    // The session leaves the figure it was counted under until now; the total does not change.
    if (previousState == SessionSuspended)
        --m_counts.suspended;
    else
        --m_counts.open;
    m_counts.sessionAborted(time(nullptr));
    dumpKeepingError();
    LOG4CXX_DEBUG(armLogger(), "ARM::onSessionReadyToAbort" << " Finished: app name: <"
                                                            << getApplicationName().c_str() << ">");
}

// Collects the session's idle instance managers and those waiting for an acknowledgement, and
// hands them to the policy in one call. It is used when a session closes or aborts, after the
// policy has dropped it.
void ARM::returnTepsToPolicy(const Ref<ISSN>& session) {
    LOG4CXX_DEBUG(armLogger(), "ARM::returnTepsToPolicy" << " Entered: App Name: <" << getApplicationName().c_str()
                                                         << "> Session Id: <" << session->getId() << ">");
    std::vector<Ref<IVorTep>> teps;
    // The cast gives 4294967295, the largest 32-bit count, which amounts to no limit on how many
    // idle ones are returned.
    session->returnIdleTeps(teps, static_cast<uint32_t>(-1));
    session->returnWaitingAckTeps(teps);
    if (!teps.empty()) {
        LOG4CXX_DEBUG(armLogger(), "ARM::returnTepsToPolicy" << " Entered: Session Id: <" << session->getId()
                                                             << "> returning total tep: <" << teps.size() << ">");
        m_policy->returnResources(teps);
    }
    LOG4CXX_DEBUG(armLogger(), "ARM::returnTepsToPolicy" << " Finished: App Name: <" << getApplicationName().c_str()
                                                         << "> Session Id: <" << session->getId() << ">");
}

// Only wraps the handle for a restore. Unlike the session methods it takes no state hold and makes
// no availability check.
Ref<ITaskRecoveryView> ARM::createTask(uint64_t handle) {
    return Ref<ITaskRecoveryView>(new Task(static_cast<int64_t>(handle)));
}

void ARM::checkSessionType(const ACE_CString& type) {
    // An empty type means the profile's unnamed default, so there is nothing to look up. Any other
    // name must be in the profile, or the error reports it together with the application.
    if (type.length() == 0) return;
    if (!m_app->hasSessionType(type))
        vor::throwError(ARM_SESSION_TYPE_UNKNOWN, "", ARM_LOCATION, {type, getApplicationName()});
}
