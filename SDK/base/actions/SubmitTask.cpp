#include "SDK/base/actions/SubmitTask.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/BaseNamedAttributes.h"
#include "SDK/base/contracts/IActionSession.h"
#include "SDK/base/tasks/BaseTaskInputHandle.h"
#include "SDK/base/core/ObjectLock.h"

#include <ace/Message_Block.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kelo {

namespace {
const char SUBMIT_TASK_UNIT[] = "SubmitTask";
// The session manager's refusal for lack of task resources, under any
// component and severity bits.
constexpr int32_t NO_TASK_RESOURCES = 31016;

bool isNoTaskResources(const IVorErrorInfo* error) {
    return error && (static_cast<uint32_t>(error->getCode()) & 0xFFFFFFu) == NO_TASK_RESOURCES;
}

// The attribute lists of this thread's last submission, emptied, kept for
// its next: their room is made once per thread, not for every task. A send
// borrows them for its record and gives them back after it; a send that
// another starts on the same thread meanwhile finds them lent and makes
// lists of its own.
thread_local AttributeList spareAttributes;

// The thread's spare lists are looked up once, at the borrowing: each look-up
// of a library's thread-local is a call.
class BorrowedAttributes {
public:
    explicit BorrowedAttributes(AttributeList& record) : record_(record), spare_(spareAttributes) {
        record_.names.swap(spare_.names);
        record_.values.swap(spare_.values);
    }
    ~BorrowedAttributes() {
        record_.names.clear();
        record_.values.clear();
        spare_.names.swap(record_.names);
        spare_.values.swap(record_.values);
    }
    BorrowedAttributes(const BorrowedAttributes&) = delete;
    BorrowedAttributes& operator=(const BorrowedAttributes&) = delete;

private:
    AttributeList& record_;
    AttributeList& spare_;
};
}  // namespace

SubmitTask::SubmitTask(IActionSession* session, BaseTaskInputHandle* handle, INamedAttributes* attributes)
    : SubmitTask(session, partsOf(session), handle, attributes) {}

SubmitTask::SubmitTask(IActionSession* session, const ActionSessionParts& parts, BaseTaskInputHandle* handle,
                       INamedAttributes* attributes)
    : SessionAction("SubmitTask", parts, ""), namedAttributes_(attributes) {
    reportAssertion(session != nullptr, "session != KELO_NULL_PTR [SubmitTask::SubmitTask]", SUBMIT_TASK_UNIT, __LINE__);
    reportAssertion(handle != nullptr, "taskInputHandle != KELO_NULL_PTR [SubmitTask::SubmitTask]", SUBMIT_TASK_UNIT, __LINE__);
    taskInputHandle_ = handle;
    session_ = session;
    // A task sent while the session is suspended is held back from the start.
    // Not shared yet: no other thread can see the flag before the table does.
    suspended_ = parts.suspended;
}

SubmitTask::~SubmitTask() {
    heldResult_.reset();
    namedAttributes_.release();
    // The last reference is gone: no other thread reaches the members.
    session_.release();
}

InterfaceSmartPtr<BaseTaskInputHandle> SubmitTask::handle() {
    ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
    return taskInputHandle_;
}

InterfaceSmartPtr<IActionSession> SubmitTask::session() {
    ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
    return session_;
}

void SubmitTask::execute() {
    ApiTraceScope trace("SubmitTask::execute", actionLogger(), this);
    bool suspended = false;
    InterfaceSmartPtr<BaseTaskInputHandle> input;
    InterfaceSmartPtr<INamedAttributes> named;
    {
        // What the send needs and its state, in one taking: nothing answers
        // before the request below goes out.
        ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
        suspended = suspended_;
        input = taskInputHandle_;
        named = namedAttributes_;
        if (!suspended) setStateLocked(ACTION_EXECUTING);
    }
    if (suspended) {
        setState(ACTION_SUSPENDED);
        validateConnection();
        return;
    }
    TaskSubmission task;
    const BorrowedAttributes lists(task.attributes);
    std::vector<std::string> names, values;
    if (BaseNamedAttributes* attributes = dynamic_cast<BaseNamedAttributes*>(named.get()))
        attributes->exportAttributes(names, values);
    const size_t count = 1 + std::min(names.size(), values.size());
    task.attributes.names.reserve(count);
    task.attributes.values.reserve(count);
    // The record lives for the send only: its texts point at the constants
    // and at the exported lists (not owned, not copied), as its input points
    // at the handle's message.
    task.attributes.names.emplace_back(attributeNames::priorityTask, nullptr, false);
    task.attributes.values.emplace_back(input && input->getIsPriorityTask() ? "true" : "false", nullptr, false);
    for (size_t i = 0; i + 1 < count; ++i) {
        task.attributes.names.emplace_back(names[i].c_str(), nullptr, false);
        task.attributes.values.emplace_back(values[i].c_str(), nullptr, false);
    }
    // The record points at the handle's message for the send only: the
    // input is not copied, and the record must not release it.
    // An empty block is made only for a task without input: even an empty
    // block allocates its data block.
    std::optional<ACE_Message_Block> empty;
    ACE_Message_Block* body = input ? input->getInput() : nullptr;
    if (!body) body = &empty.emplace(size_t(0));
    task.input = body;
    const std::string& contextText = getContext();
    const ACE_CString context(contextText.c_str(), nullptr, false);
    int result = 0;
    try {
        result = IVorAPI2ORKSessionClient::submitTask(&context, &task);
    } catch (...) {
        task.input = nullptr;
        raise(KELO_E_CREATE_QUERY,
              "An Internal error occured during a call to "
              "SubmitTask::execute:IVorAPI2ORKSessionClient::submitTask(...)",
              SUBMIT_TASK_UNIT, __LINE__);
    }
    task.input = nullptr;
    const uint32_t attempts = ++dispatchAttempts_;
    LOG4CXX_DEBUG(actionLogger(), "task dispatch attempted " << attempts << " time(s)");
    requestSent(result);
}

void SubmitTask::taskSubmitted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) {
    ApiTraceScope trace("SubmitTask::taskSubmitted", actionLogger(), this);
    try {
        reportAssertion(isOwnContext(contextID.get()),
                        "contextID == getContext() [SubmitTask::taskSubmitted]", SUBMIT_TASK_UNIT, __LINE__);
        bool waiting = false;
        InterfaceSmartPtr<BaseTaskInputHandle> input;
        {
            ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
            waiting = waitingForPersistence_;
            input = taskInputHandle_;
        }
        // On a recoverable session the task counts as taken once it is kept.
        if (waiting) {
            setState(ACTION_ACCEPTED);
            return;
        }
        if (input) input->setId(static_cast<int32_t>(taskID));
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void SubmitTask::taskPersisted(corvCDRMarshal::Owned<ACE_CString>, uint32_t taskID) {
    ApiTraceScope trace("SubmitTask::taskPersisted", actionLogger(), this);
    try {
        InterfaceSmartPtr<BaseTaskInputHandle> input = handle();
        reportAssertion(!input || input->getTaskId() == 0, "taskInputHandle->getId() == 0 [SubmitTask::taskPersisted]",
                        SUBMIT_TASK_UNIT, __LINE__);
        if (input) input->setId(static_cast<int32_t>(taskID));
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
    }
}

void SubmitTask::submitTaskFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                  corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("SubmitTask::submitTaskFailed", actionLogger(), this);
    try {
        reportAssertion(isOwnContext(contextID.get()),
                        "contextID == getContext() [SubmitTask::submitTaskFailed]", SUBMIT_TASK_UNIT, __LINE__);
        // Held until the session manager resumes the session; nothing is signalled.
        if (isNoTaskResources(errorInfo.get())) {
            setState(ACTION_SUSPENDED);
            return;
        }
        failWithPeerError(errorInfo.get(), SUBMIT_TASK_UNIT, __LINE__);
    } catch (...) {
    }
}

void SubmitTask::taskResult(corvCDRMarshal::Owned<TaskOutput> task) {
    ApiTraceScope trace("SubmitTask::taskResult", actionLogger(), this);
    InterfaceSmartPtr<IActionSession> owner;
    try {
        ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
        // The submission already settled while the result was on its way:
        // holding it now would lose it with the action.
        if (task && stateLocked() == ACTION_SUCCEEDED && !taskInputHandle_) {
            owner = session_;
        } else {
            if (heldResult_) LOG4CXX_DEBUG(actionLogger(), "freeing existing result : " << heldResult_->taskId);
            heldResult_ = std::move(task);
            return;
        }
    } catch (...) {
        return;
    }
    try {
        if (owner) owner->deliverResult(task);
    } catch (...) {
    }
}

bool SubmitTask::getIsSuspended() {
    ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
    return suspended_;
}

void SubmitTask::setIsSuspended(bool suspended) {
    ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
    suspended_ = suspended;
}

void SubmitTask::setIsWaitingForPersistence(bool waiting) {
    ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
    waitingForPersistence_ = waiting;
}

uint32_t SubmitTask::getDispatchAttempts() { return dispatchAttempts_; }

void SubmitTask::suspend() {
    ApiTraceScope trace("SubmitTask::suspend", actionLogger(), this);
    try {
        // A request already sent stays sent.
        setIsSuspended(true);
    } catch (...) {
    }
}

void SubmitTask::resume() {
    ApiTraceScope trace("SubmitTask::resume", actionLogger(), this);
    try {
        setIsSuspended(false);
        if (BaseAction::getState() == ACTION_SUSPENDED) execute();
    } catch (...) {
    }
}

void SubmitTask::disconnectSensed() {
    ApiTraceScope trace("SubmitTask::disconnectSensed", actionLogger(), this);
    ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
    BaseAction::disconnectSensed();
    // A finished submission keeps what it has: it is not sent again.
    if (BaseAction::getState() != ACTION_DISCONNECTED) return;
    if (heldResult_) {
        if (session_) session_->rollbackTaskReceipt(heldResult_->taskId);
        taskResult(nullptr);
    }
}

void SubmitTask::preComplete() {
    corvCDRMarshal::Owned<TaskOutput> held;
    InterfaceSmartPtr<BaseTaskInputHandle> input;
    {
        // The state, the held result and the handle in one taking. The
        // handle holds this action: letting it go ends the pair's mutual
        // hold, and the input is dropped once the submission is settled. A
        // result arriving from here on finds the handle gone and goes to the
        // session's delivery itself (taskResult).
        ObjectLock lock(objectLock(), SUBMIT_TASK_UNIT, __LINE__);
        if (stateLocked() == ACTION_SUCCEEDED) held = std::move(heldResult_);
        input = std::move(taskInputHandle_);
    }
    if (held) {
        LOG4CXX_DEBUG(actionLogger(), "now queueing task " << held->taskId << " for delivery **");
        try {
            if (InterfaceSmartPtr<IActionSession> owner = session()) owner->deliverResult(held);
        } catch (...) {
            // The waiter must wake and the input go all the same.
        }
    }
    reportAssertion(input.get() != nullptr, "taskInputHandle != KELO_NULL_PTR [SubmitTask::preComplete]", SUBMIT_TASK_UNIT, __LINE__);
    if (input) input->discardInputData();
}

void SubmitTask::answerNotExpected(const char* callback) {
    failUnexpected(callback, std::string(callback) == "initFinished");
}

}  // namespace kelo
