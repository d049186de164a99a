// Task dispatch and results: the table of submitted tasks, the EnqueueTask
// request, the result answers handed on to the resource manager, and the
// questions the sessions ask of the table.
#include "servers/ork/tepconn/TepConnectionObject.h"

#include "base/KeloI18n.h"
#include "servers/ork/sessions/OrkOutput.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"

#include <memory>

using tepconn::logger;
using tepconn::nameOf;
using tepconn::textOf;

namespace {

typedef std::lock_guard<TepConnectionLock> Guard;

// The reason a task failed, as the answer's error tells it.
ACE_CString failureReason(const IVorErrorInfo& error) {
    return error.getMessage().length() != 0 ? error.getMessage() : tepconn::errorText(&error);
}

}  // namespace

int32_t TepConnectionObject::enqueueTaskRequest(uint32_t sessionId, const Ref<ITask>& task) {
    const char* scope = "TepConnectionObject::enqueueTaskRequest() ";
    VorTaskId taskId = 0;
    // The request names the book's own text under the lock; the exit line's copy is made only for it.
    ACE_CString loggedServiceId;
    const bool debug = log4cxx::Logger::isDebugEnabledFor(logger());
    Ref<ISSN> session;
    const int32_t hr = TEP_GUARDED([&] {
        if (!task) {
            TEP_ASSERT_FAILED("task != 0");
            vor::throwError(tepconn::NO_TASK, "", TEP_LOCATION);
        }
        session = task->getSession();
        // The session, held here, keeps its name: no copy per task.
        static const ACE_CString noService;
        const ACE_CString& serviceName = session ? session->getServiceName() : noService;
        taskId = task->getId();
        ACE_Message_Block* input = nullptr;
        if (task->getInput(input) < 0) vor::rethrowError(vor::takeLastError());
        // The request is marshalled by the call: its record lives on the
        // stack. The item owns the input reference from here on.
        TaskInput item;
        item.taskId = taskId;
        item.data = input;
        // Without input the item travels with an empty message.
        if (input == nullptr) TEP_ASSERT_FAILED("mb != 0");
        // One taking for the service's id and the booking; the input, which
        // may have to be read back from its store first, is taken before it.
        Guard guard(m_lock);
        const ACE_CString& serviceId = serviceIdLocked(serviceName);
        if (debug) loggedServiceId = serviceId;
        LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', taskid='"
                                         << taskId << "'. Service id='" << serviceId.c_str()
                                         << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
        if (m_suspended || m_reclaimed || m_cleanUp) {
            LOG4CXX_DEBUG(logger(), "Enter " << scope << "enqueueTaskRequest submit failed. VorSessionId='"
                                             << sessionId << "', taskid='" << taskId << "'. Service id='"
                                             << serviceId.c_str() << "', m_tepToRepresent='"
                                             << m_tepToRepresent.c_str() << "'.");
            // Only a refusal names the service's process.
            vor::ArgList arguments = tepArguments(serviceId, getServicePid(serviceName));
            if (m_suspended) {
                arguments.insert(arguments.begin(), {toString(taskId), toString(sessionId)});
                vor::throwError(tepconn::TEP_SUSPENDING, "", TEP_LOCATION, arguments);
            }
            arguments.push_back(toString(sessionId));
            vor::throwError(tepconn::TEP_RECLAIMED, "", TEP_LOCATION, arguments);
        }
        // Recorded before the send: the answer may arrive before the send returns.
        m_tasks.add(sessionId, taskId, task);
        struct Emptied {
            TaskInputVector& list;
            ~Emptied() { list.clear(); }
        } emptied{m_requestInputs};
        m_requestInputs.push_back(&item);
        int32_t result = 0;
        checkErrorCode(sessionId, task, EnqueueTask(&serviceId, sessionId, &m_requestInputs), result, serviceId);
        return result;
    });
    if (hr < 0 && vor::messageId(hr) == vor::messageId(tepconn::TASK_NOT_SENT)) registerForCommLost(hr, session);
    LOG4CXX_DEBUG(logger(), scope << " Finished:  " << TEP_RESULT(hr) << "', VorSessionId='" << sessionId
                                  << "', taskid='" << taskId << "', Service id='" << loggedServiceId.c_str()
                                  << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    return hr;
}

int32_t TepConnectionObject::getTaskById(VorTaskId taskId, Ref<ITask>& task) {
    const char* scope = "TepConnectionObject::getTaskById(...) ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorTaskId='" << taskId << "'.");
    ACE_CString serviceId;
    int32_t servicePid = 0;
    // A question, not a failure: the thread's last error is left as it is.
    int32_t hr = tepconn::TASK_NOT_SUBMITTED;
    {
        Guard guard(m_lock);
        // Named only by the debug lines: a session's questions do not pay for it.
        if (log4cxx::Logger::isDebugEnabledFor(logger())) boundService(serviceId, servicePid);
        // The bound session's task first, then one of an earlier session.
        if (const Ref<ITask>* held = m_tasks.heldForAnySession(boundSessionId(), taskId)) {
            task = *held;
            hr = 0;
        }
    }
    if (hr != 0)
        LOG4CXX_DEBUG(logger(), scope << " Task with id='" << taskId
                                      << "' is not found. Can not find it in a m_submitedTasks. Service id='"
                                      << serviceId.c_str() << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                      << "'.");
    LOG4CXX_DEBUG(logger(), scope << " Finished: " << TEP_RESULT(hr) << "', VorTaskId='" << taskId
                                  << "', Service id='" << serviceId.c_str() << "', m_tepToRepresent='"
                                  << m_tepToRepresent.c_str() << "'.");
    return hr;
}

void TepConnectionObject::getTaskList(std::vector<Ref<ITask>>& tasks) {
    const char* scope = "TepConnectionObject::getTaskList(...) ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << "  m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    ACE_CString serviceId;
    int32_t servicePid = 0;
    {
        Guard guard(m_lock);
        // Named only by the debug lines: a session's questions do not pay for it.
        if (log4cxx::Logger::isDebugEnabledFor(logger())) boundService(serviceId, servicePid);
        for (const Ref<ITask>& task : m_tasks.all())
            if (task) tasks.push_back(task);
    }
    LOG4CXX_DEBUG(logger(), "Finished: " << scope << " serviceId='" << serviceId.c_str() << "',  m_tepToRepresent='"
                                         << m_tepToRepresent.c_str() << "'.");
}

void TepConnectionObject::dequeueTasks(std::vector<Ref<ITask>>& tasks) {
    const char* scope = "TepConnectionObject::dequeueTasks(...) ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << "  m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    ACE_CString serviceId;
    int32_t servicePid = 0;
    {
        Guard guard(m_lock);
        // Named only by the debug lines: a session's questions do not pay for it.
        if (log4cxx::Logger::isDebugEnabledFor(logger())) boundService(serviceId, servicePid);
        const std::vector<Ref<ITask>> taken = m_tasks.takeAll();
        tasks.insert(tasks.end(), taken.begin(), taken.end());
    }
    LOG4CXX_DEBUG(logger(), "Finished: " << scope << " serviceId='" << serviceId.c_str() << "',  m_tepToRepresent='"
                                         << m_tepToRepresent.c_str() << "'.");
}

void TepConnectionObject::EnqueueTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId,
                                            uint32_t sessionId, Owned<TaskOutputVector> taskOutputs,
                                            Owned<VorActionsInfo> actions) {
    const char* scope = "TepConnectionObject::EnqueueTaskResult() : ";
    // One look-up of the logger for the answer's several lines.
    const log4cxx::LoggerPtr& log = logger();
    LOG4CXX_DEBUG(log, scope << "Enter.");
    // A cut answer: what did not arrive whole is missing, except the list,
    // whose last record may lack its output (it is answered as such).
    const int32_t state = getState();
    if (state != 0)
        LOG4CXX_WARN(log, scope << "the answer of m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "' did not arrive whole (state " << state << ").");
    if (!tepconn::arrived(state, 1)) error.reset();
    if (!tepconn::arrived(state, 2)) serviceId.reset();
    if (!tepconn::arrived(state, 3)) sessionId = 0;
    if (!tepconn::arrived(state, 5)) actions.reset();
    LOG4CXX_DEBUG(log, scope << " Got parameters: serviceId='" << textOf(serviceId.get())
                                  << ", errorDescription='" << nameOf(error.get()) << "', sessionId='" << sessionId
                                  << "'");
    const bool validSession = sessionId != 0 && sessionId <= 0x7fffffffu;
    if (!serviceId && !error)
        LOG4CXX_ERROR(log, scope << vor::messageText(vor::messageId(tepconn::SERVICE_ID_MISSING)).c_str());
    else if (!error && (!serviceId || !validSession))
        LOG4CXX_ERROR(log, scope << vor::messageText(vor::messageId(tepconn::SESSION_ID_MISSING)).c_str());
    else if (!error && !taskOutputs)
        LOG4CXX_ERROR(log, scope << vor::messageText(tepconn::MSG_TASK_ID_LIST_MISSING).c_str());
    if (serviceId && validSession && taskOutputs) {
        notifyOnResult(error.release(), serviceId.get(), sessionId, *taskOutputs, actions.get());
        LOG4CXX_DEBUG(log, scope << "Exit.");
        return;
    }
    // An answer that cannot be matched to a session costs the channel.
    brakeConnectionToTep(error.get(), sessionId);
}

void TepConnectionObject::notifyOnResult(IVorErrorInfo* error, const ACE_CString* serviceId, uint32_t sessionId,
                                         TaskOutputVector& taskOutputs, VorActionsInfo* decision) {
    const char* scope = "TepConnectionObject::notifyOnResult() ";
    // One look-up of the logger for the answer's several lines.
    const log4cxx::LoggerPtr& log = logger();
    const std::unique_ptr<IVorErrorInfo> answerError(error);
    LOG4CXX_DEBUG(log, "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', Service id='"
                                     << textOf(serviceId) << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "'.");
    // An absent decision reads as the all-zero one it is on the wire.
    VorActionsInfo noDecision;
    VorActionsInfo* given = decision ? decision : &noDecision;
    const ACE_CString reason = error ? failureReason(*error) : ACE_CString();
    // Read once for the answer, under the first task's taking of the lock.
    Ref<IARM> arm;
    bool armRead = false;
    for (TaskOutputItem*& slot : taskOutputs) {
        std::unique_ptr<TaskOutputItem> record(slot);
        slot = nullptr;
        if (!record || record->taskId == 0) {
            LOG4CXX_ERROR(log, scope << vor::messageText(tepconn::MSG_RESULT_WITHOUT_TASK_ID).c_str());
            continue;
        }
        const VorTaskId taskId = record->taskId;
        Ref<ITask> task;
        {
            Guard guard(m_lock);
            if (!armRead) {
                arm = m_arm;
                armRead = true;
            }
            // Only a task of the answer's session: ids repeat across sessions.
            task = m_tasks.take(sessionId, taskId);
        }
        if (!task) {
            LOG4CXX_DEBUG(log, scope << " Task with id='" << taskId
                                          << "' is not found. Can not find it in a m_submitedTasks. VorSessionId='"
                                          << sessionId << "', Service id='" << textOf(serviceId)
                                          << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
            continue;
        }
        LOG4CXX_DEBUG(log, scope << "Received task result for task with id='" << taskId << "', VorSessionId='"
                                      << sessionId << "', Service id='" << textOf(serviceId)
                                      << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'");
        if (error) task->setLastFailureReason(reason);
        int32_t code = 0;
        if (record->error) {
            code = record->error->getCode();
            LOG4CXX_DEBUG(log, scope << " recieved error ='" << record->error->getName().c_str()
                                          << "' for task with id='" << taskId << "', VorSessionId='" << sessionId
                                          << "', Service id='" << textOf(serviceId) << "', m_tepToRepresent='"
                                          << m_tepToRepresent.c_str() << "'.");
            const Ref<ISSN> session = task->getSession();
            const ACE_CString sessionServiceId = getServiceId(session ? session->getServiceName() : ACE_CString());
            vor::setLastError(getTaskFailedError(record->error, sessionId, taskId, sessionServiceId));
        } else if (record->data == nullptr) {
            // Only a block that could not be read is missing: an empty output arrives as an empty block.
            code = tepconn::NO_TASK_RESULT;
            ACE_CString boundId;
            int32_t boundPid = 0;
            boundService(boundId, boundPid);
            vor::ArgList arguments = tepArguments(textOf(serviceId), boundPid);
            arguments.insert(arguments.begin(), {toString(taskId), toString(sessionId)});
            vor::setLastError(new VorErrorInfo(code, TEP_LOCATION, "", "", arguments));
        } else {
            vor::setLastError(nullptr);
        }
        {
            Output output(task, record.release());
            if (arm) arm->onResult(code, Ref<IVorTep>(this), 1, &output, given);
        }
        // The task's session (its lock) is asked for only when there is a reclaim to tell.
        if (isReclaimed()) notifyArmIfReclaimed(task->getSession());
    }
    LOG4CXX_DEBUG(log, "Exit " << scope << " with parameters VorSessionId='" << sessionId << "'. Service id='"
                                    << textOf(serviceId) << "'.");
}

void TepConnectionObject::DequeueTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId,
                                            uint32_t sessionId, Owned<TaskIdList> taskIds) {
    const char* scope = "TepConnectionObject::DequeueTaskResult() : ";
    LOG4CXX_DEBUG(logger(), scope << "Enter.");
    if (!taskIds || !tepconn::arrived(getState(), 4))
        LOG4CXX_ERROR(logger(), scope << vor::messageText(tepconn::MSG_PROFILE_ELEMENT_MISSING).c_str());
    LOG4CXX_DEBUG(logger(), scope << " Got parameters: serviceId='" << textOf(serviceId.get())
                                  << ", errorDescription='" << nameOf(error.get()) << "', sessionId='" << sessionId
                                  << "'");
    // Never asked for by this side: the answer is discarded.
    LOG4CXX_DEBUG(logger(), scope << "Exit.");
}
