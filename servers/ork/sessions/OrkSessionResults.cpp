// Task results of the session object: completing, retrying and failing
// tasks, handing results to the client and freeing confirmed ones, and what
// is sent again when a client reconnects.
#include "servers/ork/sessions/OrkSession.h"

#include "servers/ork/history/HistoryManager.h"
#include "servers/ork/sessions/OrkSessionSupport.h"
#include "profile/SessionType.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"
#include "base/VorLog.h"
#include "messaging/wire/WireError.h"

#include <ace/OS_NS_sys_time.h>
#include <ace/OS_NS_time.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <new>

using namespace ssn_support;

namespace {

const char* const ORK_SESSION_RESULTS_INPUT_STORE = "PagingTasksInput";
const char* const ORK_SESSION_RESULTS_OUTPUT_STORE = "PagingTasksOutput";

// A result the session does not keep: its output block is released here.
void releaseOutputMessage(IOutput* output) {
    ACE_Message_Block* block = output ? output->getOutputMessage() : nullptr;
    if (block) block->release();
}

// Makes a new error the thread's last error; false (errno ENOMEM) when there is no memory for it.
bool setNewLastError(int32_t code, const ACE_CString& location, const char* name, const vor::ArgList& arguments) {
    IVorErrorInfo* error = new (std::nothrow) VorErrorInfo(code, location, "", name, arguments);
    if (!error) {
        errno = ENOMEM;
        return false;
    }
    vor::setLastError(error);
    return true;
}

// The thread's last error taken aside while this lives and given back at its
// end, when there is one: the error a failed task left to report its blocked
// host with outlives the guarded steps that follow, which clear the thread's
// error. A raise past it is still what the caller sees.
class HostBlockError {
public:
    explicit HostBlockError(bool kept) : error_(kept ? vor::takeLastError() : nullptr) {}
    ~HostBlockError() {
        if (error_) vor::setLastError(error_.release());
    }
    HostBlockError(const HostBlockError&) = delete;
    HostBlockError& operator=(const HostBlockError&) = delete;

private:
    std::unique_ptr<IVorErrorInfo> error_;
};

}  // namespace

void SSN::onResult(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task, IOutput* output,
                   VorActionsInfo* decision) {
    if (!tep) missingTep(__LINE__);
    if (!task) missingTask(__LINE__);
    if (!m_arm) {
        vor::assertFailed("m_arm != 0", "OrkSession", __LINE__);
        vor::throwError(SESSION_NOT_ARM, "", VOR_LOCATION);
    }
    const VorTaskId taskId = task->getId();
    const ACE_CString& tepId = tep->getTepId();
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onResult Entered, Session id: <" << m_id << "> taskId: <" << taskId << "> tepId: <"
                                                                   << tepId.c_str() << "> code: <" << code << ">");
    std::unique_lock<SessionLock> lock(m_lock);
    // Tested under the lock: a second result for the task, or a result that
    // races a kill, finds it finished and changes nothing but giving its
    // output back.
    ACE_Time_Value started;
    if (task->isCompleteElseStartTime(started)) {
        releaseOutputMessage(output);
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onResult Finished - task is complete, Session id: <"
                                    << m_id << "> taskId: <" << taskId << "> tepId: <" << tepId.c_str() << ">");
        return;
    }
    --m_numRunning;
    if (started != ACE_Time_Value::zero) m_statistics.runTime += ACE_OS::gettimeofday() - started;
    if (m_state == SessionSuspended) {
        m_teps.removeActive(tep);
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onResult Session id: <" << m_id << "> suspended taskId: <" << taskId
                                                              << "> tepId: <" << tepId.c_str() << ">");
    }
    const ActionOnWorkload verdict = decision ? decision->getResult() : WORKLOAD_UNKNOWN;
    const bool failing = verdict == WORKLOAD_RETRY || verdict == WORKLOAD_FAIL;
    if (verdict == WORKLOAD_SUCCEED) completeTask(task, output);

    // A result after the session ended is recorded and cleaned up; the client hears nothing.
    if (isCompleteLocked()) {
        if (failing) {
            releaseOutputMessage(output);
            failTask(task, decision);
        }
        cleanupTask(task, true);
        VOR_LOG_ALL(ssn_support::logger(), "SSN::onResult Finished:  Session id: <" << m_id << "> completed.");
        return;
    }

    if (verdict == WORKLOAD_RETRY) {
        releaseOutputMessage(output);
        // At most the retry limit plus one runs.
        if (task->getRerunCount() < static_cast<uint32_t>(m_taskRetryLimit)) {
            std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            const bool blockHost = decision->getAction() == SI_BLOCK_HOST;
            if (error)
                vor::logError(ssn_support::logger(), blockHost ? log4cxx::Level::getWarn() : log4cxx::Level::getInfo(), *error);
            if (blockHost) vor::setLastError(error.release());
            retryTask(task);
            VOR_LOG_ALL(ssn_support::logger(), "SSN::onResult Finished:  Session id: <" << m_id << "> requeue task");
            return;
        }
        if (code >= 0 && !setNewLastError(TASK_RETRY_LIMIT, VOR_LOCATION, "task retry limit exceeded",
                                          {getApplicationName(), toString(static_cast<uint32_t>(m_taskRetryLimit)),
                                           toString(taskId), toString(m_id), m_serviceName}))
            return;
        failTask(task, decision);
    } else if (verdict == WORKLOAD_FAIL) {
        releaseOutputMessage(output);
        if (code >= 0 &&
            !setNewLastError(TASK_FAILED, VOR_LOCATION, "task failed",
                             {getApplicationName(), toString(taskId), toString(m_id), toString(decision->getValue())}))
            return;
        failTask(task, decision);
    }
    // The resource manager reads it once this returns.
    const HostBlockError hostBlockError(failing && decision->getAction() == SI_BLOCK_HOST);
    if (failing && m_abortSessionIfTaskFail) {
        abortAfterFailedTask(tep, task);
        VOR_LOG_ALL(ssn_support::logger(),
                    "SSN::onResult Finished:  Session id: <" << m_id << "> m_abortSessionIfTaskFail, abort session");
        return;
    }

    m_doneTasks[taskId] = task;
    const Ref<IVorCore2FrontEndSession> frontEnd = m_core2FEPtr;
    // Sent after the acceptance, by the submission, while that is written;
    // in a recoverable session, once the task is kept, by its keeping.
    const bool held = m_acceptance.holdResult(taskId) || m_acceptance.waitsForKeeping(taskId);
    lock.unlock();

    if (!held) sendResult(task, frontEnd);
    if (pagesTaskData()) requestTaskWrite(ORK_SESSION_RESULTS_OUTPUT_STORE, task);
    // The state dump and the exit line share one look at the level: every result passes here.
    if (log4cxx::Logger::isDebugEnabledFor(ssn_support::logger())) {
        dump();
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onResult Finished, Session id: <" << m_id << "> taskId: <" << taskId
                                                                                      << "> tepId: <" << tepId.c_str() << ">");
    }
}

void SSN::sendResult(const Ref<ITask>& task, const Ref<IVorCore2FrontEndSession>& frontEnd) {
    if (!m_resultsAsync) return;
    TaskOutput result;
    result.taskId = task->getId();
    // A removed task sends nothing. An output that cannot be read back is not
    // sent as an empty one; the client can still fetch the result, and then
    // hears of the failure.
    bool removed = false;
    if (VOR_GUARDED([&]() -> int32_t {
            removed = !task->getResultToSend(result.failed, result.output);
            return 0;
        }) < 0)
        logAndDropLastError(log4cxx::Level::getWarn());
    else if (!removed && frontEnd && frontEnd->returnTaskResult(result) < 0)
        logAndDropLastError(log4cxx::Level::getDebug());
}

void SSN::completeTask(const Ref<ITask>& task, IOutput* output) {
    ACE_Message_Block* block = output ? output->getOutputMessage() : nullptr;
    const size_t size = block ? block->total_length() : 0;
    task->completeRun(block, ACE_OS::gettimeofday());
    m_statistics.outputBytes += size;
    ++m_numDone;
    audit(AUDIT_TASK_DONE, [&] { return vor::ArgList{toString(task->getId()), getApplicationName(), toString(m_id), toString(size)}; });
}

void SSN::failTask(const Ref<ITask>& task, VorActionsInfo* decision) {
    std::lock_guard<SessionLock> guard(m_lock);
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) {
        vor::logError(ssn_support::logger(), log4cxx::Level::getWarn(), *error);
        ACE_CString reason = error->getMessage();
        if (reason.length() == 0) {
            reason =
                vor::formatMessageArgs(static_cast<int32_t>(vor::messageId(error->getCode())), error->getArguments());
            if (reason.length() == 0) delete vor::takeLastError();
        }
        task->setLastFailureReason(reason);
    }
    task->setState(TaskError);
    task->setEndTime(ACE_OS::gettimeofday());
    ACE_Message_Block* block = error ? writeErrorBlock(error.get()) : nullptr;
    if (!block) block = new SyncVorMessageBlock();
    m_statistics.outputBytes += block->total_length();
    task->setOutput(block);
    ++m_numError;
    m_lastErrorTime = ACE_OS::time();
    audit(AUDIT_TASK_FAILED, [&] { return vor::ArgList{toString(task->getId()), getApplicationName(), toString(m_id),
                              toString(task->getRerunCount()), error ? error->getName() : ACE_CString()}; });
    // The resource manager reads the error to block the host.
    if (decision && decision->getAction() == SI_BLOCK_HOST) vor::setLastError(error.release());
}

void SSN::retryTask(const Ref<ITask>& task) {
    std::lock_guard<SessionLock> guard(m_lock);
    const ACE_Time_Value started = task->getStartTime();
    if (started != ACE_Time_Value::zero) m_statistics.rerunTime += ACE_OS::gettimeofday() - started;
    task->resetForRerun();
    task->setRerunPending(true);
    enqueuePendingTask(task, true);
    if (m_recoverable) {
        Ref<IJERequestAcceptor> journal = getJournalingManager();
        if (!journal || journal->queueRequest(Ref<IJournalable>(task.get()), true) < 0) {
            LOG4CXX_ERROR(ssn_support::logger(), "SSN::retryTask Session id: <" << m_id << "> task <" << task->getId()
                                                                   << "> not queued for journaling.");
            logAndDropLastError(log4cxx::Level::getError());
        }
    }
}

void SSN::cleanupTask(const Ref<ITask>& task, bool cleanup) {
    if (!task) missingTask(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    if (!task->discardOnce()) {
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::cleanupTask Session id: <" << m_id << "> taskId: <" << task->getId()
                                                                 << "> task already marked for cleanup");
        return;
    }
    // A recoverable session's task goes to the history when its journal record is removed.
    if (!m_recoverable || !cleanup) {
        HistoryManager* history = getHistoryManager();
        if (history && isTaskHistoryLogged(task) && history->queueRequest(Ref<IHistoricable>(task.get()), true) < 0) {
            LOG4CXX_ERROR(ssn_support::logger(), "SSN::cleanupTask Session id: <" << m_id << "> task <" << task->getId()
                                                                     << "> not written to the history.");
            logAndDropLastError(log4cxx::Level::getError());
        }
        if (!cleanup) {
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::cleanupTask Session id: <" << m_id << "> taskId: <" << task->getId()
                                                                     << "> cleanup: <0>");
            return;
        }
    }
    // Both read at once: only a recoverable session's tasks are journaled,
    // and its tasks' pages are not asked for.
    bool paged = false, journaled = false;
    task->getStoredCopies(paged, journaled);
    if (!m_recoverable && paged) {
        Ref<IPERequestAcceptor> pager = getPagingManager(ORK_SESSION_RESULTS_INPUT_STORE);
        int64_t requestId = 0;
        if (!pager || pager->requestDelete(Ref<IPagable>(task.get()), requestId, true) < 0) {
            LOG4CXX_ERROR(ssn_support::logger(), "SSN::cleanupTask Session id: <" << m_id << "> stored data of task <"
                                                                     << task->getId() << "> not queued for removal.");
            logAndDropLastError(log4cxx::Level::getError());
        }
    }
    if (journaled) {
        Ref<IJERequestAcceptor> journal = getJournalingManager();
        if (!journal || journal->requestDelete(Ref<IJournalable>(task.get()), true) < 0) {
            LOG4CXX_ERROR(ssn_support::logger(), "SSN::cleanupTask Session id: <" << m_id << "> journal record of task <"
                                                                     << task->getId() << "> not queued for removal.");
            logAndDropLastError(log4cxx::Level::getError());
        }
    }
}

void SSN::abortAfterFailedTask(const Ref<IVorTep>& tep, const Ref<ITask>& task) {
    const ACE_CString reason = vor::formatMessage(static_cast<int32_t>(vor::messageId(SESSION_ABORTED_BY_TASK)),
                                                  getApplicationName(), toString(m_id), toString(task->getId()));
    cleanupTask(task, true);
    const int32_t previous = m_state;
    kill(reason, true, nullptr);
    onFailedTep(SESSION_ABORTED_BY_TASK, tep);
    m_arm->onSessionReadyToAbort(Ref<ISSN>(this), previous);
}

int32_t SSN::getResponse(uint32_t maxCount, std::vector<TaskOutput*>& outputs) {
    LOG4CXX_DEBUG(ssn_support::logger(),
                  "SSN::getResponse Entered, Session id: <" << m_id << "> numRequested: <" << maxCount << ">");
    const size_t before = outputs.size();
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::vector<Ref<ITask>> tasks;
        collectDoneTasks(maxCount, tasks);
        buildTaskOutputs(tasks, outputs);
        return 0;
    });
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::getResponse Finished, Session id: <" << m_id << "> numRequested: <" << maxCount
                                                                       << "> Number avail: <" << outputs.size() - before
                                                                       << ">");
    logFinished("SSN::getResponse", m_id, result);
    return result;
}

void SSN::collectDoneTasks(uint32_t maxCount, std::vector<Ref<ITask>>& tasks) {
    if (maxCount == 0)
        vor::throwError(RESULT_COUNT_INVALID, "", VOR_LOCATION, {toString(maxCount), toString(m_id), "4294967295"});
    std::lock_guard<SessionLock> guard(m_lock);
    if (isComplete())
        vor::throwError(SESSION_COMPLETE, "", VOR_LOCATION, {toString(m_id), sessionStateToString(m_state)});
    // The results stay until the client confirms them; those of tasks not
    // yet kept wait for the keeping.
    uint32_t taken = 0;
    for (auto entry = m_doneTasks.begin(); entry != m_doneTasks.end() && taken < maxCount; ++entry) {
        if (m_acceptance.waitsForKeeping(entry->first)) continue;
        tasks.push_back(entry->second);
        ++taken;
    }
}

void SSN::buildTaskOutputs(const std::vector<Ref<ITask>>& tasks, std::vector<TaskOutput*>& outputs) {
    for (const Ref<ITask>& task : tasks) {
        // Read first: an output that cannot be read back throws, and no result is half built.
        ACE_Message_Block* block = task->getOutput();
        TaskOutput* output = new TaskOutput();
        output->taskId = task->getId();
        output->failed = task->getState() != TaskDone;
        output->output = block;
        outputs.push_back(output);
    }
}

int32_t SSN::ackResponse(const std::vector<VorTaskId>& taskIds) {
    const bool discard = discardsResultsOnDelivery();
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::ackResponse Entered, Session id: <" << m_id << "> numTaskAck: <" << taskIds.size()
                                                                      << "> discardResultsOnDelivery: <" << discard
                                                                      << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<SessionLock> guard(m_lock);
        m_lastActivityTime = ACE_OS::time();
        if (m_doneTasks.empty() || !discard) return 0;
        for (VorTaskId taskId : taskIds) {
            auto found = m_doneTasks.find(taskId);
            if (found == m_doneTasks.end()) {
                LOG4CXX_DEBUG(ssn_support::logger(),
                              "SSN::ackResponse Session id: <" << m_id << "> Task Id: <" << taskId << "> not found");
                continue;
            }
            const Ref<ITask> task = found->second;
            task->confirmResult();
            cleanupTask(task, true);
            m_doneTasks.erase(found);
        }
        return 0;
    });
    logFinished("SSN::ackResponse", m_id, result);
    return result;
}

bool SSN::discardsResultsOnDelivery() {
    const SessionType* type = m_arm->getApplicationProfile()->getSessionType(m_type);
    return type && type->isDiscardResultsOnDelivery();
}

void SSN::sendTaskAcknowledgement() {
    std::lock_guard<SessionLock> guard(m_lock);
    if (!m_core2FEPtr) {
        LOG4CXX_DEBUG(ssn_support::logger(),
                      "SSN::sendTaskAcknowledgement Entered, Session id: <" << m_id << ">  m_core2FEPtr is null ");
        return;
    }
    std::vector<Ref<ITask>> tasks;
    for (const auto& entry : m_doneTasks) tasks.push_back(entry.second);
    m_pendQ.copyAll(tasks);
    for (const auto& entry : m_teps.m_activeTeps) {
        std::vector<Ref<ITask>> submitted;
        entry.second->getTaskList(submitted);
        for (const Ref<ITask>& task : submitted)
            if (!task || task->getState() == TaskRunning) tasks.push_back(task);
    }
    for (const Ref<ITask>& task : tasks) {
        if (!task) missingTask(__LINE__);
        acknowledgeTask(task);
    }
}

void SSN::acknowledgeTask(const Ref<ITask>& task) {
    const ACE_CString context = task->getSdkContext();
    // A task whose record is in the journal survives a restart of the session manager.
    const int32_t result = task->isJournaled() ? m_core2FEPtr->taskPersisted(context, task->getId())
                                               : m_core2FEPtr->taskAccepted(context, task->getId());
    if (result < 0) logAndDropLastError(log4cxx::Level::getInfo());
}

void SSN::connectionReestablished(const Ref<IVorCore2FrontEndSession>& frontEnd) {
    std::vector<Ref<ITask>> tasks;
    Ref<IVorCore2FrontEndSession> current;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        m_core2FEPtr = frontEnd;
        sendTaskAcknowledgement();
        if (m_core2FEPtr && m_core2FEPtr->sessionSyncUpDone() < 0) logAndDropLastError(log4cxx::Level::getInfo());
        if (!m_resultsAsync) return;
        // A session that ended, or anything else in the way, leaves nothing to send.
        if (VOR_GUARDED([&]() -> int32_t {
                collectDoneTasks(std::numeric_limits<uint32_t>::max(), tasks);
                return 0;
            }) < 0) {
            delete vor::takeLastError();
            tasks.clear();
        }
        current = m_core2FEPtr;
    }
    std::vector<TaskOutput*> outputs;
    // The results before one whose output cannot be read back are sent; the
    // client fetches the rest.
    if (VOR_GUARDED([&]() -> int32_t {
            buildTaskOutputs(tasks, outputs);
            return 0;
        }) < 0)
        logAndDropLastError(log4cxx::Level::getWarn());
    if (!outputs.empty()) {
        VOR_LOG_ALL(ssn_support::logger(), "SSN::connectionReestablished Session Id: <" << m_id << "> sending: <" << outputs.size()
                                                                           << "> results async");
        if (current && current->returnTaskResult(outputs) < 0) logAndDropLastError(log4cxx::Level::getDebug());
    }
    for (TaskOutput* output : outputs) deleteTaskOutput(output);
}

void SSN::onCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onCancelTask Entered, Session id: <"
                                << m_id << "> taskId: <" << (task ? toString(task->getId()).c_str() : "none")
                                << "> tepId: <" << (tep ? tep->getTepId().c_str() : "") << "> code: <" << code
                                << "> numRunning: <" << m_numRunning.load() << ">");
    // The kill has already dealt with the task and the counts.
    m_teps.removeActive(tep);
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onCancelTask Finished, Session id: <" << m_id << ">");
}

void SSN::refreshTaskServicePid(const Ref<IVorTep>& tep, const Ref<ITask>& task) {
    if (!tep) missingTep(__LINE__);
    if (!task) missingTask(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    task->setSiPid(tep->getServicePid(m_serviceName));
}
