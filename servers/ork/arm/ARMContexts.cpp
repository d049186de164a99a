// An instance manager's answers for a session: to the bind and unbind
// requests of the session's context, with the failure decision that comes
// with them (block the host, give up the session, retry with another
// binding, or go on and send the first task), and to a session update (a
// failed update may end the session; the instance manager moves on to the
// next update or, when it has had them all, to its first task).
#include "servers/ork/arm/ARM.h"

#include "servers/ork/arm/OrkARMSupport.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"

#include <ace/OS_NS_stdlib.h>

#include <cctype>
#include <memory>
#include <string>

using namespace armsupport;

namespace {

const char* const FAIL_ON_SUCCESS_DETAIL = "The fail action is configured on the successful session";
const char* const RETRY_EXCEEDED_DETAIL = "The retry action is configured on the session and exceed";

void checkArguments(const Ref<IVorTep>& tep, const Ref<ISSN>& session) {
    if (!tep) {
        ARM_ASSERT_FAILED("tep != 0");
        vor::throwError(ARM_TEP_MISSING, "", ARM_LOCATION);
    }
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
}

const char* const ABORT_SETTING = "ABORT_ON_SESSIONUPDATE_FAIL";

// Read at every failed answer: unset, empty (after trimming) or "true" in
// any letter case aborts the session; anything else does not.
bool abortOnUpdateFailure() {
    const char* value = ACE_OS::getenv(ABORT_SETTING);
    if (!value) return true;
    std::string text(value);
    const size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return true;
    text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
    if (text.size() != 4) return false;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

}  // namespace

int32_t ARM::onSetContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                          VorActionsInfo* decision) {
    checkArguments(tep, session);
    requireProfile();
    LOG4CXX_DEBUG(armLogger(), "ARM::onSetContext" << " Entered: Session Id: <" << session->getId() << "> tep Id: <"
                                                   << tep->getTepId().c_str() << ">");
    const VorActionsInfo none;
    const VorActionsInfo& actions = decision ? *decision : none;
    const int32_t result = guardedKeepingReport([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        if (code < 0) session->onFailedTep(code, tep);
        const bool block = actions.getAction() == SI_BLOCK_HOST;
        const bool fail = actions.getResult() == WORKLOAD_FAIL;
        auto blockHost = [&] {
            onErrorHelper(tep, session->getServiceName(), actions);
            bool suspendPending = false;
            session->removeResource(tep, suspendPending, 0);
        };
        if (block && !fail) blockHost();
        if (actions.getResult() == WORKLOAD_SUCCEED) {
            if (!block) executeOnSetContext(code, session, tep, actions);
        } else {
            if (code >= 0) session->onFailedTep(ARM_BIND_FAIL_CONFIGURED, tep);
            executeErrorOnSetContext(code, session, tep, actions);
        }
        // After the failure steps, which may hand the bind error back for it.
        if (block && fail) blockHost();
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::onSetContext", result);
    return result;
}

void ARM::executeOnSetContext(int32_t, const Ref<ISSN>& session, const Ref<IVorTep>& tep, const VorActionsInfo&) {
    const ACE_CString tepId = tep->getTepId();
    LOG4CXX_DEBUG(armLogger(), "ARM::executeOnSetContext" << " Entered: Session Id: <" << session->getId()
                                                          << "> tep Id: <" << tepId.c_str() << ">");
    if (session->contextAck(tep)) {
        // Updates of the session's common data come before its first task.
        bool dispatched = false;
        if (session->dispatchSessionUpdate(tep, 1, dispatched) && !dispatched)
            m_dispatcher.sendNextTaskToTep(m_dispatcher.roomOn(tep, 1), tep);
        LOG4CXX_DEBUG(armLogger(), "ARM::executeOnSetContext" << " Finished: Session Id: <" << session->getId()
                                                              << "> tep Id: <" << tepId.c_str() << ">");
        return;
    }
    bool known = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        if (tep->isReclaimed()) {
            LOG4CXX_DEBUG(armLogger(), "ARM::executeOnSetContext"
                                           << " Finished early - TEP was reclaimed. Session Id: <" << session->getId()
                                           << "> tep Id: <" << tepId.c_str() << ">");
            return;
        }
        known = m_leases.removeRegistered(tep->getTepId());
    }
    unregisterTepWithSCM("ARM::executeOnSetContext", tep);
    // The count goes with the registered entry.
    if (known) --m_internalRefs;
    replaceResource2Xrm("ARM::executeOnSetContext", tepId, tep->getXrmRes(), 0, Ref<IResReleaseCallback>());
    LOG4CXX_DEBUG(armLogger(), "ARM::executeOnSetContext" << " Finished early - contextAck returned false. Session Id: <"
                                                          << session->getId() << "> tep Id: <" << tepId.c_str()
                                                          << ">");
}

void ARM::executeErrorOnSetContext(int32_t, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                                   const VorActionsInfo& decision) {
    const ACE_CString tepId = tep->getTepId();
    LOG4CXX_DEBUG(armLogger(), "ARM::executeErrorOnSetContext" << " Entered: Session Id: <" << session->getId()
                                                               << "> tep Id: <" << tepId.c_str() << ">");
    if (decision.getResult() == WORKLOAD_FAIL) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        ACE_CString text;
        if (error) {
            text = catalogueText(error->getCode() & 0xFFFFFF, error->getArguments());
            if (armLogger()->isWarnEnabled()) vor::logError(armLogger(), log4cxx::Level::getWarn(), *error);
        } else {
            // The bind worked but the instance manager says fail.
            const VorErrorInfo configured(
                ARM_BIND_FAIL_CONFIGURED, ARM_LOCATION, FAIL_ON_SUCCESS_DETAIL, "",
                {tep->getTepPid(), toString(tep->getServicePid(session->getServiceName())), hostOf(tep),
                 m_app ? getApplicationName() : ACE_CString()});
            vor::logError(armLogger(), log4cxx::Level::getWarn(), configured);
        }
        killSessionHelper(session, "BindServiceFailed: FATAL - " + text, 1, error.get());
        // The host is blocked next, with the bind error in its text.
        if (decision.getAction() == SI_BLOCK_HOST) vor::setLastError(error.release());
        ++m_counts.terminatedBySystem;
    } else if (decision.getResult() == WORKLOAD_RETRY) {
        std::unique_ptr<IVorErrorInfo> kept;
        {
            IVorErrorInfo* last = vor::takeLastError();
            if (last) kept.reset(copyOf(*last));
            vor::setLastError(last);
        }
        if (!m_policy) {
            ARM_ASSERT_FAILED("m_policy != 0");
            vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
        }
        m_policy->onContextRemoved(tep);
        if (tep->isServiceReady(session->getServiceName())) {
            const uint32_t count = static_cast<uint32_t>(session->getRetryCount());
            const uint32_t limit = m_app->getSessionRetryLimit(session->getType());
            if (count < limit) {
                // The policy binds the session again on a later assignment.
                session->incrementRetryCount();
            } else {
                const vor::ArgList arguments{toString(count), toString(limit)};
                const ACE_CString text = catalogueText(ARM_BIND_RETRY_EXCEEDED & 0xFFFFFF, arguments);
                LOG4CXX_DEBUG(armLogger(), "ARM::executeErrorOnSetContext " << RETRY_EXCEEDED_DETAIL << ": "
                                                                            << text.c_str());
                killSessionHelper(session, "BindServiceFailed: RETRYCOUNTEXCEEDED - " + text, 1, kept.get());
                ++m_counts.terminatedBySystem;
            }
        }
    }
    LOG4CXX_DEBUG(armLogger(), "ARM::executeErrorOnSetContext" << " Finished: Session Id: <" << session->getId()
                                                               << "> tep Id: <" << tepId.c_str() << ">");
}

int32_t ARM::onRemoveContext(int32_t, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                             const ACE_CString& serviceName, VorActionsInfo* decision) {
    checkArguments(tep, session);
    LOG4CXX_DEBUG(armLogger(), "ARM::onRemoveContext" << " Entered: Session Id: <" << session->getId()
                                                      << "> tep Id: <" << tep->getTepId().c_str() << ">");
    const VorActionsInfo none;
    const VorActionsInfo& actions = decision ? *decision : none;
    const int32_t result = guardedKeepingReport([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        if (actions.getAction() == SI_BLOCK_HOST) {
            onErrorHelper(tep, serviceName, actions);
            bool suspendPending = false;
            session->removeResource(tep, suspendPending, 0);
            return 0;
        }
        if (!m_policy) {
            ARM_ASSERT_FAILED("m_policy != 0");
            vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
        }
        m_policy->onContextRemoved(tep);
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::onRemoveContext", result);
    return result;
}

int32_t ARM::onSessionUpdate(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                             uint32_t updateSeqNum) {
    if (!tep) {
        ARM_ASSERT_FAILED("tep != 0");
        vor::throwError(ARM_TEP_MISSING, "", ARM_LOCATION);
    }
    const Ref<IXrmRes> resource = tep->getXrmRes();
    LOG4CXX_DEBUG(armLogger(), "ARM::onSessionUpdate" << " Entered: ... hostName: <"
                                                      << (resource ? resource->getName().c_str() : "")
                                                      << "> tepId: <" << tep->getTepId().c_str() << "> sessionId: <"
                                                      << (session ? session->getId() : 0) << "> updateSeqNum: <"
                                                      << updateSeqNum << ">");
    const int32_t result = guardedKeepingReport([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        if (!session) {
            ARM_ASSERT_FAILED("ssn != 0");
            vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
        }
        if (code != 0) {
            const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            if (error) vor::logError(armLogger(), log4cxx::Level::getError(), *error);
            // Counted by neither terminated-session figure.
            if (abortOnUpdateFailure()) killSessionHelper(session, "Abort on session update fail", 0);
        }
        if (session->onSessionUpdate(tep, updateSeqNum)) {
            bool dispatched = false;
            if (session->dispatchSessionUpdate(tep, updateSeqNum + 1, dispatched) && !dispatched)
                m_dispatcher.sendNextTaskToTep(m_dispatcher.roomOn(tep, 1), tep);
        }
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::onSessionUpdate", result);
    return result;
}
