#include "SubmitTask.h"

#include "BaseNamedAttributes.h"
#include "BaseSession.h"
#include "BaseTaskInputHandle.h"
#include "ObjectLock.h"

#include <ace/Message_Block.h>

namespace kelo {

namespace {
const char UNIT[] = "SubmitTask";
}

SubmitTask::SubmitTask(BaseSession* session, BaseTaskInputHandle* handle, INamedAttributes* attributes)
    : SessionAction("SubmitTask", session, ""), handle_(handle), session_(session) {
    if (BaseNamedAttributes* named = dynamic_cast<BaseNamedAttributes*>(attributes))
        named->exportAttributes(names_, values_);
}

InterfaceSmartPtr<BaseTaskInputHandle> SubmitTask::handle() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return handle_;
}

void SubmitTask::execute() {
    setState(ACTION_EXECUTING);
    InterfaceSmartPtr<BaseTaskInputHandle> input = handle();
    TaskSubmission task;
    ACE_Message_Block* body = input ? input->getInput() : nullptr;
    task.input = body ? body->duplicate() : new ACE_Message_Block(size_t(0));
    task.attributes.names.push_back(attributeNames::priorityTask);
    task.attributes.values.push_back(input && input->getIsPriorityTask() ? "true" : "false");
    for (size_t i = 0; i < names_.size(); ++i) {
        task.attributes.names.push_back(ACE_CString(names_[i].c_str()));
        task.attributes.values.push_back(ACE_CString(values_[i].c_str()));
    }
    const ACE_CString context(getContext().c_str());
    sent(IVorAPI2ORKSessionClient::submitTask(&context, &task));
}

void SubmitTask::setIsWaitingForPersistence(bool waiting) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    awaitingPersistence_ = waiting;
}

bool SubmitTask::getIsWaitingForPersistence() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return awaitingPersistence_;
}

void SubmitTask::taskSubmitted(corvCDRMarshal::Owned<ACE_CString>, uint32_t taskID) {
    try {
        if (InterfaceSmartPtr<BaseTaskInputHandle> input = handle()) input->setId(static_cast<int32_t>(taskID));
        // The task counts as taken once the manager has kept it.
        if (getIsWaitingForPersistence()) {
            setState(ACTION_ACCEPTED);
            return;
        }
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void SubmitTask::taskPersisted(corvCDRMarshal::Owned<ACE_CString>, uint32_t taskID) {
    try {
        {
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            if (!awaitingPersistence_) return;
            awaitingPersistence_ = false;
        }
        if (InterfaceSmartPtr<BaseTaskInputHandle> input = handle()) input->setId(static_cast<int32_t>(taskID));
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
    }
}

void SubmitTask::taskResult(corvCDRMarshal::Owned<TaskOutput> task) {
    corvCDRMarshal::Owned<TaskOutput> replaced;
    InterfaceSmartPtr<BaseSession> session;
    {
        ObjectLock lock(objectLock(), UNIT, __LINE__);
        if (!settled_) {
            if (heldResult_) LOG4CXX_DEBUG(actionLogger(), "freeing existing result : " << heldResult_->taskId);
            replaced = std::move(heldResult_);
            heldResult_ = std::move(task);
            return;
        }
        session = session_;
    }
    // The submission settled while the result was on its way here.
    if (task && session) handOver(session.get(), std::move(task));
}

void SubmitTask::handOver(BaseSession* session, corvCDRMarshal::Owned<TaskOutput> task) {
    const uint32_t taskId = task->taskId;
    try {
        if (BaseAction::getState() == ACTION_SUCCEEDED) {
            LOG4CXX_DEBUG(actionLogger(), "now queueing task " << taskId << " for delivery **");
            session->deliverResult(task);
            return;
        }
    } catch (...) {
    }
    // Dropped here: the manager's resend is to be taken.
    try {
        session->rollbackTaskReceipt(taskId);
    } catch (...) {
    }
}

void SubmitTask::submitTaskFailed(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        failWithPeerError(errorInfo.get(), UNIT, __LINE__);
    } catch (...) {
    }
}

void SubmitTask::completed() {
    // The handle holds this action: letting it go here ends the pair's
    // mutual hold once the submission has settled.
    InterfaceSmartPtr<BaseTaskInputHandle> input;
    InterfaceSmartPtr<BaseSession> session;
    corvCDRMarshal::Owned<TaskOutput> held;
    {
        ObjectLock lock(objectLock(), UNIT, __LINE__);
        settled_ = true;
        input = std::move(handle_);
        session = session_;
        held = std::move(heldResult_);
    }
    if (input) input->discardInputData();
    // A result that came before the submission settled reaches the user only
    // now, and only for a submission that succeeded.
    if (held && session) handOver(session.get(), std::move(held));
}

}  // namespace kelo
