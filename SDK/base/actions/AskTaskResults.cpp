#include "SDK/base/actions/AskTaskResults.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/contracts/IActionSession.h"
#include "SDK/base/tasks/BaseTaskOutputHandle.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloTLS.h"
#include "SDK/base/core/ObjectLock.h"

#include <cstring>

namespace kelo {

namespace {
const char ASK_TASK_RESULTS_UNIT[] = "AskTaskResults";
}

AskTaskResults::AskTaskResults(IActionSession* session, uint32_t count)
    : SessionAction("AskTaskResults", session, ""), session_(session), requested_(count) {
    reportAssertion(session != nullptr, "session != KELO_NULL_PTR [AskTaskResults]", ASK_TASK_RESULTS_UNIT, __LINE__);
}

InterfaceSmartPtr<IActionSession> AskTaskResults::session() {
    ObjectLock lock(objectLock(), ASK_TASK_RESULTS_UNIT, __LINE__);
    return session_;
}

void AskTaskResults::execute() {
    ApiTraceScope trace("AskTaskResults::execute", actionLogger(), this);
    setState(ACTION_EXECUTING);
    const ACE_CString context(getContext().c_str());
    sent(IVorAPI2ORKSessionClient::askTaskResults(&context, requested_));
}

bool AskTaskResults::countAnswered(uint32_t count) {
    ObjectLock lock(objectLock(), ASK_TASK_RESULTS_UNIT, __LINE__);
    return ++received_ == count;
}

AskTaskResults::~AskTaskResults() {
    try {
        releaseSessionReference();
    } catch (...) {
    }
}

void AskTaskResults::releaseSessionReference() {
    InterfaceSmartPtr<IActionSession> released;
    ObjectLock lock(objectLock(), ASK_TASK_RESULTS_UNIT, __LINE__);
    released = std::move(session_);
}

void AskTaskResults::answerNotExpected(const char* callback) {
    // taskSubmitted keeps its own fallback text, without the leading blank.
    if (std::strcmp(callback, "taskSubmitted") == 0)
        failUnexpected(callback, true, "... this feature not implemented in this action");
    else
        failUnexpected(callback, true);
}

void AskTaskResults::returnTaskResult(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t count, uint32_t index,
                                      corvCDRMarshal::Owned<TaskOutput> task) {
    ApiTraceScope trace("AskTaskResults::returnTaskResult", actionLogger(), this);
    if (!task) return;
    try {
        reportAssertion(isOwnContext(contextID.get()),
                        "contextID == getContext() [AskTaskResults::returnTaskResult]", ASK_TASK_RESULTS_UNIT, __LINE__);
        reportAssertion(index <= requested_, "index <= requested [AskTaskResults::returnTaskResult]", ASK_TASK_RESULTS_UNIT, __LINE__);
    } catch (...) {
    }
    const uint32_t taskId = task->taskId;
    // Held here: completing lets the action's own reference go.
    InterfaceSmartPtr<IActionSession> owner = session();
    bool taken = false;
    try {
        reportAssertion(count <= requested_, "count <= requested [AskTaskResults::returnTaskResult]", ASK_TASK_RESULTS_UNIT, __LINE__);
        InterfaceSmartPtr<ITaskOutputHandle> handle;
        int32_t code = CreateInstance<BaseTaskOutputHandle>(IID_ITaskOutputHandle, reinterpret_cast<void**>(&handle));
        if (code < 0) {
            InterfaceSmartPtr<IException> failure;
            *&failure = KeloAPI::getTLS()->take();
            if (!failure) failure = createError(code, "AskTaskResults::returnTaskResult", ASK_TASK_RESULTS_UNIT, __LINE__);
            setLastException(failure.get());
            completeWith(ACTION_FAILED, true);
        } else {
            dynamic_cast<BaseTaskOutputHandle*>(handle.get())->initialize(task.release());
            InterfaceSmartPtr<IObjectUnknown> unknown;
            code = handle->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(&unknown));
            if (code < 0) raiseLastOr(code, "AskTaskResults::returnTaskResult", ASK_TASK_RESULTS_UNIT, __LINE__);
            bool last = false;
            {
                ObjectLock lock(objectLock(), ASK_TASK_RESULTS_UNIT, __LINE__);
                outputs_.push_back(unknown);
                ids_.push_back(taskId);
                last = ++received_ == count;
            }
            taken = true;
            if (owner) {
                const int32_t delivered = owner->__counters_incrementTasksDelivered();
                LOG4CXX_DEBUG(actionLogger(), "(DIRECT_FETCH)#task handed over to client : " << delivered);
            }
            if (last) completeWith(ACTION_SUCCEEDED, true);
        }
    } catch (...) {
        // Runs on a messaging thread.
    }
    if (taken) return;
    // The result is lost here: the manager's resend of it is to be taken.
    try {
        if (owner) owner->rollbackTaskReceipt(taskId);
    } catch (...) {
    }
}

void AskTaskResults::ignoreReturnTaskResult(corvCDRMarshal::Owned<ACE_CString>, uint32_t count, uint32_t,
                                            corvCDRMarshal::Owned<TaskOutput> task) {
    try {
        const bool last = countAnswered(count);
        if (InterfaceSmartPtr<IActionSession> owner = session())
            if (task) owner->rollbackTaskReceipt(task->taskId);
        if (last) completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
    }
}

void AskTaskResults::askTaskResultsNotReady(corvCDRMarshal::Owned<ACE_CString> contextID) {
    ApiTraceScope trace("AskTaskResults::askTaskResultsNotReady", actionLogger(), this);
    try {
        reportAssertion(isOwnContext(contextID.get()),
                        "contextID == getContext() [AskTaskResults::askTaskResultsNotReady]", ASK_TASK_RESULTS_UNIT, __LINE__);
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
    }
}

void AskTaskResults::askTaskResultsFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                          corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("AskTaskResults::askTaskResultsFailed", actionLogger(), this);
    try {
        reportAssertion(isOwnContext(contextID.get()),
                        "contextID == getContext() [AskTaskResults::askTaskResultsFailed]", ASK_TASK_RESULTS_UNIT, __LINE__);
        failWithPeerError(errorInfo.get(), ASK_TASK_RESULTS_UNIT, __LINE__);
    } catch (...) {
    }
}

void AskTaskResults::disconnectSensed() {
    ApiTraceScope trace("AskTaskResults::disconnectSensed", actionLogger(), this);
    std::vector<uint32_t> taken;
    InterfaceSmartPtr<IActionSession> session;
    {
        ObjectLock lock(objectLock(), ASK_TASK_RESULTS_UNIT, __LINE__);
        BaseAction::disconnectSensed();
        // A finished fetch keeps its handles: its submitter is reading them.
        if (BaseAction::getState() != ACTION_DISCONNECTED) return;
        taken.swap(ids_);
        outputs_.clear();
        received_ = 0;
        session = session_;
    }
    // Outside the action's lock: the session takes its own lock first and
    // an action's under it (it submits and re-targets them so).
    if (session)
        for (uint32_t id : taken) session->rollbackTaskReceipt(id);
}

std::vector<InterfaceSmartPtr<IObjectUnknown>> AskTaskResults::getListOfUnknowns() {
    ObjectLock lock(objectLock(), ASK_TASK_RESULTS_UNIT, __LINE__);
    return outputs_;
}

std::vector<uint32_t> AskTaskResults::getListTaskIds() {
    ObjectLock lock(objectLock(), ASK_TASK_RESULTS_UNIT, __LINE__);
    return ids_;
}

void AskTaskResults::postComplete() {
    // The session holds this action while it is pending: letting the session
    // go once the answer is complete ends the pair's mutual hold.
    InterfaceSmartPtr<IActionSession> owner;
    ObjectLock lock(objectLock(), ASK_TASK_RESULTS_UNIT, __LINE__);
    owner = std::move(session_);
}

}  // namespace kelo
