// Task intake and lookup of the session object: submissions, tasks taken
// back from the journal, priority, end of input and finding tasks.
#include "servers/ork/sessions/OrkSession.h"

#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/ork/sessions/OrkSessionSupport.h"
#include "servers/ork/sessions/OrkTask.h"
#include "base/TextUtil.h"
#include "base/VorLog.h"

#include <ace/OS_NS_sys_time.h>
#include <ace/OS_NS_time.h>

using namespace ssn_support;

namespace {

const char* const SESSION_INTAKE_INPUT_STORE = "PagingTasksInput";

// The last "priorityTask" attribute decides; only the exact "true" counts.
bool isPriorityTask(const AttributeList& attributes) {
    bool front = false;
    for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
        if (attributes.names[i] == attributeNames::priorityTask) front = attributes.values[i] == "true";
    return front;
}

// Raises a stored count to the journal's value when that is larger.
void raiseTo(uint32_t& count, uint32_t value) {
    if (value > count) count = value;
}

}  // namespace

int32_t SSN::addTask(TaskSubmission* input, const ACE_CString* contextId, VorTaskId& taskId) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::addTask Entered, Session id: <" << m_id << "> sdkContext: <"
                                                                  << (contextId ? contextId->c_str() : "0") << ">");
    // The caller's text lives through the call: no copy of it per task.
    static const ACE_CString noContext;
    const ACE_CString& context = contextId ? *contextId : noContext;
    VorTaskId newId = 0;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<ITask> task;
        bool addFront = false;
        Ref<IVorCore2FrontEndSession> client;
        // The task is queued once the client heard of it. With the idle
        // linger on (a departure for speed), a task whose data is neither
        // paged nor journaled is queued first: the instance manager that
        // lingers with the session takes it while its acceptance is written,
        // and its result, should it come first, waits for the acceptance.
        struct AcceptanceEnd {
            explicit AcceptanceEnd(SSN& owner) : session(owner) {}
            ~AcceptanceEnd() {
                if (task) session.finishAcceptance(task);
            }
            SSN& session;
            Ref<ITask> task;
        } acceptance(*this);
        {
            std::lock_guard<SessionLock> guard(m_lock);
            m_lastActivityTime = ACE_OS::time();
            if (isCompleteLocked())
                vor::throwError(SESSION_COMPLETE, "", VOR_LOCATION, {toString(m_id), sessionStateToString(m_state)});
            refuseWhileStoreFails();
            addFront = input && isPriorityTask(input->attributes);
            createTask(input, task);
            newId = task->getId();
            taskId = newId;
            if (m_recoverable) {
                // Kept so that the task can be acknowledged again after a reconnection.
                task->setSdkContext(context);
                m_acceptance.unkept(newId);
            }
            client = m_core2FEPtr;
            if (!pagesTaskData() && m_arm->lingersIdle()) {
                checkAndAddTask(task, addFront);
                m_acceptance.accepting(newId);
                acceptance.task = task;
            }
        }
        const bool queuedFirst = static_cast<bool>(acceptance.task);
        if (queuedFirst) m_arm->onMoreWork(Ref<ISSN>(this));
        // Written outside the session's lock, which every result and dispatch
        // of the session waits for.
        acceptTask(client, context, newId);
        {
            std::lock_guard<SessionLock> guard(m_lock);
            if (!queuedFirst && isCompleteLocked()) {
                // The session ended meanwhile: the task goes as its pending tasks went.
                cancelPendingTask(task, true);
                return 0;
            }
            // A client that reconnected meanwhile was not told of the task with the others.
            if (m_core2FEPtr && m_core2FEPtr != client) acceptTask(m_core2FEPtr, context, newId);
            if (!queuedFirst) {
                if (pagesTaskData()) requestTaskWrite(SESSION_INTAKE_INPUT_STORE, task);
                checkAndAddTask(task, addFront);
            }
        }
        if (!queuedFirst) m_arm->onMoreWork(Ref<ISSN>(this));
        return 0;
    });
    deleteTaskSubmission(input);
    VOR_LOG_ALL(ssn_support::logger(), "SSN::addTask Task id: <" << newId << "> Session Id: <" << m_id << "> PendQLength: <"
                                                    << m_pendQ.size() << ">");
    // The state dump and the exit line share one look at the level: every submission passes here.
    if (log4cxx::Logger::isDebugEnabledFor(ssn_support::logger())) {
        dump();
        logFinished("SSN::addTask", m_id, result);
    }
    return result;
}

void SSN::acceptTask(const Ref<IVorCore2FrontEndSession>& client, const ACE_CString& context, VorTaskId taskId) {
    if (!client) {
        LOG4CXX_DEBUG(ssn_support::logger(),
                      "SSN::addTask Session id: <" << m_id << "> task <" << taskId << "> not acknowledged: no client side.");
    } else if (client->taskAccepted(context, taskId) < 0) {
        logAndDropLastError(log4cxx::Level::getInfo());
    }
}

void SSN::finishAcceptance(const Ref<ITask>& task) {
    bool resultWaits = false;
    Ref<IVorCore2FrontEndSession> client;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        resultWaits = m_acceptance.accepted(task->getId());
        client = m_core2FEPtr;
    }
    if (resultWaits) sendResult(task, client);
}

void SSN::refuseWhileStoreFails() {
    // A task that could not be written would be lost in a failure; the
    // failing write is retried and, once it succeeds, tasks are taken again.
    ACE_CString reason;
    if (pagesTaskData() && storeWrites_.failing(reason))
        vor::throwError(STORE_WRITE_FAILING, "", VOR_LOCATION, {toString(m_id), getApplicationName(), reason});
}

bool SSN::withdrawUnkeptTask(const Ref<ITask>& task, const ACE_CString& reason) {
    if (!task || !m_recoverable) return false;
    Ref<IVorCore2FrontEndSession> client;
    ACE_CString context;
    VorTaskId taskId = 0;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        if (task->isRemoved()) return true;
        // A task the client heard is kept stays, and its write is retried.
        if (isComplete() || task->isPersistNotified() || task->isJournaled()) return false;
        takeOutWithdrawnTask(task);
        // A result that waited for the keeping goes with the task.
        m_acceptance.kept(task->getId());
        task->setState(TaskCanceled);
        task->setComment(reason);
        task->discard();
        // An input written before the journal record failed would stay in its store for good.
        if (task->getInputPageId() != NO_COOKIE) {
            Ref<IPERequestAcceptor> pager = getPagingManager(SESSION_INTAKE_INPUT_STORE);
            int64_t requestId = 0;
            if (!pager || pager->requestDelete(Ref<IPagable>(task.get()), requestId, true) < 0)
                logAndDropLastError(log4cxx::Level::getError());
        }
        taskId = task->getId();
        context = task->getSdkContext();
        client = m_core2FEPtr;
    }
    LOG4CXX_INFO(logger(), "SSN: task <" << taskId << "> of session <" << m_id << "> of application <"
                                         << getApplicationName().c_str()
                                         << "> is withdrawn and its submission refused: it could not be written: "
                                         << reason.c_str());
    const VorErrorInfo refusal(STORE_WRITE_FAILING, VOR_LOCATION, "", "",
                               {toString(m_id), getApplicationName(), reason});
    if (client && client->taskRefused(context, refusal) < 0) logAndDropLastError(log4cxx::Level::getInfo());
    return true;
}

void SSN::takeOutWithdrawnTask(const Ref<ITask>& task) {
    const VorTaskId id = task->getId();
    switch (task->getState()) {
    case TaskPending:
        m_pendQ.removeById(id);
        break;
    case TaskRunning: {
        // Its instance manager's answer then finds the task complete and
        // changes nothing. An answer already on its way (the instance no
        // longer holds the task) needs no cancel.
        Ref<ITask> found;
        Ref<IVorTep> tep;
        if (findAtActiveTep(id, found, tep) && tep->cancelTaskRequest(m_id, taskCleanupPeriod()) < 0)
            logAndDropLastError(log4cxx::Level::getWarn());
        --m_numRunning;
        break;
    }
    case TaskDone:
        m_doneTasks.erase(id);
        --m_numDone;
        break;
    case TaskError:
        m_doneTasks.erase(id);
        --m_numError;
        break;
    default:
        m_doneTasks.erase(id);
        --m_numCanceled;
        break;
    }
}

void SSN::createTask(TaskSubmission* input, Ref<ITask>& task) {
    if (!input || !input->input) vor::throwError(TASK_INPUT_MISSING, "", VOR_LOCATION, {toString(m_id)});
    const size_t length = input->input->total_length();
    m_statistics.inputBytes += length;
    task = new Task(input, Ref<ISSN>(this), m_pagingMode, 1);
    const VorTaskId id = static_cast<VorTaskId>(++taskIdCounter);
    task->setId(id);
    audit(AUDIT_TASK_SUBMITTED, [&] { return vor::ArgList{toString(id), getApplicationName(), toString(m_id), toString(length)}; });
}

void SSN::checkAndAddTask(const Ref<ITask>& task, bool addFront) {
    LOG4CXX_DEBUG(ssn_support::logger(),
                  "SSN::checkAndAddTask Entered, Session id: <" << m_id << "> addFront: <" << addFront << ">");
    // The queueing takes the session's lock.
    enqueuePendingTask(task, addFront);
}

void SSN::enqueuePendingTask(const Ref<ITask>& task, bool addFront) {
    std::lock_guard<SessionLock> guard(m_lock);
    if (addFront)
        m_pendQ.pushFront(task);
    else
        m_pendQ.pushBack(task);
    if (m_state == SessionOpen) findAndUseIdleTep();
}

bool SSN::pagesTaskData() { return m_recoverable || m_pagingMode == 1 || m_pagingMode == 2; }

void SSN::requestTaskWrite(const char* storeName, const Ref<ITask>& task) {
    Ref<IPERequestAcceptor> pager = getPagingManager(storeName);
    int64_t requestId = 0;
    if (pager && pager->requestWrite(Ref<IPagable>(task.get()), requestId, true) < 0) delete vor::takeLastError();
}

int32_t SSN::addTask(const Ref<ITask>& task, const std::array<uint32_t, 5>& journalCounters) {
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<SessionLock> guard(m_lock);
        if (!task) missingTask(__LINE__);
        raiseTo(numJournaledTasks, journalCounters[0]);
        raiseTo(numJournaledConfirmedDoneTasks, journalCounters[1]);
        raiseTo(numJournaledConfirmedErrorTasks, journalCounters[2]);
        raiseTo(numJournaledConfirmedCanceledTasks, journalCounters[3]);
        if (isComplete()) raiseTo(numJournaledPendingTasks, journalCounters[4]);
        task->setSession(Ref<ISSN>(this));
        const VorTaskId id = task->getId();
        const VorTaskId counter = static_cast<VorTaskId>(taskIdCounter.load());
        if (id > counter) {
            taskIdCounter = static_cast<int32_t>(id);
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::addTask Internal error: task <"
                                        << id << "> has bigger Id than taskIdCounter <" << counter << ">.");
        }
        const TaskState state = task->getState();
        if (task->isComplete() && task->getOutputPageId() != NO_COOKIE) {
            m_doneTasks[id] = task;
            if (state == TaskDone)
                ++m_numDone;
            else if (state == TaskError)
                ++m_numError;
            else
                ++m_numCanceled;
        } else if (task->getInputPageId() != NO_COOKIE) {
            m_pendQ.pushBack(task);
            task->resetForRerun();
            task->addRunHost("");
        } else {
            LOG4CXX_INFO(ssn_support::logger(),
                         "SSN::addTask, Session id: <"
                             << m_id << "> task Id : <" << id
                             << "> does not have a valid storage location, task will not be added to session");
        }
        return 0;
    });
    logFinished("SSN::addTask", m_id, result);
    return result;
}

int32_t SSN::changePriority(uint32_t priority) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::changePriority Entered, Session id: <" << m_id << "> change priority from <"
                                                                         << m_priority.load() << "> to <" << priority
                                                                         << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (priority < static_cast<uint32_t>(LOWEST_PRIORITY) || priority > static_cast<uint32_t>(HIGHEST_PRIORITY))
            vor::throwError(PRIORITY_INVALID, "", VOR_LOCATION,
                            {toString(m_id), toString(priority), toString(HIGHEST_PRIORITY)});
        const int32_t old = m_priority;
        {
            std::lock_guard<SessionLock> guard(m_lock);
            m_priority = static_cast<int32_t>(priority);
        }
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            vor::EventInfo(vor::EVENT_SOA_SESSION_PRI_CHANGED, getApplicationName(), toString(m_id), toString(old),
                           toString(priority)));
        if (m_recoverable) {
            Ref<IJERequestAcceptor> journal = getJournalingManager();
            if (!journal || journal->queueRequest(Ref<IJournalable>(this), true) < 0) {
                LOG4CXX_ERROR(ssn_support::logger(), "SSN::changePriority Session id: <" << m_id << "> not queued for journaling.");
                logAndDropLastError(log4cxx::Level::getError());
            }
        }
        audit(AUDIT_PRIORITY_CHANGED, [&] { return vor::ArgList{toString(m_id), toString(old), toString(priority), getApplicationName()}; });
        return 0;
    });
    logFinished("SSN::changePriority", m_id, result);
    return result;
}

int32_t SSN::setEndOfTask() {
    if (!m_arm) {
        vor::assertFailed("m_arm != 0", "OrkSession", __LINE__);
        vor::throwError(SESSION_NOT_ARM, "", VOR_LOCATION);
    }
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<SessionLock> guard(m_lock);
        if (isComplete())
            vor::throwError(SESSION_COMPLETE, "", VOR_LOCATION, {toString(m_id), sessionStateToString(m_state)});
        // Without work left the end of input closes the session; otherwise nothing remembers it.
        if (m_pendQ.isEmpty() && m_numRunning == 0) {
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::setEndOfTask Entered, Session id: <" << m_id << "> closed.");
            changeState(SessionClosed);
        }
        return 0;
    });
    logFinished("SSN::setEndOfTask", m_id, result);
    return result;
}

void SSN::findTask(VorTaskId taskId, Ref<ITask>& task, Ref<IVorTep>* tep) {
    std::lock_guard<SessionLock> guard(m_lock);
    if (taskId == 0)
        vor::throwError(TASK_ID_INVALID, "", VOR_LOCATION, {toString(taskId), toString(m_id), "4294967295"});
    auto done = m_doneTasks.find(taskId);
    if (done != m_doneTasks.end()) {
        task = done->second;
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::findTask task id <" << taskId << "> found in done map");
        return;
    }
    Ref<IVorTep> holder;
    if (findAtActiveTep(taskId, task, holder)) {
        if (tep) *tep = holder;
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::findTask task id <" << taskId << "> found with active Tep");
        return;
    }
    if (m_pendQ.findById(taskId, task)) {
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::findTask task id <" << taskId << "> found in pendQ");
        return;
    }
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::findTask task id <" << taskId << "> not found");
    vor::throwError(TASK_NOT_FOUND, "", VOR_LOCATION, {toString(taskId), toString(m_id)});
}

bool SSN::findAtActiveTep(VorTaskId taskId, Ref<ITask>& task, Ref<IVorTep>& tep) {
    std::lock_guard<SessionLock> guard(m_lock);
    for (const auto& entry : m_teps.m_activeTeps) {
        Ref<ITask> submitted;
        if (entry.second->getTaskById(taskId, submitted) >= 0) {
            task = submitted;
            tep = entry.second;
            return true;
        }
        // Not at this instance: its answer is no error of the session's.
        delete vor::takeLastError();
    }
    return false;
}

int32_t SSN::getTask(VorTaskId taskId, Ref<ITask>& task) {
    return VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<SessionLock> guard(m_lock);
        findTask(taskId, task);
        return 0;
    });
}

int32_t SSN::getTaskList(std::vector<Ref<ITask>>& tasks) {
    return VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<SessionLock> guard(m_lock);
        m_pendQ.copyAll(tasks);
        for (const auto& entry : m_doneTasks) tasks.push_back(entry.second);
        for (const auto& entry : m_teps.m_activeTeps) {
            std::vector<Ref<ITask>> submitted;
            entry.second->getTaskList(submitted);
            for (const Ref<ITask>& task : submitted)
                if (task && task->getState() != TaskCanceled) tasks.push_back(task);
        }
        return 0;
    });
}
