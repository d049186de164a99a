// What comes back from an instance manager about its tasks: a result routed
// to the task's session (and the next task sent), the acknowledgements of a
// cancel or suspend, and the failure path that takes an instance manager out
// of service and gives its slot back.
#include "servers/ork/arm/ARM.h"

#include "messaging/wire/FailureHandling.h"
#include "servers/ork/contracts/IOutput.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"

#include <memory>

using namespace armsupport;

namespace {

// Stands in for the process id in the blocked-host event when getServicePid gives 0.
const char* const NO_SERVICE_PID = "none or not registered";

void checkTep(const Ref<IVorTep>& tep) {
    if (tep) return;
    ARM_ASSERT_FAILED("tep != 0");
    vor::throwError(ARM_TEP_MISSING, "", ARM_LOCATION);
}

// Splits a result for the log: a negative value is severity 1, and the low 24 bits are the code.
// ARM_NOT_FOUND, 0x89007d02, is thus logged as sev 1 and code 32002, while 0 gives sev 0 and code
// 0.
void logFinishedAll(const char* name, int32_t result) {
    VOR_LOG_ALL(armLogger(), name << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                  << "> code: <" << (result & 0xFFFFFF) << ">");
}

}  // namespace

int32_t ARM::onResult(int32_t code, const Ref<IVorTep>& tep, uint32_t pipeNum, IOutput* output,
                      VorActionsInfo* decision) {
    checkTep(tep);
    const int32_t result = guardedKeepingReport([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        // A null output leaves task and session null as well. The log line then shows 0 for both
        // ids, and onResultInternal ends the call with ARM_TASK_NO_SESSION before anything is
        // sent.
        const Ref<ITask> task = output ? output->getTask() : Ref<ITask>();
        const Ref<ISSN> session = task ? task->getSession() : Ref<ISSN>();
        VOR_LOG_ALL(armLogger(), "ARM::onResult" << " Entered: sessionId: <" << (session ? session->getId() : 0)
                                                 << "> taskId: <" << (task ? task->getId() : 0) << "> hostName: <"
                                                 << hostOf(tep).c_str() << "> tepId: <" << tep->getTepId().c_str()
                                                 << ">");
        // The session settles the finished task before the decision is looked at or another task
        // is sent. If this throws, the instance manager gets no next task from here.
        onResultInternal(code, tep, task, session, output, decision);
        if (decision && decision->getAction() == SI_BLOCK_HOST) {
            // The host is to be blocked: no further task goes there.
            onErrorHelper(tep, session ? session->getServiceName() : ACE_CString(), *decision);
            // Leaves before the sending step, because the instance manager has just been taken out
            // of service. The result itself was delivered, so the call still succeeds.
            return 0;
        }
        if (!tep->isReclaimed()) m_dispatcher.sendNextTaskToTep(m_dispatcher.roomOn(tep, pipeNum), tep);
        return 0;
    });
    logFinishedAll("ARM::onResult", result);
    return result;
}

// Holds the null check for the session that onResult looked up. The task needs no check of its
// own: onResult takes the session from the task, so a session implies a task.
void ARM::onResultInternal(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task, const Ref<ISSN>& session,
                           IOutput* output, VorActionsInfo* decision) {
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
    VOR_LOG_ALL(armLogger(), "ARM::onResultInternal" << " Entered: Session Id: <" << session->getId()
                                                     << "> Task Id: <" << task->getId() << ">");
    session->onResult(code, tep, task, output, decision);
    VOR_LOG_ALL(armLogger(), "ARM::onResultInternal" << " Finished: Session Id: <" << session->getId()
                                                     << "> Task Id: <" << task->getId() << ">");
}

// Gives the slot back even when the lease entry is already gone, whereas onErrorHelper1 stops at
// that point.
void ARM::onErrorHelper(const Ref<IVorTep>& tep, const ACE_CString& serviceName, const VorActionsInfo& decision) {
    takeTepOutOfService("ARM::onErrorHelper", tep, serviceName, decision, false);
}

void ARM::onErrorHelper1(const Ref<IVorTep>& tep, const ACE_CString& serviceName, const VorActionsInfo& decision) {
    takeTepOutOfService("ARM::onErrorHelper1", tep, serviceName, decision, true);
}

// Undoes an instance manager's registration step by step: policy, SCM, lease entry, reference
// count and finally the slot. The decision matters only for the last step, where SI_BLOCK_HOST
// also blocks the host and sends an event. With onlyWhenKnown set, a caller that finds no lease
// entry leaves the slot alone.
void ARM::takeTepOutOfService(const char* caller, const Ref<IVorTep>& tep, const ACE_CString& serviceName,
                              const VorActionsInfo& decision, bool onlyWhenKnown) {
    if (!m_policy) {
        ARM_ASSERT_FAILED("m_policy != 0");
        vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
    }
    checkTep(tep);
    // Taken before any other call can replace the thread's last error, and kept to the end because
    // the text of the blocked-host event is built from it. It is taken even when warnings are not
    // logged.
    const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error && armLogger()->isWarnEnabled()) vor::logError(armLogger(), log4cxx::Level::getWarn(), *error);
    bool removed = false;
    // The policy lets go first, so that it does not pick this instance manager for another task
    // during the steps below. Whether it knew it is not consulted; the lease table decides that.
    m_policy->removeResource(tep, removed, false);
    unregisterTepWithSCM(caller, tep);
    const ACE_CString tepId = tep->getTepId();
    bool known = false;
    {
        // The reclaim check and the erase share one hold of the lease lock. If two threads report
        // the same failure, only one of them finds the entry, so the count drops once.
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        if (tep->isReclaimed()) {
            // The reclaim under way ends the entry, its slot and its count.
            LOG4CXX_DEBUG(armLogger(), caller << " tepId: <" << tepId.c_str() << "> is being reclaimed");
            // Only the policy and SCM steps have been done by now; the count and the slot are left
            // untouched.
            return;
        }
        known = m_leases.remove(tepId);
    }
    // The count goes with the map entry: whoever erased the entry before
    // (start-up time-out, reclaim, release, an earlier failure) lowered it.
    if (known) --m_internalRefs;
    if (!known && onlyWhenKnown) return;
    const Ref<IXrmRes> resource = tep->getXrmRes();
    // Without a host block the slot goes back with 0 and an empty callback. The blocking path
    // below passes 1 and a callback that carries the event.
    if (decision.getAction() != SI_BLOCK_HOST) {
        replaceResource2Xrm(caller, tepId, resource, 0, Ref<IResReleaseCallback>());
        return;
    }
    // The event names the error taken at the start, looked up by its low 24 bits. If the thread
    // had none, a general text naming the service method is used.
    const ACE_CString errorText =
        error ? catalogueText(error->getCode() & 0xFFFFFF, error->getArguments())
              : catalogueText(MSG_NO_ERROR_FOR_METHOD, {serviceMethodToText(decision.getMethod())});
    const int32_t servicePid = tep->getServicePid(serviceName);
    const ACE_CString pidText = servicePid == 0 ? ACE_CString(NO_SERVICE_PID) : toString(static_cast<uint32_t>(servicePid));
    const ACE_CString text =
        catalogueText(EVENT_HOST_BLOCKED, {getApplicationName(), hostOf(tep), serviceName, pidText, errorText});
    // The event text is complete before the slot is given back, and the callback carries it.
    replaceResource2Xrm(caller, tepId, resource, 1,
                        Ref<IResReleaseCallback>(new BlockEventSender(EVENT_HOST_BLOCKED, text)));
}

int32_t ARM::OnCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task) {
    const int32_t result = guardedKeepingReport([&]() -> int32_t {
        checkTep(tep);
        LOG4CXX_DEBUG(armLogger(), "ARM::OnCancelTask" << " Entered: hostName: <" << hostOf(tep).c_str()
                                                       << "> tepId: <" << tep->getTepId().c_str() << ">");
        StateReadHold hold(m_stateLock);
        checkAvailable();
        // The thread's error is taken and logged only for a failed cancel. The steps below run for
        // either outcome.
        if (code < 0) {
            const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            if (error) vor::logError(armLogger(), log4cxx::Level::getWarn(), *error);
        }
        const Ref<ISSN> session = tep->getSsn();
        // An instance manager without a session skips this step but can still go back to the
        // policy.
        if (session) session->onCancelTask(code, tep, task);
        // Without a task, or once reclaimed, the instance manager is not returned from here.
        if (!tep->isReclaimed() && task) m_dispatcher.returnTepToPolicy(session, tep);
        return 0;
    });
    logFinished(armLogger(), "ARM::OnCancelTask", result);
    return result;
}

// The first argument, a result code, is ignored: a failed suspend takes the same path as a
// successful one. The session comes from the caller and must not be null, whereas OnCancelTask
// asks the instance manager for it and accepts none.
int32_t ARM::OnSuspendTask(int32_t, const Ref<IVorTep>& tep, const Ref<ISSN>& session, const Ref<ITask>& task) {
    const int32_t result = guardedKeepingReport([&]() -> int32_t {
        checkTep(tep);
        if (!session) {
            ARM_ASSERT_FAILED("ssn != 0");
            vor::throwError(ARM_TEP_MISSING, "", ARM_LOCATION);
        }
        LOG4CXX_DEBUG(armLogger(), "ARM::OnSuspendTask" << " Entered: Session Id: <" << session->getId()
                                                        << "> hostName: <" << hostOf(tep).c_str() << "> tepId: <"
                                                        << tep->getTepId().c_str() << ">");
        StateReadHold hold(m_stateLock);
        checkAvailable();
        session->onSuspendTask(tep, task);
        if (!tep->isReclaimed() && task) m_dispatcher.returnTepToPolicy(session, tep);
        return 0;
    });
    logFinished(armLogger(), "ARM::OnSuspendTask", result);
    return result;
}
