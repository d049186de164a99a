#include "SDK/base/sessions/BaseSession.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/actions/AskTaskResults.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/sessions/SessionLogger.h"
#include "SDK/base/actions/SubmitTask.h"

#include <string>
#include <typeinfo>

// The session's receiving side of IVorORK2APISession. Every call runs in one
// frame: a call whose arguments did not arrive whole ends the session
// (0x86004E8A) and goes no further, a null
// argument is refused (0x86004E7B "BaseSession::<call>.<argument>", logged),
// and every failure is swallowed: the call is dropped, the manager is not
// told. Answers go to the pending action of their context (the fixed one for
// the answers that carry none); one that no active action waits for is
// dropped. A result dropped after its receipt has the receipt rolled back,
// so that the manager's resend of it is taken.
namespace kelo {

namespace {
const char* const BASE_SESSION_ANSWERS_UNIT = BaseSession::SOURCE_NAME;

std::string text(const corvCDRMarshal::Owned<ACE_CString>& value) {
    return value ? std::string(value->c_str(), value->length()) : std::string();
}

// The received text where it stands, for a look-up made before the text is passed on.
std::string_view textView(const corvCDRMarshal::Owned<ACE_CString>& value) {
    return value ? std::string_view(value->c_str(), value->length()) : std::string_view();
}

// The frame's step 2.
void requireArgument(bool present, const char* what) {
    if (present) return;
    reportAssertion(false, what, BASE_SESSION_ANSWERS_UNIT, __LINE__);
    raiseLogged(sessionLogger(), KELO_E_INVALID_POINTER, what, BASE_SESSION_ANSWERS_UNIT, __LINE__);
}

// Runs a frame's body; whatever it raises is dropped with the call.
template <class Body>
void swallowing(Body body) {
    try {
        body();
    } catch (...) {
    }
}

// The receiving side of the action; the action stays counted by the caller.
// A task's own action, which nearly every answer is for, is told by its
// exact type first: the general cross-cast walks the action's whole
// hierarchy comparing type names, some 1,800 instructions a task.
IVorORK2APISession::CallCompletionImp* answersOf(const InterfaceSmartPtr<IAction>& action) {
    IAction* raw = action.get();
    if (raw && typeid(*raw) == typeid(SubmitTask)) return static_cast<SubmitTask*>(raw);
    auto* answers = dynamic_cast<IVorORK2APISession::CallCompletionImp*>(raw);
    if (!answers) throw InterfaceSmartPtr<IException>();
    return answers;
}
}  // namespace

namespace {
// Passes a call on to the active pending action of the context.
template <class Call>
void passOn(BaseSession& session, const std::string& context, Call call) {
    InterfaceSmartPtr<IAction> action = session.getAction(context, true);
    call(*answersOf(action));
}
}  // namespace

void BaseSession::initFinished() {
    ApiTraceScope trace("BaseSession::initFinished", sessionLogger(), this);
    swallowing([&] { passOn(*this, INIT_CONTEXT, [](auto& target) { target.initFinished(); }); });
}

void BaseSession::closeReturn() {
    ApiTraceScope trace("BaseSession::closeReturn", sessionLogger(), this);
    swallowing([&] { passOn(*this, CLOSE_CONTEXT, [](auto& target) { target.closeReturn(); }); });
}

void BaseSession::returnAttributes(AttributeList& attributes) {
    ApiTraceScope trace("BaseSession::returnAttributes", sessionLogger(), this);
    swallowing([&] {
        checkForMarshalError();
        passOn(*this, ATTRIBUTES_CONTEXT, [&](auto& target) { target.returnAttributes(attributes); });
    });
}

void BaseSession::taskSubmitted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) {
    ApiTraceScope trace("BaseSession::taskSubmitted", sessionLogger(), this);
    swallowing([&] {
        checkForMarshalError();
        requireArgument(contextID != nullptr, "BaseSession::taskSubmitted.contextID");
        // Every task's acceptance: its action is found without a copy of the text.
        const std::string_view context = textView(contextID);
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "task submitted in Session with ID <" << getSessionId()
                                                      << "> for task with ID <" << taskID << ">");
        InterfaceSmartPtr<IAction> action = getAction(context, true);
        if (m_isRecoverable) {
            // Under the lock, before the answer is passed on: the action
            // judges the answer by the flag.
            ObjectLock lock(objectLock(), BASE_SESSION_ANSWERS_UNIT, __LINE__);
            m_unpersistedTasks[taskID] = std::string(context);
            if (SubmitTask* submission = dynamic_cast<SubmitTask*>(action.get()))
                submission->setIsWaitingForPersistence(true);
        }
        answersOf(action)->taskSubmitted(std::move(contextID), taskID);
    });
}

void BaseSession::taskPersisted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) {
    ApiTraceScope trace("BaseSession::taskPersisted", sessionLogger(), this);
    swallowing([&] {
        checkForMarshalError();
        const std::string context = text(contextID);
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "task persisted in Session with ID <" << getSessionId()
                                                      << "> for task with ID <" << taskID << ">");
        {
            ObjectLock lock(objectLock(), BASE_SESSION_ANSWERS_UNIT, __LINE__);
            auto found = m_unpersistedTasks.find(taskID);
            if (found != m_unpersistedTasks.end()) {
                const std::string waiting = found->second;
                m_unpersistedTasks.erase(found);
                reportAssertion(waiting == context, "BaseSession::taskPersisted[context of the submission]", BASE_SESSION_ANSWERS_UNIT,
                                __LINE__);
            } else {
                LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "taskPersisted(" << context << "," << taskID
                                                              << ") arrived without any waiters ... ");
            }
        }
        passOn(*this, context, [&](auto& target) { target.taskPersisted(std::move(contextID), taskID); });
    });
}

void BaseSession::submitTaskFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                   corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("BaseSession::submitTaskFailed", sessionLogger(), this);
    swallowing([&] {
        checkForMarshalError();
        requireArgument(contextID != nullptr, "BaseSession::submitTaskFailed.contextID");
        requireArgument(errorInfo != nullptr, "BaseSession::submitTaskFailed.errorInfo");
        passOn(*this, text(contextID),
               [&](auto& target) { target.submitTaskFailed(std::move(contextID), std::move(errorInfo)); });
    });
}

void BaseSession::returnTaskResult(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t count, uint32_t index,
                                   corvCDRMarshal::Owned<TaskOutput> task) {
    ApiTraceScope trace("BaseSession::returnTaskResult", sessionLogger(), this);
    swallowing([&] {
        checkForMarshalError();
        requireArgument(contextID != nullptr, "BaseSession::returnTaskResult.contextID");
        requireArgument(task != nullptr, "BaseSession::returnTaskResult.task");
        std::string unpersisted;
        try {
            unpersisted = receiveResult(task);
        } catch (...) {
            // A repeat (freed, task null) still answers the request: the
            // request would otherwise wait for it, and its other results with it.
            if (!task) countRepeatedAnswer(std::move(contextID), count, index);
            throw;
        }
        const uint32_t taskId = task->taskId;
        try {
            const bool discard = !unpersisted.empty();
            if (discard) {
                LOG4CXX_DEBUG(sessionLogger(), trace.prefix()
                                                   << "task delivered but since nto queueing  results we must discard it : -["
                                                   << taskId << "]");
                LOG4CXX_DEBUG(sessionLogger(),
                              trace.prefix() << "#tasks to be deilivered unchanged: " << __counters_getTasksReceived());
            }
            const int32_t received = __counters_incrementTasksReceived();
            LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "task delivering to client in Session with ID <"
                                                          << getSessionId() << "> for task with ID <" << taskId << ">");
            LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "#tasks to be deilivered : " << received);
            InterfaceSmartPtr<IAction> action = getAction(text(contextID), true);
            AskTaskResults* ask = dynamic_cast<AskTaskResults*>(action.get());
            if (!ask) throw InterfaceSmartPtr<IException>();
            if (discard)
                ask->ignoreReturnTaskResult(std::move(contextID), count, index, std::move(task));
            else
                ask->returnTaskResult(std::move(contextID), count, index, std::move(task));
        } catch (...) {
            // Dropped before an action took it.
            if (task) rollbackTaskReceipt(taskId);
            throw;
        }
    });
}

void BaseSession::countRepeatedAnswer(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t count, uint32_t index) {
    try {
        InterfaceSmartPtr<IAction> action = getAction(text(contextID), true);
        if (AskTaskResults* ask = dynamic_cast<AskTaskResults*>(action.get()))
            ask->ignoreReturnTaskResult(std::move(contextID), count, index, corvCDRMarshal::Owned<TaskOutput>());
    } catch (...) {
    }
}

void BaseSession::askTaskResultsFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                       corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("BaseSession::askTaskResultsFailed", sessionLogger(), this);
    swallowing([&] {
        checkForMarshalError();
        requireArgument(contextID != nullptr, "BaseSession::askTaskResultsFailed.contextID");
        requireArgument(errorInfo != nullptr, "BaseSession::askTaskResultsFailed.errorInfo");
        passOn(*this, text(contextID),
               [&](auto& target) { target.askTaskResultsFailed(std::move(contextID), std::move(errorInfo)); });
    });
}

void BaseSession::askTaskResultsNotReady(corvCDRMarshal::Owned<ACE_CString> contextID) {
    ApiTraceScope trace("BaseSession::askTaskResultsNotReady", sessionLogger(), this);
    swallowing([&] {
        checkForMarshalError();
        requireArgument(contextID != nullptr, "BaseSession::askTaskResultsNotReady.contextID");
        passOn(*this, text(contextID), [&](auto& target) { target.askTaskResultsNotReady(std::move(contextID)); });
    });
}

void BaseSession::taskResult(corvCDRMarshal::Owned<TaskOutput> task) {
    ApiTraceScope trace("BaseSession::taskResult", sessionLogger(), this);
    swallowing([&] {
        checkForMarshalError();
        requireArgument(task != nullptr, "BaseSession::taskResult.taskOutput");
        const std::string unpersisted = receiveResult(task);
        const uint32_t taskId = task->taskId;
        try {
            const int32_t received = __counters_incrementTasksReceived();
            if (!unpersisted.empty()) {
                // The manager sent the result before it confirmed that the
                // task is kept: the submission holds it until then.
                LOG4CXX_DEBUG(sessionLogger(),
                              trace.prefix() << "task delivered but will hold it for now : -[" << taskId << "]");
                LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "#tasks to be deilivered : " << received);
                passOn(*this, unpersisted, [&](auto& target) { target.taskResult(std::move(task)); });
                return;
            }
            LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "task delivering to client in Session with ID <"
                                                          << getSessionId() << "> for task with ID <" << taskId << ">");
            LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "#tasks to be deilivered : " << received);
            deliverResult(task);
        } catch (...) {
            // Dropped before the delivery or an action took it.
            if (task) rollbackTaskReceipt(taskId);
            throw;
        }
    });
}

void BaseSession::updateResult(corvCDRMarshal::Owned<ACE_CString> contextID,
                               corvCDRMarshal::Owned<SessionUpdateResult> result) {
    ApiTraceScope trace("BaseSession::updateResult", sessionLogger(), this);
    swallowing([&] {
        checkForMarshalError();
        requireArgument(contextID != nullptr, "BaseSession::updateResult.contextID");
        passOn(*this, text(contextID),
               [&](auto& target) { target.updateResult(std::move(contextID), std::move(result)); });
    });
}

void BaseSession::suspend() {
    ApiTraceScope trace("BaseSession::suspend", sessionLogger(), this);
    swallowing([&] {
        LOG4CXX_DEBUG(sessionLogger(), "session.suspend(SID=" << getSessionId() << ") triggered in API from Front-End");
        ObjectLock lock(objectLock(), BASE_SESSION_ANSWERS_UNIT, __LINE__);
        m_isSuspended = true;
        signalSuspendResume(true);
    });
}

void BaseSession::resume() {
    ApiTraceScope trace("BaseSession::resume", sessionLogger(), this);
    swallowing([&] {
        LOG4CXX_DEBUG(sessionLogger(), "session.resume(SID=" << getSessionId() << ") triggered in API from Front-End");
        ObjectLock lock(objectLock(), BASE_SESSION_ANSWERS_UNIT, __LINE__);
        m_isSuspended = false;
        signalSuspendResume(false);
    });
}

void BaseSession::signalSuspendResume(bool suspend) {
    ApiTraceScope trace("BaseSession::signalSuspendResume", sessionLogger(), this);
    for (const InterfaceSmartPtr<IAction>& action : m_table.copy()) {
        auto* answers = dynamic_cast<IVorORK2APISession::CallCompletionImp*>(action.get());
        if (!answers) continue;
        if (suspend)
            answers->suspend();
        else
            answers->resume();
    }
}

}  // namespace kelo
