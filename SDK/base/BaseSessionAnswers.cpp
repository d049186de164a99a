#include "BaseSession.h"

#include "ApiTraceScope.h"
#include "ObjectLock.h"
#include "SessionLogger.h"

#include <string>

// The session's receiving side of IVorORK2APISession: each answer goes to
// the pending action of its context (the fixed one for the answers that
// carry none); an answer no pending action waits for is dropped.
namespace kelo {

namespace {
const char* const UNIT = BaseSession::SOURCE_NAME;

std::string text(const corvCDRMarshal::Owned<ACE_CString>& value) {
    return value ? std::string(value->c_str(), value->length()) : std::string();
}

// Runs a routed answer and lets the action's messaging reference go.
template <class Call>
void routeTo(IVorORK2APISession::CallCompletionImp* target, Call call) {
    if (!target) return;
    try {
        call(*target);
    } catch (...) {
    }
    target->release();
}
}  // namespace

IVorORK2APISession::CallCompletionImp* BaseSession::routeTarget(const std::string& context) {
    // A call whose arguments did not arrive whole is not handed on.
    if (IVorORK2APISession::CallCompletionImp::getState() < 0) return nullptr;
    InterfaceSmartPtr<IAction> action = getAction(context, true);
    // The action stays alive through the routing: the table's reference may go meanwhile.
    IVorORK2APISession::CallCompletionImp* answers = dynamic_cast<IVorORK2APISession::CallCompletionImp*>(action.get());
    if (answers) answers->reference();
    return answers;
}

void BaseSession::initFinished() {
    ApiTraceScope trace("BaseSession::initFinished", sessionLogger(), this);
    try {
        routeTo(routeTarget(INIT_CONTEXT), [](auto& target) { target.initFinished(); });
    } catch (...) {
    }
}

void BaseSession::taskSubmitted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) {
    ApiTraceScope trace("BaseSession::taskSubmitted", sessionLogger(), this);
    try {
        routeTo(routeTarget(text(contextID)),
                [&](auto& target) { target.taskSubmitted(std::move(contextID), taskID); });
    } catch (...) {
    }
}

void BaseSession::submitTaskFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                   corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("BaseSession::submitTaskFailed", sessionLogger(), this);
    try {
        routeTo(routeTarget(text(contextID)),
                [&](auto& target) { target.submitTaskFailed(std::move(contextID), std::move(errorInfo)); });
    } catch (...) {
    }
}

void BaseSession::taskPersisted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) {
    ApiTraceScope trace("BaseSession::taskPersisted", sessionLogger(), this);
    try {
        routeTo(routeTarget(text(contextID)),
                [&](auto& target) { target.taskPersisted(std::move(contextID), taskID); });
    } catch (...) {
    }
}

void BaseSession::returnTaskResult(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t count, uint32_t index,
                                   corvCDRMarshal::Owned<TaskOutput> task) {
    ApiTraceScope trace("BaseSession::returnTaskResult", sessionLogger(), this);
    try {
        routeTo(routeTarget(text(contextID)), [&](auto& target) {
            target.returnTaskResult(std::move(contextID), count, index, std::move(task));
        });
    } catch (...) {
    }
}

void BaseSession::askTaskResultsFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                       corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("BaseSession::askTaskResultsFailed", sessionLogger(), this);
    try {
        routeTo(routeTarget(text(contextID)),
                [&](auto& target) { target.askTaskResultsFailed(std::move(contextID), std::move(errorInfo)); });
    } catch (...) {
    }
}

void BaseSession::askTaskResultsNotReady(corvCDRMarshal::Owned<ACE_CString> contextID) {
    ApiTraceScope trace("BaseSession::askTaskResultsNotReady", sessionLogger(), this);
    try {
        routeTo(routeTarget(text(contextID)),
                [&](auto& target) { target.askTaskResultsNotReady(std::move(contextID)); });
    } catch (...) {
    }
}

void BaseSession::taskResult(corvCDRMarshal::Owned<TaskOutput>) {
    ApiTraceScope trace("BaseSession::taskResult", sessionLogger(), this);
}

void BaseSession::terminate(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) {
    ApiTraceScope trace("BaseSession::terminate", sessionLogger(), this);
}

void BaseSession::returnAttributes(AttributeList& attributes) {
    ApiTraceScope trace("BaseSession::returnAttributes", sessionLogger(), this);
    try {
        routeTo(routeTarget(ATTRIBUTES_CONTEXT), [&](auto& target) { target.returnAttributes(attributes); });
    } catch (...) {
    }
}

void BaseSession::closeReturn() {
    ApiTraceScope trace("BaseSession::closeReturn", sessionLogger(), this);
    try {
        routeTo(routeTarget(CLOSE_CONTEXT), [](auto& target) { target.closeReturn(); });
    } catch (...) {
    }
}

void BaseSession::updateResult(corvCDRMarshal::Owned<ACE_CString> contextID,
                               corvCDRMarshal::Owned<SessionUpdateResult> result) {
    ApiTraceScope trace("BaseSession::updateResult", sessionLogger(), this);
    try {
        routeTo(routeTarget(text(contextID)),
                [&](auto& target) { target.updateResult(std::move(contextID), std::move(result)); });
    } catch (...) {
    }
}

void BaseSession::suspend() {
    ApiTraceScope trace("BaseSession::suspend", sessionLogger(), this);
    try {
        LOG4CXX_DEBUG(sessionLogger(), "session.suspend(SID=" << getSessionId() << ") triggered in API from Front-End");
        ObjectLock lock(objectLock(), UNIT, __LINE__);
        m_isSuspended = true;
        signalSuspendResume(true);
    } catch (...) {
    }
}

void BaseSession::resume() {
    ApiTraceScope trace("BaseSession::resume", sessionLogger(), this);
    try {
        LOG4CXX_DEBUG(sessionLogger(), "session.resume(SID=" << getSessionId() << ") triggered in API from Front-End");
        ObjectLock lock(objectLock(), UNIT, __LINE__);
        m_isSuspended = false;
        signalSuspendResume(false);
    } catch (...) {
    }
}

void BaseSession::signalSuspendResume(bool suspend) {
    ApiTraceScope trace("BaseSession::signalSuspendResume", sessionLogger(), this);
    for (auto& entry : m_pendingActions) {
        auto* answers = dynamic_cast<IVorORK2APISession::CallCompletionImp*>(entry.second.get());
        if (!answers) continue;
        if (suspend)
            answers->suspend();
        else
            answers->resume();
    }
}

}  // namespace kelo
