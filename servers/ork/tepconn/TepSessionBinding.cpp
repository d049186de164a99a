// Session binding: setting and removing the session the instance manager
// works for (BindService, UnbindService and their answers), and marking the
// instance manager as reclaimed.
#include "servers/ork/tepconn/TepConnectionObject.h"

#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"

#include <memory>

using tepconn::logger;
using tepconn::nameOf;
using tepconn::textOf;

namespace {

typedef std::lock_guard<TepConnectionLock> Guard;

// A message block is reference counted, so it is given up with release() and not with delete.
struct TepSessionBindingReleaseBlock {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};

// Accepts 1 to 0x7fffffff, the ids that stay positive as an int32_t; 0 and 0x80000000 are both
// refused.
bool validSessionId(uint32_t sessionId) { return sessionId != 0 && sessionId <= 0x7fffffffu; }

}  // namespace

// Records the session as the current binding and, given common data, sends BindService; the answer
// comes later through BindServiceResult to notifyOnSetContext. 0 means sent or, without common
// data, just recorded. A failed send takes the binding back and returns the code of BIND_NOT_SENT.
int32_t TepConnectionObject::setContext(const Ref<ISSN>& session, ACE_Message_Block* commonData) {
    const char* scope = "TepConnectionObject::setContext(...) ";
    // Taken over in every case.
    std::unique_ptr<ACE_Message_Block, TepSessionBindingReleaseBlock> data(commonData);
    if (!session) {
        TEP_ASSERT_FAILED("session != 0");
        // Thrown outside TEP_GUARDED, so a missing session reaches the caller as an exception,
        // whereas removeContext returns it as a code. The common data is released on the way out.
        vor::throwError(tepconn::NO_SESSION, "", TEP_LOCATION);
    }
    const uint32_t sessionId = session->getId();
    ACE_CString serviceId;
    const int32_t hr = TEP_GUARDED([&] {
        const ACE_CString serviceName = session->getServiceName();
        serviceId = getServiceId(serviceName);
        LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId
                                         << "', Service id='" << serviceId.c_str() << "', m_tepToRepresent='"
                                         << m_tepToRepresent.c_str() << "'.");
        {
            // Recorded before anything is sent, so that an answer arriving early already finds its
            // session. A new binding also ends a suspension and starts its context numbers again
            // from 0.
            Guard guard(m_lock);
            m_bond.session = session;
            m_suspended = false;
            m_bond.contextSeqNum = 0;
        }
        // Without common data the binding is only recorded.
        if (!data) return 0;
        const int32_t servicePid = getServicePid(serviceName);
        {
            Guard guard(m_lock);
            // Seen as sent by a removeContext running meanwhile.
            m_bond.contextSet = true;
        }
        // Sent without holding the lock here. The block is only lent and is released right
        // afterwards, so BindService must be done with it on return.
        const int32_t sent = BindService(&serviceId, sessionId, data.get());
        data.reset();
        if (sent == 0) return 0;
        LOG4CXX_DEBUG(logger(), scope << "bindService submit failed. " << " VorSessionId='" << sessionId
                                      << "', Service id='" << serviceId.c_str() << "', m_tepToRepresent='"
                                      << m_tepToRepresent.c_str() << "'.");
        {
            // Both fields are taken back together, so that contextSet is not left true without a
            // session.
            Guard guard(m_lock);
            m_bond.contextSet = false;
            m_bond.session = nullptr;
        }
        vor::ArgList arguments = tepArguments(serviceId, servicePid);
        arguments.push_back(toString(sessionId));
        vor::throwError(tepconn::BIND_NOT_SENT, "", TEP_LOCATION, arguments);
    });
    // Only a failed send is registered as a lost connection; another error is just returned. The
    // session comes from the parameter because m_bond.session has already been cleared.
    if (hr < 0 && vor::messageId(hr) == vor::messageId(tepconn::BIND_NOT_SENT)) registerForCommLost(hr, session);
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "', VorSessionId='" << sessionId
                                          << "', Service id='" << serviceId.c_str() << "'.");
    return hr;
}

// Asks the instance manager to end the current binding. A successful send leaves m_bond as it is:
// notifyOnRemoveContext clears it when the answer arrives. When no bind was sent there is nothing
// to ask for, and 0 is returned at once. Without a session the result is the code of NO_SESSION.
int32_t TepConnectionObject::removeContext() {
    const char* scope = "TepConnectionObject::removeContext(...) :";
    Ref<ISSN> session;
    uint32_t sessionId = 0;
    ACE_CString serviceId;
    int32_t servicePid = 0;
    {
        // The session, its id and its service are copied in one locked step; the send and the
        // error's arguments below use these copies after the lock is released.
        Guard guard(m_lock);
        if (m_bond.session) {
            session = m_bond.session;
            sessionId = m_bond.session->getId();
            boundService(serviceId, servicePid);
        }
    }
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', Service id='"
                                     << serviceId.c_str() << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "'.");
    const int32_t hr = TEP_GUARDED([&] {
        if (!session) {
            TEP_ASSERT_FAILED("ssn != 0");
            vor::throwError(tepconn::NO_SESSION, "", TEP_LOCATION);
        }
        {
            Guard guard(m_lock);
            // A session that has common data stays bound even though contextSet is false:
            // setContext records the session first and sets contextSet in a later locked step.
            if (!m_bond.contextSet) {
                // No bind was sent: a binding without common data is simply dropped.
                if (m_bond.session && !m_bond.session->hasCommonData()) m_bond.session = nullptr;
                return 0;
            }
        }
        if (UnbindService(&serviceId, sessionId) == 0) return 0;
        LOG4CXX_DEBUG(logger(), scope << "unbindService submit failed. " << " VorSessionId='" << sessionId
                                      << "', Service id='" << serviceId.c_str() << "', m_tepToRepresent='"
                                      << m_tepToRepresent.c_str() << "'.");
        vor::ArgList arguments = tepArguments(serviceId, servicePid);
        arguments.push_back(toString(sessionId));
        vor::throwError(tepconn::UNBIND_NOT_SENT, "", TEP_LOCATION, arguments);
    });
    if (hr < 0 && vor::messageId(hr) == vor::messageId(tepconn::UNBIND_NOT_SENT)) registerForCommLost(hr, session);
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "', VorSessionId='" << sessionId
                                          << "', Service id='" << serviceId.c_str() << "'.");
    return hr;
}

// Marks the instance manager as reclaimed and, when it has tasks out, asks for their suspension.
// taskRunning may be null; otherwise it is first set to false and becomes true only when m_tasks
// is not empty. A failed suspend request is logged and the result is still 0.
int32_t TepConnectionObject::setReclaim(int32_t reclaimGracePeriod, bool* taskRunning) {
    const char* scope = "TepConnectionObject::setReclaim(...) ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters reclaimGracePeriod='" << reclaimGracePeriod
                                     << "', taskRunning='" << (taskRunning && *taskRunning ? 1 : 0)
                                     << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    const int32_t hr = TEP_GUARDED([&] {
        if (taskRunning) *taskRunning = false;
        // Held to the end of the block, so that the check of m_tasks, the choice of the session
        // and the suspend request all go by the same tasks.
        Guard guard(m_lock);
        m_reclaimed = true;
        if (m_tasks.empty()) return 0;
        if (taskRunning) *taskRunning = true;
        // Unbound, the work in flight is that of the session of the first task out.
        uint32_t sessionId = boundSessionId();
        // Example: bound to session 7, the request names 7; unbound with a first task of session
        // 5, it names 5.
        if (sessionId == 0) sessionId = m_tasks.firstSessionId();
        if (suspendTaskRequest(sessionId, reclaimGracePeriod) < 0) {
            std::unique_ptr<IVorErrorInfo> failure(vor::takeLastError());
            // The slot goes back after the grace period whether or not its work was suspended.
            if (failure) vor::logError(logger(), log4cxx::Level::getWarn(), *failure);
        }
        return 0;
    });
    LOG4CXX_DEBUG(logger(), "Finished " << scope << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    return hr;
}

namespace {

// The receivers' common checks: the parts of a cut answer that did not
// arrive whole are missing, and an answer without error that misses its
// service id or a valid session id gets an error made for it.
template <class Object>
IVorErrorInfo* checkedError(Object& object, int32_t state, corvCDRMarshal::Owned<IVorErrorInfo>& error,
                            corvCDRMarshal::Owned<ACE_CString>& serviceId, uint32_t& sessionId,
                            corvCDRMarshal::Owned<VorActionsInfo>& actions) {
    // Example: state -3 means that the third argument failed. Positions 1 and 2 are below 3 and
    // are kept; the session id becomes 0 and the actions are dropped. Without a received error,
    // and with a service id present, the 0 then fails validSessionId and a session id error is
    // made.
    if (!tepconn::arrived(state, 1)) error.reset();
    if (!tepconn::arrived(state, 2)) serviceId.reset();
    if (!tepconn::arrived(state, 3)) sessionId = 0;
    if (!tepconn::arrived(state, 4)) actions.reset();
    // A received error goes before the ones made here. The caller owns the result, which is null
    // only when both the service id and the session id passed.
    if (error) return error.release();
    if (!serviceId) return object.createServiceIdErrorObject();
    if (!validSessionId(sessionId)) return object.createSessionIdErrorObject();
    return nullptr;
}

}  // namespace

void TepConnectionObject::BindServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId,
                                            uint32_t sessionId, Owned<VorActionsInfo> actions) {
    const char* scope = "TepConnectionObject::BindServiceResult() : ";
    LOG4CXX_DEBUG(logger(), scope << "Enter." << " serviceId='" << textOf(serviceId.get()) << "', errorDescription='"
                                  << nameOf(error.get()) << "', sessionId='" << sessionId << "'");
    // A statement of its own, ahead of the notification: it clears serviceId, sessionId and
    // actions through references, and the next call has to read the cleared values.
    IVorErrorInfo* checked = checkedError(*this, getState(), error, serviceId, sessionId, actions);
    notifyOnSetContext(checked, serviceId.get(), sessionId, actions.get());
    LOG4CXX_DEBUG(logger(), scope << "Exit.");
}

void TepConnectionObject::UnbindServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId,
                                              uint32_t sessionId, Owned<VorActionsInfo> actions) {
    const char* scope = "TepConnectionObject::UnbindServiceResult() : ";
    LOG4CXX_DEBUG(logger(), scope << "Enter." << " serviceId='" << textOf(serviceId.get()) << "', errorDescription='"
                                  << nameOf(error.get()) << "', sessionId='" << sessionId << "'");
    IVorErrorInfo* checked = checkedError(*this, getState(), error, serviceId, sessionId, actions);
    notifyOnRemoveContext(checked, serviceId.get(), sessionId, actions.get());
    LOG4CXX_DEBUG(logger(), scope << "Exit.");
}

// Passes the answer to a bind on to the resource manager and takes over the error. The service id
// and session id received serve the traces only: the session reported is the one bound at this
// moment.
void TepConnectionObject::notifyOnSetContext(IVorErrorInfo* error, const ACE_CString* serviceId, uint32_t sessionId,
                                             VorActionsInfo* decision) {
    const char* scope = "TepConnectionObject::notifyOnSetContext(...) ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', Service id='"
                                     << textOf(serviceId) << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "'.");
    int32_t code = 0;
    if (error) {
        code = error->getCode();
        LOG4CXX_DEBUG(logger(), scope << " recieved error ='" << error->getName().c_str() << "', hr='" << code
                                      << "'. VorSessionId='" << sessionId << "', Service id='" << textOf(serviceId)
                                      << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    }
    // The code and the name were read above because the slot owns the error from here on.
    vor::setLastError(error);
    Ref<ISSN> session;
    Ref<IARM> arm;
    {
        Guard guard(m_lock);
        session = m_bond.session;
        arm = m_arm;
    }
    // The binding stays as it is whatever the answer: the resource manager decides.
    VorActionsInfo noDecision;
    if (arm) arm->onSetContext(code, session, Ref<IVorTep>(this), decision ? decision : &noDecision);
    notifyArmIfReclaimed(Ref<ISSN>());
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(code) << "', VorSessionId='" << sessionId
                                          << "', Service id='" << textOf(serviceId) << "'.");
}

// Ends the binding when the answer names the session bound now, and reports it with the service
// name read beforehand. This also happens when the answer carries an error, whose code goes along.
// Example: bound to session 7, an answer for 5 is only traced and the binding stays.
void TepConnectionObject::notifyOnRemoveContext(IVorErrorInfo* error, const ACE_CString* serviceId,
                                                uint32_t sessionId, VorActionsInfo* decision) {
    const char* scope = "TepConnectionObject::notifyOnRemoveContext(...) ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', Service id='"
                                     << textOf(serviceId) << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "'.");
    int32_t code = 0;
    if (error) {
        code = error->getCode();
        LOG4CXX_DEBUG(logger(), "TepConnectionObject::notifyOnRemoveContext"
                                    << " recieved error ='" << error->getName().c_str() << "', hr='" << code
                                    << "'. VorSessionId='" << sessionId << "', Service id='" << textOf(serviceId)
                                    << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    }
    vor::setLastError(error);
    uint32_t currentId = 0;
    ACE_CString serviceName;
    {
        Guard guard(m_lock);
        if (m_bond.session) {
            currentId = m_bond.session->getId();
            serviceName = m_bond.session->getServiceName();
        }
    }
    if (sessionId == currentId) {
        Ref<ISSN> session;
        Ref<IARM> arm;
        bool tell = false;
        {
            Guard guard(m_lock);
            // contextSet is checked and cleared under one lock, so of two answers handled at once
            // for the same session only one is reported. With nothing bound currentId is 0, and an
            // answer with session id 0 gets here as well; contextSet is then false and nothing is
            // reported.
            if (m_bond.contextSet) {
                session = m_bond.session;
                m_bond.session = nullptr;
                m_bond.contextSet = false;
                arm = m_arm;
                tell = true;
            }
        }
        VorActionsInfo noDecision;
        if (tell && arm)
            arm->onRemoveContext(code, session, Ref<IVorTep>(this), serviceName, decision ? decision : &noDecision);
        // Runs for a matching answer even when nothing was reported, and otherwise only after
        // onRemoveContext has returned.
        notifyArmIfReclaimed(Ref<ISSN>());
    } else {
        LOG4CXX_DEBUG(logger(), scope << " VorSessionId='" << sessionId << "', Service id='" << textOf(serviceId)
                                      << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                      << "' does not match current ssn id: '" << currentId << "'.");
    }
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(code) << "', VorSessionId='" << sessionId
                                          << "', Service id='" << textOf(serviceId) << "'.");
}
