// Session control of the session object: killing tasks and the whole
// session, suspending and resuming it, and the clean-up that releases what a
// finished session still holds.
#include "servers/ork/sessions/OrkSession.h"

#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/ork/history/HistoryManager.h"
#include "servers/ork/sessions/OrkSessionSupport.h"
#include "profile/SessionType.h"
#include "servers/ork/contracts/TaskKillResult.h"
#include "base/TextUtil.h"
#include "messaging/wire/WireError.h"

#include <ace/OS_NS_strings.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/OS_NS_time.h>

using namespace ssn_support;

namespace {

// Names the store that cleanup asks to delete the paged-out common data; the name below is the one
// killed tasks' outputs are written under.
const char* const ORK_SESSION_CONTROL_COMMON_DATA_STORE = "PagingCommonData";
const char* const SESSION_CONTROL_OUTPUT_STORE = "PagingTasksOutput";

// Takes the thread's last error off after the call, whoever set it, so an error that is still
// wanted has to be taken before an event is raised.
void raiseEvent(int32_t eventId, const ACE_CString& first, const ACE_CString& second, const ACE_CString& third,
                const ACE_CString& fourth = "") {
    vor::EventNotificationSingleton::instance()->triggerEventInterface(
        vor::EventInfo(eventId, first, second, third, fourth, ""));
    // The event service's own failure is not the session's.
    delete vor::takeLastError();
}

}  // namespace

// Looked up in the profile at each call, so nothing is cached in the session. The value goes to
// the instance manager with a cancel request and into the text that killTask returns.
int32_t SSN::taskCleanupPeriod() {
    const SessionType* type = m_arm->getApplicationProfile()->getSessionType(m_type);
    return type ? static_cast<int32_t>(type->getTaskCleanupPeriod()) : 0;
}

// Gives one result per id, in the order of the ids, and returns 0 even when some ids fail; the
// caller reads the outcome from each result. With ids 7 (running) and 99 (not held) the list gets
// a result with killed set to 1, then one with just a message. The results are released into the
// list, so whoever holds the list must free them.
int32_t SSN::killTask(const std::vector<VorTaskId>& taskIds, const ACE_CString& reason,
                      std::vector<TaskKillResult*>& results) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::killTask Entered.");
    {
        // Held over the whole batch, so no task changes state between being found and being
        // killed. The lock is recursive, which lets the methods called below take it again.
        std::lock_guard<SessionLock> guard(m_lock);
        for (VorTaskId taskId : taskIds) {
            Ref<ITask> task;
            Ref<IVorTep> tep;
            // findTask raises for an unknown id. The guard turns that into a negative code with
            // the error left on the thread, so one bad id does not end the batch.
            const int32_t found = VOR_GUARDED([&]() -> int32_t {
                findTask(taskId, task, &tep);
                return 0;
            });
            std::unique_ptr<TaskKillResult> result(new TaskKillResult());
            if (found < 0) {
                // The id comes from the request here, because no task was found to ask for it.
                result->taskId = taskId;
                logAndDropLastError(log4cxx::Level::getError());
                result->message = catalogueText(TASK_KILL_NOT_FOUND, {getApplicationName(), toString(m_id),
                                                                      toString(taskId)});
                results.push_back(result.release());
                continue;
            }
            const int32_t killed = killTaskHelper(task, tep, reason);
            result->taskId = task->getId();
            if (killed < 0) {
                // Taken off the thread at once, so that the next id in the loop starts without
                // this one's error.
                std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
                if (error) vor::logError(ssn_support::logger(), log4cxx::Level::getError(), *error);
                result->message = errorText(error.get());
            } else {
                result->killed = 1;
                result->message =
                    catalogueText(TASK_KILL_ASKED, {getApplicationName(), toString(m_id), toString(task->getId()),
                                                    toString(taskCleanupPeriod())});
            }
            results.push_back(result.release());
        }
        if (log4cxx::Logger::isDebugEnabledFor(ssn_support::logger())) dump();
    }
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::killTask Finished.");
    return 0;
}

// Moves a task from the queue or its instance manager to the done map as Canceled. The caller
// holds m_lock and passes the instance that findTask returned. A raised error comes back as a
// negative code with the error on the thread, which killTask puts into that task's message.
int32_t SSN::killTaskHelper(const Ref<ITask>& task, const Ref<IVorTep>& tep, const ACE_CString& reason) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::killTaskHelper Entered.");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (!task) missingTask(__LINE__);
        // Read once before anything changes: the branches below set the task to Canceled, yet the
        // refusal text and reportKilledTask need the state it had before.
        const int32_t state = task->getState();
        // Leaves by raising, so the code after a call to it does not run. It serves both a session
        // that has ended and a task that is neither running nor pending, such as one already
        // Canceled.
        auto refuse = [&]() {
            vor::throwError(TASK_NOT_KILLABLE, "", VOR_LOCATION,
                            {getApplicationName(), toString(m_id), toString(task->getId()),
                             sessionStateToString(m_state), taskStateToString(state)});
        };
        if (isComplete()) refuse();
        const ACE_Time_Value now = ACE_OS::gettimeofday();
        if (state == TaskRunning) {
            if (!tep) missingTep(__LINE__);
            // The kill stands whether or not the instance manager hears of it.
            if (tep->cancelTaskRequest(m_id, taskCleanupPeriod()) < 0)
                logAndDropLastError(log4cxx::Level::getWarn());
            task->setComment(reason);
            // The instance manager may still list the task after this. The Canceled state is what
            // tells cleanup to skip it there, so that it is not counted twice.
            task->setState(TaskCanceled);
            audit(AUDIT_RUNNING_TASK_KILLED, [&] { return vor::ArgList{toString(task->getId()), getApplicationName(), toString(m_id)}; });
            task->setEndTime(now);
            const ACE_Time_Value started = task->getStartTime();
            // A zero start time means no start was recorded; subtracting it would add the whole
            // time since the epoch to the statistics. For a rerun task started at second 100 and
            // killed at 130, both runTime and rerunTime grow by 30, as rerun time is a part of run
            // time.
            if (started != ACE_Time_Value::zero) {
                m_statistics.runTime += now - started;
                if (task->getRerunCount() > 0) m_statistics.rerunTime += now - started;
            }
            ++m_numCanceled;
            --m_numRunning;
        } else if (state == TaskPending) {
            task->setComment(reason);
            task->setState(TaskCanceled);
            audit(AUDIT_PENDING_TASK_KILLED, [&] { return vor::ArgList{toString(task->getId()), getApplicationName(), toString(m_id)}; });
            // Must happen before the task enters the done map, since a task is held in one place
            // at a time and a queued one could still be dispatched.
            m_pendQ.removeById(task->getId());
            task->setEndTime(now);
            // A task that ran before and was queued again is left out, as its time since
            // submission includes running. One submitted at second 100 that never started and is
            // killed at 160 adds 60 seconds.
            if (!task->hasStarted()) m_statistics.pendingTime += now - task->getSubmitTime();
            ++m_numCanceled;
        } else {
            refuse();
        }
        reportKilledTask(task, reason, state);
        return 0;
    });
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::killTaskHelper Finished.");
    return result;
}

// Runs under m_lock after the task is Canceled and counted. The output is set before the task goes
// to the done map, the client or the store, because each of them may read it.
void SSN::reportKilledTask(const Ref<ITask>& task, const ACE_CString& reason, int32_t stateBefore) {
    const ACE_CString taskId = toString(task->getId());
    raiseEvent(vor::EVENT_SOA_TASK_CANCELLED, getApplicationName(), toString(m_id), taskId, reason);

    // The killed task's result is the "task killed" error, as a failed task's is its failure.
    VorErrorInfo killed(TASK_KILLED, VOR_LOCATION, "", "", {getApplicationName(), toString(m_id), taskId, reason});
    ACE_Message_Block* block = writeErrorBlock(&killed);
    if (!block) throw std::bad_alloc();
    // total_length adds up the whole chain of message blocks, not just the first one.
    m_statistics.outputBytes += block->total_length();
    task->setOutput(block);
    // From here on findTask finds the task in the done map, and it stays there until the client
    // has its result or the session is cleaned up.
    m_doneTasks[task->getId()] = task;

    if (m_core2FEPtr) {
        const ACE_CString which = getApplicationName() + ":" + toString(m_id) + ":" + taskId;
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::killTaskHelper Notice the client: the task "
                                    << which.c_str() << " whose state is " << taskStateToString(stateBefore)
                                    << " is killed.");
        // A task not yet kept has its result sent by its keeping.
        if (m_resultsAsync && !m_acceptance.waitsForKeeping(task->getId())) {
            TaskOutput output;
            output.taskId = task->getId();
            output.failed = true;
            output.output = task->getOutput();
            // A failed send does not undo the kill: the task keeps its output and its place in the
            // done map.
            if (m_core2FEPtr->returnTaskResult(output) < 0)
                logAndDropLastError(log4cxx::Level::getDebug());
            else
                LOG4CXX_DEBUG(ssn_support::logger(), "SSN::killTaskHelper The client had been noticed: the task " << which.c_str()
                                                                                                      << " is killed.");
        }
    }
    if (pagesTaskData()) requestTaskWrite(SESSION_CONTROL_OUTPUT_STORE, task);
}

// Ends the session in two steps: under the lock it becomes Aborted, lets go of its client side and
// is cleaned up; after the lock is released the client side is told. A session that is already
// complete is refused, so the clean-up and the abort event do not run twice through here.
void SSN::kill(const ACE_CString& reason, bool cleanupWanted, IVorErrorInfo* error) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::kill Entered, Session id: <" << m_id << ">");
    if (!m_arm) {
        VOR_ASSERT(m_arm != 0);
        vor::throwError(SESSION_NOT_ARM, "", VOR_LOCATION);
    }
    Ref<IVorCore2FrontEndSession> frontEnd;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        if (isComplete())
            vor::throwError(SESSION_COMPLETE, "", VOR_LOCATION, {toString(m_id), sessionStateToString(m_state)});
        m_reason = reason;
        // Has to come before cleanup, which asks isSessionHistoryWanted: for an aborted session a
        // history row is written under settings that would skip a closed one.
        changeState(SessionAborted);
        // Nothing more goes to the client from this session.
        frontEnd = m_core2FEPtr;
        // The local reference keeps the client side alive for the call to terminate below, while
        // cleanup already finds the session without a client.
        m_core2FEPtr = nullptr;
        m_abortTime = ACE_OS::time();
        cleanup(cleanupWanted);
        m_endTime = ACE_OS::time();
        raiseEvent(vor::EVENT_SOA_SESSION_ABORTED, getApplicationName(), toString(m_id), reason);
    }
    // Called with m_lock released, because ending the client side takes its channel's lock, and a
    // thread holding that lock may be waiting for this session's.
    if (frontEnd && frontEnd->terminate(reason, error) < 0) logAndDropLastError(log4cxx::Level::getDebug());
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::kill Finished:  Session id: <" << m_id << ">");
}

// Asks every active instance to suspend its task, then changes the state, and queues a journal
// write if the session is recoverable. An instance that fails to answer well is logged and does
// not stop the suspension.
void SSN::suspend(const ACE_CString& reason) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::suspend Entered, Session id: <" << m_id << ">");
    std::lock_guard<SessionLock> guard(m_lock);
    if (isComplete())
        vor::throwError(SESSION_COMPLETE, "", VOR_LOCATION, {toString(m_id), sessionStateToString(m_state)});
    if (m_state == SessionSuspended) vor::throwError(ALREADY_SUSPENDED, "", VOR_LOCATION, {toString(m_id)});
    m_reason = reason;
    // A copy, because removeActive below changes the map while the loop is running. The copy also
    // keeps each instance referenced after its removal.
    const SessionTeps::TepMap active = m_teps.m_activeTeps;
    for (const auto& entry : active) {
        const Ref<IVorTep>& tep = entry.second;
        const SessionType* type = m_arm->getApplicationProfile()->getSessionType(m_type);
        const int32_t gracePeriod = type ? static_cast<int32_t>(type->getSuspendGracePeriod()) : 0;
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::suspend suspend Session id: <" << m_id << "> tepId: <" << entry.first.c_str()
                                                                     << ">");
        const int32_t result = tep->suspendTaskRequest(m_id, gracePeriod);
        if (result >= 0) continue;
        if (vor::messageId(result) == INSTANCE_LEFT_SESSION) {
            // The instance is no longer the session's.
            logAndDropLastError(log4cxx::Level::getDebug());
            m_teps.removeActive(tep);
            // Reset here because the instance has just left the session's maps, so the loop over
            // the bound instances further down does not reach it.
            tep->setContextSeqNum(0);
        } else {
            logAndDropLastError(log4cxx::Level::getWarn());
        }
    }
    changeState(SessionSuspended);
    // Each instance is sent the session's updates again before it works for it.
    std::vector<Ref<IVorTep>> bound;
    m_teps.all(bound);
    for (const Ref<IVorTep>& tep : bound) tep->setContextSeqNum(0);
    raiseEvent(vor::EVENT_SOA_SESSION_SUSPENDED, getApplicationName(), toString(m_id), reason);
    if (m_recoverable) queueJournalWrite("SSN::suspend");
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::suspend Finished:  Session id: <" << m_id << ">");
}

void SSN::resume(const ACE_CString& reason) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::resume Entered, Session id: <" << m_id << ">");
    std::lock_guard<SessionLock> guard(m_lock);
    if (isComplete())
        vor::throwError(SESSION_COMPLETE, "", VOR_LOCATION, {toString(m_id), sessionStateToString(m_state)});
    // Past the two checks the session is neither complete nor Open, so a repeated resume raises an
    // error instead of a second event and journal write.
    if (m_state == SessionOpen) vor::throwError(ALREADY_OPEN, "", VOR_LOCATION, {toString(m_id)});
    m_reason = reason;
    changeState(SessionOpen);
    raiseEvent(vor::EVENT_SOA_SESSION_RESUMED, getApplicationName(), toString(m_id), reason);
    if (m_recoverable) queueJournalWrite("SSN::resume");
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::resume Finished:  Session id: <" << m_id << ">");
}

// A missing journaling manager and a refused request end the same way, in the log. Nothing is
// raised, so suspend and resume stand even when their record could not be queued.
void SSN::queueJournalWrite(const char* operation) {
    Ref<IJERequestAcceptor> journal = getJournalingManager();
    if (journal && journal->queueRequest(Ref<IJournalable>(this), true) >= 0) return;
    LOG4CXX_ERROR(ssn_support::logger(), operation << " Session id: <" << m_id << "> not queued for journaling.");
    logAndDropLastError(log4cxx::Level::getError());
}

// Unlike a kill by id, this makes no output, puts nothing in the done map and tells no client. It
// also leaves the task in m_pendQ, which the caller clears. State and end time are set before
// cleanupTask because that writes the task's history.
void SSN::cancelPendingTask(const Ref<ITask>& task, bool cleanupWanted) {
    task->setState(TaskCanceled);
    audit(AUDIT_PENDING_TASK_KILLED, [&] { return vor::ArgList{toString(task->getId()), getApplicationName(), toString(m_id)}; });
    task->setEndTime(ACE_OS::gettimeofday());
    cleanupTask(task, cleanupWanted);
    ++m_numCanceled;
}

// Empties the session in order: pending tasks, ended tasks, running tasks, then the stored data
// and what is left in memory. kill calls it with the lock already held, which the recursive lock
// allows.
void SSN::cleanup(bool cleanupWanted) {
    std::lock_guard<SessionLock> guard(m_lock);
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::cleanup session Id: <" << m_id << "> numPendingTasks <" << m_pendQ.size()
                                                         << "> numDoneTasks <" << m_doneTasks.size()
                                                         << "> numActiveTeps <"
                                                         << m_teps.m_activeTeps.size() << ">");
    m_arm->addDoneTasks(m_numDone);
    m_arm->addErrorTasks(m_numError);
    m_arm->raisePeak(m_lastErrorTime);

    std::vector<Ref<ITask>> pending;
    // The loop works on a copy, and the queue itself is cleared once all of its tasks are
    // canceled.
    m_pendQ.copyAll(pending);
    for (const Ref<ITask>& task : pending) {
        if (!task) missingTask(__LINE__);
        cancelPendingTask(task, cleanupWanted);
    }
    m_pendQ.clear();

    // Tasks killed one by one earlier are among these. They were counted as canceled at that time,
    // so no counter changes here.
    for (const auto& entry : m_doneTasks) {
        if (!entry.second) missingTask(__LINE__);
        cleanupTask(entry.second, cleanupWanted);
    }

    // This walks the map itself, not a copy as suspend does, so nothing called in the loop may add
    // or remove an active instance.
    for (const auto& entry : m_teps.m_activeTeps) {
        const Ref<IVorTep>& tep = entry.second;
        std::vector<Ref<ITask>> running;
        tep->getTaskList(running);
        for (const Ref<ITask>& task : running) {
            if (!task) missingTask(__LINE__);
            // A task killed before is handled through the done map.
            if (task->getState() == TaskCanceled) continue;
            if (tep->cancelTaskRequest(m_id, taskCleanupPeriod()) < 0) logAndDropLastError(log4cxx::Level::getWarn());
            task->setState(TaskCanceled);
            audit(AUDIT_RUNNING_TASK_KILLED, [&] { return vor::ArgList{toString(task->getId()), getApplicationName(), toString(m_id)}; });
            const ACE_Time_Value now = ACE_OS::gettimeofday();
            task->setEndTime(now);
            const ACE_Time_Value started = task->getStartTime();
            if (started != ACE_Time_Value::zero) m_statistics.runTime += now - started;
            ++m_numCanceled;
            --m_numRunning;
            // Comes after the state and end time are set, so that the task's history shows how and
            // when it ended.
            cleanupTask(task, cleanupWanted);
        }
    }

    if (m_commonDataCookie != NO_COOKIE) {
        Ref<IPERequestAcceptor> pager = getPagingManager(ORK_SESSION_CONTROL_COMMON_DATA_STORE);
        int64_t requestId = 0;
        if (pager && pager->requestDelete(Ref<IPagable>(this), requestId, true) < 0) delete vor::takeLastError();
    }
    // A recoverable session queues the removal even before its first record
    // is written: a write still queued then writes nothing, and the removal
    // writes its history row.
    if (m_recoverable || m_journalCookie != NO_COOKIE) {
        m_journalRemovalQueued = true;
        Ref<IJERequestAcceptor> journal = getJournalingManager();
        if (journal && journal->requestDelete(Ref<IJournalable>(this), true) < 0) delete vor::takeLastError();
    }
    // For sessions without recovery only, since a recoverable one gets its row from the journal
    // removal queued above and would otherwise be recorded twice.
    if (!m_recoverable && isSessionHistoryWanted()) {
        HistoryManager* history = getHistoryManager();
        if (history && history->queueRequest(Ref<IHistoricable>(this), true) < 0) delete vor::takeLastError();
    }
    m_pendingAtCleanup = getNumPending();
    m_doneTasks.clear();
    m_acceptance.forgetUnkept();
    // Gives up the session's reference to the block. Clearing the pointer keeps a later cleanup
    // from releasing it again.
    if (m_commonData) {
        m_commonData->release();
        m_commonData = nullptr;
    }
}

// Appends to both lists together, so a name and its value share the same index; entries already
// there are kept.
void SSN::getAttributes(AttributeList& attributes) {
    attributes.names.push_back(attributeNames::recoverable);
    attributes.values.push_back(m_recoverable ? "true" : "false");
}

// Letter case does not matter in the setting. "none" refuses a row even for an aborted session,
// and "all" grants one to any. With any other value an aborted session gets a row and a closed one
// does not.
bool SSN::isSessionHistoryWanted() {
    const ACE_CString setting = m_arm->getApplicationProfile()->getPersistSessionHistory(m_type);
    if (ACE_OS::strcasecmp(setting.c_str(), "none") == 0) return false;
    if (isAborted()) return true;
    return ACE_OS::strcasecmp(setting.c_str(), "all") == 0;
}
