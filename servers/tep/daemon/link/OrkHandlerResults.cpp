/*
 * Turns a finished broker command into the call that reports it to the session manager.
 * handleSiResponse is the entry: under the link's lock it puts the host into a nameless failure
 * and passes the result to sendResult, which picks the call by the result's kind. Task outputs
 * take a longer path through sendTaskResult, which may send twice. The lock is held until the send
 * returns, because the client, the success error and the list of task outputs are members shared
 * by the link's results. A send that fails is raised by checkSent and comes back to the caller as
 * a negative code.
 */
#include "servers/tep/daemon/link/OrkHandler.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/link/ITepRespClient.h"
#include "servers/tep/daemon/link/LinkSupport.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/support/TepRaise.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "base/TextUtil.h"
#include "common/logging/VorTraceDebugger.h"
#include "messaging/aio/CompletionEngine.h"


#include <memory>
#include <mutex>
#include <new>
#include <string>

// The results of single brokers: one result call per kind of result.

using tep::link::logAndDropLastError;

namespace {

// A failed send of a larger output is answered once more without it.
const size_t LARGEST_OUTPUT_KEPT_ON_FAILURE = 10240;

bool missing(const ACE_CString& text) {
    return text.length() == 0;
}

// "AppErrorHandling: The actions to ORK are <action,result>[. Service info <info>], Service ID <id>."
void logActions(const char* trace, const VorActionsInfo& actions, const tep::CommandResp& result, bool withInfo) {
    if (!log4cxx::Logger::isDebugEnabledFor(tep::link::logger())) return;
    LOG4CXX_DEBUG(tep::link::logger(), trace << ": AppErrorHandling: The actions to ORK are <"
                                  << actionToText(actions.getAction()).c_str() << ","
                                  << resultToText(actions.getResult()).c_str()
                                  << (withInfo ? ">. Service info <" : "")
                                  << (withInfo ? result.instanceInfo.c_str() : "") << ">, Service ID <"
                                  << result.serviceId.c_str() << ">.");
}

// Zero or more counts as sent. A negative status leaves the sender as a raised error with the
// number as its argument, so a send refused with -5 is logged with "(result -5)".
void checkSent(int32_t sent) {
    if (sent < 0) TEP_RAISE(tep::RESULT_NOT_SENT, toString(sent));
}

}  // namespace

namespace tep {

// Returns 0 both when the result went out and when it was dropped because the link is not
// connected; a negative code means that it could not be sent. A null error stands for success, and
// the link's own success_ object is then sent in its place.
int32_t OrkHandler::handleSiResponse(CommandResp& result, IVorErrorInfo* error) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(lock_);
    if (!connected_) return 0;
    VorTraceDebugger trace(tep::link::logger(), "OrkHandler::handleSiResponse()");
    IVorErrorInfo& sent = error ? *error : success_;
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        // Only a failure without a name gets one: code -5 with an empty name goes out as "[host]",
        // while a name that is already set stays. This changes the caller's object, not a copy. An
        // error of another type than VorErrorInfo fails the cast and is sent without a name.
        if (sent.getCode() != 0 && sent.getName().length() == 0) {
            // The session manager learns which host failed.
            if (VorErrorInfo* named = dynamic_cast<VorErrorInfo*>(&sent))
                named->setName("[" + TepEnvironment::instance().getHostName() + "]");
        }
        return sendResult(result, sent);
    });
    // The raise was caught by the guard above, so this is where a failed send gets its one log
    // entry; the senders themselves do not log it.
    if (code < 0) logAndDropLastError();
    return code;
}

// Each sender sends nothing, and succeeds, when a field it needs is missing.
int32_t OrkHandler::sendResult(CommandResp& result, IVorErrorInfo& error) {
    // Built ahead of the switch for the kinds that carry actions: allocation, bind, unbind and
    // invocation. The other calls leave it out.
    const VorActionsInfo actions(result.action, result.result, result.method, result.controlCode);
    const bool debug = log4cxx::Logger::isDebugEnabledFor(tep::link::logger());
    switch (result.kind) {
    case CommandResp::Allocation: {
        static const char TRACE[] = "OrkHandler::AllocateServiceResult()";
        VorTraceDebugger trace(tep::link::logger(), TRACE);
        // An allocation needs its instance info as well as the service id. The return is 0 as
        // after a real send, so a caller cannot tell the two apart by the code.
        if (missing(result.serviceId) || missing(result.instanceInfo)) return 0;
        if (debug)
            LOG4CXX_DEBUG(tep::link::logger(), TRACE << ": AllocateServiceResult hresult=" << error.getCode() << " error="
                                          << error.getName().c_str() << " serviceId=" << result.serviceId.c_str()
                                          << " info=" << result.instanceInfo.c_str());
        logActions(TRACE, actions, result, true);
        checkSent(resultClient_->AllocateServiceResult(&error, &result.serviceId, &result.instanceInfo, &actions));
        return 0;
    }
    case CommandResp::Deallocation: {
        static const char TRACE[] = "OrkHandler::DeallocateServiceResult()";
        VorTraceDebugger trace(tep::link::logger(), TRACE);
        if (missing(result.serviceId)) return 0;
        if (debug)
            LOG4CXX_DEBUG(tep::link::logger(), TRACE << ": DeallocateServiceResult hresult=" << error.getCode() << " error="
                                          << error.getName().c_str() << " serviceId=" << result.serviceId.c_str());
        checkSent(resultClient_->DeallocateServiceResult(&error, &result.serviceId));
        return 0;
    }
    case CommandResp::Bind:
    case CommandResp::Unbind: {
        const bool bind = result.kind == CommandResp::Bind;
        const char* TRACE = bind ? "OrkHandler::BindServiceResult()" : "OrkHandler::UnbindServiceResult()";
        VorTraceDebugger trace(tep::link::logger(), TRACE);
        if (missing(result.serviceId)) return 0;
        if (debug)
            LOG4CXX_DEBUG(tep::link::logger(), TRACE << ": " << (bind ? "BindServiceResult" : "UnbindServiceResult")
                                          << " hresult=" << error.getCode() << " error=" << error.getName().c_str()
                                          << " serviceId=" << result.serviceId.c_str()
                                          << " sessionId=" << result.sessionId);
        logActions(TRACE, actions, result, false);
        checkSent(bind ? resultClient_->BindServiceResult(&error, &result.serviceId, result.sessionId, &actions)
                       : resultClient_->UnbindServiceResult(&error, &result.serviceId, result.sessionId, &actions));
        return 0;
    }
    case CommandResp::Invocation:
        return sendTaskResult(result, error, actions);
    case CommandResp::Dequeue:
    case CommandResp::Kill:
    case CommandResp::Suspend: {
        static const char* const NAMES[] = {"DequeueTaskResult", "KillTaskResult", "SuspendTaskResult"};
        static const char* const TRACES[] = {"OrkHandler::DequeueTaskResult()", "OrkHandler::KillTaskResult()",
                                             "OrkHandler::SuspendTaskResult()"};
        // The distance from Dequeue is the index into both tables, so the enumeration has to keep
        // Dequeue, Kill and Suspend next to each other in this order: Kill must give 1 and Suspend
        // 2. Another kind put between them would read the wrong name or run past the end.
        const size_t which = result.kind - CommandResp::Dequeue;
        VorTraceDebugger trace(tep::link::logger(), TRACES[which]);
        // Only a null list stops the call. An empty one is sent, which tells the session manager
        // that there is no such task.
        if (missing(result.serviceId) || !result.notRunTasks) return 0;
        if (debug) {
            // Only the kill and suspend lines count the tasks.
            const std::string count = result.kind == CommandResp::Dequeue
                                          ? std::string()
                                          : " taskIds=" + std::to_string(result.notRunTasks->size());
            LOG4CXX_DEBUG(tep::link::logger(), TRACES[which] << ": " << NAMES[which] << " hresult=" << error.getCode()
                                                  << " error=" << error.getName().c_str()
                                                  << " serviceId=" << result.serviceId.c_str()
                                                  << " sessionId=" << result.sessionId << count);
        }
        const TaskIdList& ids = *result.notRunTasks;
        checkSent(result.kind == CommandResp::Dequeue
                      ? resultClient_->DequeueTaskResult(&error, &result.serviceId, result.sessionId, &ids)
                  : result.kind == CommandResp::Kill
                      ? resultClient_->KillTaskResult(&error, &result.serviceId, result.sessionId, &ids)
                      : resultClient_->SuspendTaskResult(&error, &result.serviceId, result.sessionId, &ids));
        return 0;
    }
    case CommandResp::Update: {
        static const char TRACE[] = "OrkHandler::UpdateSessionResult()";
        VorTraceDebugger trace(tep::link::logger(), TRACE);
        if (missing(result.serviceId)) return 0;
        if (debug)
            LOG4CXX_DEBUG(tep::link::logger(), TRACE << ": UpdateSessionResult hresult=" << error.getCode() << " error="
                                          << error.getName().c_str() << " serviceId=" << result.serviceId.c_str()
                                          << " sessionId=" << result.sessionId
                                          << " updateSeqNum=" << result.updateSequence);
        checkSent(resultClient_->UpdateSessionResult(&error, &result.serviceId, result.sessionId,
                                                     &result.updateSequence));
        return 0;
    }
    // Kinds without a case, such as 77, end here too. The "0" is just the argument of the error,
    // not the status of a send, since no call was made.
    default:
        // Group results go through GroupAllocateServiceResult.
        TEP_RAISE(RESULT_NOT_SENT, "0");
    }
}

// Sends the output of one task. If that fails and the output is large, the task is answered a
// second time with an empty block and an error that gives the lost length. The task's error
// pointer is changed only for the sends, but a replaced output block stays replaced after the
// return.
int32_t OrkHandler::sendTaskResult(CommandResp& result, IVorErrorInfo& error, const VorActionsInfo& actions) {
    static const char TRACE[] = "OrkHandler::EnqueueTaskResult()";
    VorTraceDebugger trace(tep::link::logger(), TRACE);
    TaskOutputItem* task = result.task;
    if (missing(result.serviceId) || task == nullptr) return 0;
    if (task->data == nullptr)
        // No output block could be made for the task: answering nothing would
        // leave the task running for good in the session manager.
        LOG4CXX_ERROR(tep::link::logger(), TRACE << ": task " << task->taskId << " of session " << result.sessionId
                                      << " has no output block; it is answered with an empty output");
    // Measured before the first send because the block may be swapped below; the size check and
    // the error text both need the length of the original output.
    const size_t length = task->data ? task->data->total_length() : 0;
    if (log4cxx::Logger::isDebugEnabledFor(tep::link::logger()))
        LOG4CXX_DEBUG(tep::link::logger(), TRACE << ": EnqueueTaskResult hresult=" << error.getCode() << " error="
                                      << error.getName().c_str() << " taskLen=" << length
                                      << " serviceId=" << result.serviceId.c_str() << " sessionId=" << result.sessionId
                                      << " taskId=" << task->taskId << " runtime=" << task->runtime.c_str());
    logActions(TRACE, actions, result, false);

    // The task keeps an error of its own; a failure of the whole result is
    // lent to it for the send. Either way it ends with its own.
    IVorErrorInfo* const own = task->error;
    // A destructor does the restoring so that it also happens when checkSent raises. Otherwise the
    // task would be left pointing at an error that belongs to the caller of this send.
    struct OwnError {
        TaskOutputItem& task;
        IVorErrorInfo* own;
        ~OwnError() { task.error = own; }
    } restore{*task, own};
    // A task with error -6 in a result that failed with -5 goes out with its own -6. A task
    // without an error goes out with the -5, and in a successful result it is sent with no error.
    if (own)
        LOG4CXX_DEBUG(tep::link::logger(), TRACE << ": Task Item hresult=" << own->getCode() << " error="
                                      << own->getName().c_str());
    else if (error.getCode() != 0)
        task->error = &error;

    // The link's one list of a single output, for every task: its room is
    // kept, and the lock held here keeps it this send's alone.
    taskOutputs_.assign(1, task);
    // Runs on a raise as well as on a return. The pointer in the list names the caller's task,
    // which this link must not hold on to once the result is done.
    struct Emptied {
        TaskOutputVector& outputs;
        ~Emptied() { outputs.clear(); }
    } emptied{taskOutputs_};
    // An exception becomes -1, so it is handled like a refused send: a large output gets its
    // second try and checkSent reports what remains. The list holds a pointer to the task, so a
    // second call picks up a changed error and block without being rebuilt.
    auto send = [&]() -> int32_t {
        try {
            return resultClient_->EnqueueTaskResult(&error, &result.serviceId, result.sessionId, &taskOutputs_,
                                                    &actions);
        } catch (...) {
            return -1;
        }
    };
    int32_t sent;
    {
        // The result's send completes on this thread as soon as the call
        // returns, not on a messaging thread woken for it. Its completion
        // only frees the sent call: it takes none of the locks held here.
        aio::CallerCompletions sendCompletion;
        sent = send();
    }
    // The limit itself is not retried: a failed output of 10241 bytes is answered again without
    // its data, while one of 10240 bytes goes straight to checkSent with the first status.
    if (sent < 0 && length > LARGEST_OUTPUT_KEPT_ON_FAILURE) {
        std::unique_ptr<VorErrorInfo> tooLarge(new VorErrorInfo(
            TASK_OUTPUT_NOT_SENT, "EnqueueTask", "", "",
            {toString(task->taskId), toString(static_cast<int>(static_cast<int32_t>(result.sessionId))),
             toString(static_cast<unsigned long>(length))}));
        vor::logError(tep::link::logger(), log4cxx::Level::getError(), *tooLarge);
        // What is saved here may be the task's own error, the failure of the whole result or null.
        // For the second send the size error takes its place on the task alone; the error of the
        // result goes out unchanged. tooLarge must therefore live until that send has returned.
        IVorErrorInfo* const lent = task->error;
        task->error = tooLarge.get();
        // The old block is released only after the new one is in place, so the task does not point
        // at a released block even if the allocation throws.
        ACE_Message_Block* const output = task->data;
        task->data = new ACE_Message_Block();
        if (output) output->release();
        sent = send();
        task->error = lent;
    }
    // Looks at the last status: when the second send succeeds, the result counts as sent although
    // the output was left out.
    checkSent(sent);
    return 0;
}

}  // namespace tep
