#include "servers/tep/daemon/link/ITepSessionServer.h"

#include "servers/tep/daemon/link/ServerRequest.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "common/logging/VorTraceDebugger.h"

#include <vector>

// The task requests: EnqueueTask (one command per task), KillTask and
// SuspendTask (one command each) and DequeueTask, which is not supported.

using namespace tep::request;

namespace tep {

struct ITepSessionServer::TaskControl {
    const char* trace;
    const char* method;
    const char* periodText;
    uint32_t kind;
    int32_t badRequest;
    int32_t noMemory;
    int32_t notQueued;
    // The failure answer's sender.
    int32_t (*answer)(ITepSessionRespClient& results, const IVorErrorInfo& error, const ACE_CString& serviceId,
                      uint32_t sessionId, const TaskIdList& taskIds);
};

void ITepSessionServer::EnqueueTask(Owned<ACE_CString> serviceId, uint32_t sessionId,
                                    Owned<TaskInputVector> taskInputs) {
    static const char TRACE[] = "ITepSessionServer::EnqueueTask()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    const int32_t status = getState();
    // Taken before the first hand-over: a task handed over belongs to its
    // broker, which may already have run and freed it when an answer for
    // the whole request is due. The thread's one list keeps its room from
    // request to request; nothing on the way runs another request.
    static thread_local std::vector<uint32_t> taskIds;
    taskIds.clear();
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        if (taskInputs) {
            taskIds.reserve(taskInputs->size());
            for (const TaskInput* item : *taskInputs)
                if (item) taskIds.push_back(item->taskId);
        }
        if (status != 0) logMarshalling(TRACE, "EnqueueTask", status);
        if (status != 0 || !present(serviceId) || !taskInputs) {
            if (!taskInputs) TEP_RAISE(ENQUEUE_NO_TASKS, sessionArgument(sessionId));
            TEP_RAISE(ENQUEUE_BAD_REQUEST, sessionArgument(sessionId));
        }
        if (taskInputs->empty()) TEP_RAISE(ENQUEUE_NO_TASKS, sessionArgument(sessionId));
        for (TaskInput*& item : *taskInputs) {
            if (!item || !item->data) continue;
            LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": EnqueueTask serviceId=" << serviceId->c_str() << " sessionId="
                                          << sessionId << " taskId=" << item->taskId
                                          << " taskLen=" << item->data->total_length());
            std::unique_ptr<Command> command = newCommand(Command::EnqueueTask, sessionId);
            if (!command) TEP_RAISE(ENQUEUE_NO_MEMORY, sessionArgument(sessionId));
            command->task = item;
            // Until the command is queued the task stays the request's, also
            // when the hand-over throws.
            struct TaskStaysWithRequest {
                std::unique_ptr<Command>& command;
                ~TaskStaysWithRequest() {
                    if (command) command->task = nullptr;
                }
            } stays{command};
            if (!handOver(manager_, *serviceId, command)) TEP_RAISE(ENQUEUE_NOT_QUEUED, sessionArgument(sessionId));
            // Its command's from now on.
            item = nullptr;
        }
        return 0;
    });
    if (code < 0)
        answerFailure([&](const IVorErrorInfo& error) {
            // One entry per task of the request, all lending the one error.
            TaskOutputVector outputs;
            struct Entries {
                TaskOutputVector& list;
                ~Entries() {
                    for (TaskOutputItem* entry : list) {
                        entry->error = nullptr;
                        delete entry;
                    }
                }
            } entries{outputs};
            outputs.reserve(taskIds.size());
            for (uint32_t taskId : taskIds) {
                TaskOutputItem* entry = new (std::nothrow) TaskOutputItem();
                if (!entry) continue;
                entry->taskId = taskId;
                entry->error = const_cast<IVorErrorInfo*>(&error);
                outputs.push_back(entry);
            }
            const ACE_CString id = textOrEmpty(serviceId);
            const VorActionsInfo noActions;
            return results_->EnqueueTaskResult(&error, &id, sessionId, &outputs, &noActions);
        });
}

void ITepSessionServer::DequeueTask(Owned<ACE_CString> serviceId, uint32_t sessionId, uint16_t) {
    static const char TRACE[] = "ITepSessionServer::DequeueTask()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    const int32_t status = getState();
    if (status != 0) logMarshalling(TRACE, "DequeueTask", status);
    vor::setLastError(new VorErrorInfo(DEQUEUE_UNSUPPORTED, "DequeueTask", "", "", {sessionArgument(sessionId)}));
    answerFailure([&](const IVorErrorInfo& error) {
        const ACE_CString id = textOrEmpty(serviceId);
        const TaskIdList none;
        return results_->DequeueTaskResult(&error, &id, sessionId, &none);
    });
}

void ITepSessionServer::KillTask(Owned<ACE_CString> serviceId, uint32_t sessionId, uint32_t taskCleanupPeriod) {
    static const TaskControl KILL = {"ITepSessionServer::KillTask()",
                                     "KillTask",
                                     " taskCleanupPeriod=",
                                     Command::KillTask,
                                     KILL_BAD_REQUEST,
                                     KILL_NO_MEMORY,
                                     KILL_NOT_QUEUED,
                                     [](ITepSessionRespClient& results, const IVorErrorInfo& error,
                                        const ACE_CString& serviceId, uint32_t sessionId, const TaskIdList& taskIds) {
                                         return results.KillTaskResult(&error, &serviceId, sessionId, &taskIds);
                                     }};
    controlTask(KILL, std::move(serviceId), sessionId, taskCleanupPeriod);
}

void ITepSessionServer::SuspendTask(Owned<ACE_CString> serviceId, uint32_t sessionId, uint32_t suspendGracePeriod) {
    static const TaskControl SUSPEND = {"ITepSessionServer::SuspendTask()",
                                        "SuspendTask",
                                        " suspendGracePeriod=",
                                        Command::SuspendTask,
                                        SUSPEND_BAD_REQUEST,
                                        SUSPEND_NO_MEMORY,
                                        SUSPEND_NOT_QUEUED,
                                        [](ITepSessionRespClient& results, const IVorErrorInfo& error,
                                           const ACE_CString& serviceId, uint32_t sessionId,
                                           const TaskIdList& taskIds) {
                                            return results.SuspendTaskResult(&error, &serviceId, sessionId, &taskIds);
                                        }};
    controlTask(SUSPEND, std::move(serviceId), sessionId, suspendGracePeriod);
}

void ITepSessionServer::controlTask(const TaskControl& control, Owned<ACE_CString> serviceId, uint32_t sessionId,
                                    uint32_t period) {
    VorTraceDebugger trace(tep::request::logger(), control.trace);
    const int32_t status = getState();
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        if (status != 0) {
            logMarshalling(control.trace, control.method, status);
            TEP_RAISE(control.badRequest, sessionArgument(sessionId));
        }
        if (!present(serviceId)) TEP_RAISE(control.badRequest, sessionArgument(sessionId));
        LOG4CXX_DEBUG(tep::request::logger(), control.trace << ": " << control.method << " serviceId=" << serviceId->c_str()
                                              << " sessionId=" << sessionId << control.periodText << period);
        std::unique_ptr<Command> command = newCommand(control.kind, sessionId);
        if (!command) TEP_RAISE(control.noMemory, sessionArgument(sessionId));
        command->timeout = period;
        if (!handOver(manager_, *serviceId, command)) TEP_RAISE(control.notQueued, sessionArgument(sessionId));
        return 0;
    });
    if (code < 0)
        answerFailure([&](const IVorErrorInfo& error) {
            const ACE_CString id = textOrEmpty(serviceId);
            const TaskIdList none;
            return control.answer(*results_, error, id, sessionId, none);
        });
}

}  // namespace tep
