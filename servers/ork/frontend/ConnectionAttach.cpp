// Attaching a client connection to an existing session: the owner check,
// the session's front-end session reused or made anew, the take-over from
// another connection, and the "workload" audit record of the attach.
#include "servers/ork/frontend/Connection.h"

#include "messaging/core/Channel.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/frontend/FrontEndSupport.h"
#include "base/KeloI18n.h"
#include "servers/ork/frontend/OrkFrontEnd.h"
#include "servers/ork/frontend/Session.h"
#include "base/TextUtil.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <mutex>

namespace frontend {

namespace {

VOR_LOGGER_REF(connectionAttachLogger, "ork.frontend.Connection")

VOR_LOGGER_REF(workload, "workload")

typedef std::unique_ptr<IVorErrorInfo> Error;

const uint32_t AUDIT_SESSION_ATTACHED = 3008;

// Serialises every attach of the process, from the look-up of the session
// to the binding of its front-end session.
std::recursive_mutex& attachLock() {
    // Allocated on the first call and never deleted, so an attach still running while the process
    // destroys its static objects finds a live mutex. The language serialises the initialisation
    // when several threads arrive first together.
    static std::recursive_mutex* const lock = new std::recursive_mutex();
    return *lock;
}

// The value of the first "submissionUser" attribute, empty without one.
ACE_CString claimedUser(const AttributeList& attributes) {
    // Bounded by both lists, so a name without a value at its index is passed over instead of
    // being read past the end. With three names and two values only indexes 0 and 1 are looked at.
    for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
        if (attributes.names[i] == attributeNames::submissionUser) return attributes.values[i];
    return ACE_CString();
}

// The session's attach record: owner, id, application, state and task counts.
void auditAttach(const Ref<ISSN>& session) {
    // Leaving early spares the session queries and the message formatting when nobody would see
    // the record.
    if (!log4cxx::Logger::isDebugEnabledFor(workload())) return;
    // The total is summed from these four readings rather than asked for separately, so it agrees
    // with its parts even when tasks change state between the calls. Readings of 5 done, 3
    // pending, 1 failed and 1 cancelled give 'total=10;done=5;pending=3;error=1;cancelled=1'.
    const int32_t done = session->getNumDone(), pending = session->getNumPending(), failed = session->getNumError(),
                  cancelled = session->getNumCanceled();
    const ACE_CString counts = "'total=" + toString(done + pending + failed + cancelled) + ";done=" + toString(done) +
                               ";pending=" + toString(pending) + ";error=" + toString(failed) +
                               ";cancelled=" + toString(cancelled) + "'";
    ACE_CString text;
    if (KeloI18n::instance()->i18n(static_cast<int32_t>(AUDIT_SESSION_ATTACHED),
                                   {session->getSubmissionUser(), toString(session->getId()),
                                    session->getApplicationName(), toString(session->getState()), counts},
                                   text) < 0) {
        // The error is taken off the thread and deleted, so a later failure on this thread does
        // not pick it up as its own. The audit line is still written, with a placeholder text.
        delete vor::takeLastError();
        text = "ERROR";
    }
    LOG4CXX_DEBUG(workload(), text.c_str());
}

}  // namespace

// The caller must hold the attach lock. On success it returns null, and chosen is connected and
// entered in the session table. On failure it returns an error the caller owns, and chosen is
// null; ssn stays set when the failure came after the look-up.
IVorErrorInfo* Connection::attachUnderLock(const Ref<IARM>& arm, const ACE_CString& contextId, uint32_t sessionId,
                                           const ACE_CString& user, Ref<ISSN>& ssn, Ref<Session>& chosen) {
    const int32_t found = arm->getSession(sessionId, ssn);
    if (found < 0) {
        ssn = nullptr;
        // The thread's error is taken in every case, so it does not linger. For an unknown session
        // it is then replaced by one that names the session id alone and together with the
        // application name.
        Error error(takeErrorOr(found, "", VOR_LOCATION, {}));
        if (vor::messageId(found) == NO_SUCH_SESSION_MESSAGE)
            error.reset(newError(ATTACH_NO_SESSION, "", VOR_LOCATION,
                                 {toString(sessionId), arm->getApplicationName() + ":" + toString(sessionId)}));
        vor::logError(connectionAttachLogger(), log4cxx::Level::getWarn(), *error);
        LOG4CXX_DEBUG(connectionAttachLogger(), "Connection::attachSession() : ARM::getSession failed, hr: <" << found << ">");
        return error.release();
    }
    // The owner is compared before the existing front-end session is touched, so a refused user
    // cannot cut off the client that is attached now.
    if (ssn->getSubmissionUser() != user)
        return loggedError(connectionAttachLogger(), newError(ATTACH_REFUSED, "Error - can not attach Session object.", VOR_LOCATION,
                                              {id_, toString(sessionId)}));
    // The session's current front-end session is used again when it belongs
    // to no connection or to this one (which the binding then refuses).
    Ref<IVorCore2FrontEndSession> current = ssn->getFrontEnd();
    // The cast gives null both when there is no front-end session and when it is of another type.
    // Either way a new Session is made below and nothing is terminated.
    Ref<Session> old(dynamic_cast<Session*>(current.get()));
    Ref<Connection> holder = old ? old->getConnection() : Ref<Connection>();
    if (old && (!holder || holder.get() == this)) {
        chosen = old;
    } else {
        // Reached when another connection holds the session, or when it has no usable front-end
        // session. The replacement gets a guid of its own, and the context id of this request.
        chosen = Session::create(OrkFrontEnd::newGuid(), contextId);
        if (!chosen)
            return loggedError(connectionAttachLogger(), newError(SESSION_NOT_MADE, "Error - can not create a new Session object.",
                                                  VOR_LOCATION, idAndGuid()));
        chosen->setSsn(ssn);
        if (old) {
            const ACE_CString reason = "The session <" + toString(sessionId) +
                                       "> is no longer accessible from this client. Another client (with "
                                       "connection id: <" +
                                       id_ + ">) is now attached to this session.";
            // A failed terminate does not stop the take-over; its error is only dropped from the
            // thread.
            if (old->terminate(reason, nullptr) < 0) delete vor::takeLastError();
        }
    }
    // The reference keeps the channel alive through setComm even if the connection loses it
    // meanwhile. It may be null, hence the check before the release.
    tranzo::Channel* channel = referenceChannel();
    const bool connected = chosen->setComm(Ref<Connection>(this), channel) == 0;
    if (channel) channel->release();
    bool bound = connected;
    if (bound) {
        // The table lock covers only the insertion, after setComm has returned. emplace does not
        // overwrite: if the id is already in the table, the old entry stays and the attach counts
        // as not bound.
        std::lock_guard<std::recursive_mutex> guard(sessionsLock_);
        bound = sessions_.emplace(sessionId, chosen).second;
    }
    if (bound) return nullptr;
    // Connected but not entered: its receiver would otherwise keep it bound.
    if (connected) chosen->releaseFromConnection();
    chosen = nullptr;
    return loggedError(connectionAttachLogger(), newError(SESSION_NOT_BOUND, "Error - can not bind Session object.", VOR_LOCATION,
                                          {id_, toString(sessionId)}));
}

// Runs the checks from cheapest to dearest, does the attach under the process-wide lock, then
// sends exactly one answer, either the error or the guid of the chosen front-end session. Without
// a context id there is nothing to address an answer to, so none is sent.
void Connection::attachSession(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t sessionId,
                               AttributeList& attributes) {
    VOR_LOG_ALL(connectionAttachLogger(), "Enter Connection::attachSession() : contextID='" << (contextID ? contextID->c_str() : "")
                                                                            << "', ConnectionId='" << id_.c_str()
                                                                            << "', GUID='" << getGuid().c_str()
                                                                            << "'.");
    // Keeps the connection alive to the end of the method, even if the connection table lets go of
    // it meanwhile.
    Ref<Connection> self(this);
    // The user the token named owns what it attaches; the client's word
    // counts only when no user was named.
    const ACE_CString user = user_.length() > 0 ? user_ : claimedUser(attributes);
    Error error;
    Ref<ISSN> ssn;
    Ref<Session> chosen;
    Ref<IARM> arm;
    // The context id is tested here because it is dereferenced further down for the attach.
    if (getState() != 0 || !contextID) {
        error.reset(loggedError(connectionAttachLogger(), newError(CONNECTION_REQUEST_MISSING,
                                                   "Error - OS failed to allocate requested amount of data.",
                                                   VOR_LOCATION, idAndGuid())));
    } else if (frontEndHalted()) {
        error.reset(newError(CREATE_HALTED, "Error - insufficient system resources.", VOR_LOCATION, idAndGuid()));
    } else {
        const int32_t found = findApplicationArm(profile_, arm);
        if (found < 0) {
            error.reset(loggedError(connectionAttachLogger(), takeErrorOr(found, "", VOR_LOCATION, {})));
            LOG4CXX_DEBUG(connectionAttachLogger(), "Connection::attachSession() : ARMManager::getARM failed, hr: <" << found << ">");
        } else {
            // Look-up and binding must be one step. If two clients attach session 7 together, the
            // second waits, then finds the first as holder and takes over from it; without the
            // lock both could see the session as free.
            std::lock_guard<std::recursive_mutex> guard(attachLock());
            error.reset(attachUnderLock(arm, *contextID, sessionId, user, ssn, chosen));
        }
    }
    // Answered after the attach lock is released.
    int sent = -1;
    // Without a context id, sent stays -1 and that is what notifyClient receives.
    if (contextID)
        sent = error ? attachSessionFailed(contextID.get(), error.get())
                     : sessionAttached(contextID.get(), chosen->getGuid());
    notifyClient("attachSession", sent);
    if (sent == 0 && ssn) auditAttach(ssn);
    VOR_LOG_ALL(connectionAttachLogger(), "Exit Connection::attachSession() : ConnectionId='" << id_.c_str() << "'.");
}

}  // namespace frontend
