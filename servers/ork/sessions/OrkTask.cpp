// The task object: construction, state, run hosts, its messages in memory
// and the simple accessors. Paging is in OrkTaskPaging.cpp (the worker's
// side) and OrkTaskMessages.cpp (the readers' side).
#include "servers/ork/sessions/OrkTask.h"

#include "common/memory/BlockCountLock.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/contracts/ISSN.h"
#include "servers/ork/sessions/OrkTaskSupport.h"
#include "servers/ork/sessions/SlotPool.h"
#include "base/TextUtil.h"
#include "base/VorLog.h"

#include <ace/OS_NS_strings.h>
#include <ace/OS_NS_sys_time.h>

#include <algorithm>
#include <memory>

using namespace task_support;

namespace task_store {

std::atomic<int32_t> inputPageFullWarnings{0};
std::atomic<int32_t> outputPageFullWarnings{0};
std::atomic<int32_t> journalFullWarnings{0};

void advanceFullWarnings(std::atomic<int32_t>& counter) {
    if (counter.fetch_add(0) <= 0) return;
    if (counter.fetch_add(1) + 1 == 1000) counter.exchange(0);
}

}  // namespace task_store

namespace task_support {

void logTakenError(const log4cxx::LevelPtr& level, int32_t code, const ACE_CString& location) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (!error) error.reset(new VorErrorInfo(code, location, "", "", vor::ArgList()));
    vor::logError(task_support::logger(), level, *error);
}

void logFinished(const char* operation, int32_t result) {
    LOG4CXX_DEBUG(task_support::logger(), operation << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                      << "> code: <" << vor::messageId(result) << ">");
}

}  // namespace task_support

namespace {

// A list of hosts keeps the current run and five before it.
constexpr uint32_t RERUNS_WITH_ALL_HOSTS = 5;
constexpr size_t MAX_RUN_HOSTS = 6;

size_t countHosts(const ACE_CString& hosts) {
    return hosts.length() == 0 ? 0 : 1 + std::count(hosts.c_str(), hosts.c_str() + hosts.length(), ';');
}

}  // namespace

const char* taskStateToString(int32_t state) {
    static const char* const names[] = {"Pending", "Running", "Done", "Error", "Canceled"};
    return state >= TaskPending && state <= TaskCanceled ? names[state] : "";
}

TaskState stringToTaskState(const ACE_CString& name) {
    for (int32_t state = TaskPending; state < TaskCanceled; ++state)
        if (ACE_OS::strcasecmp(name.c_str(), taskStateToString(state)) == 0) return static_cast<TaskState>(state);
    return TaskCanceled;
}

Task::Task(TaskSubmission* input, const Ref<ISSN>& session, int32_t pagingMode, int32_t) : Task(NO_PAGE) {
    // One look-up of the logger for the entry and exit lines.
    const log4cxx::LoggerPtr& log = task_support::logger();
    VOR_LOG_ALL(log, "Task::Task Entered ...");
    m_pagingMode = storedPagingMode(pagingMode);
    m_session = session;
    if (input) {
        m_input = input->input;
        input->input = nullptr;
        // Readers on other threads release their duplicates while the task
        // or another reader duplicates or releases its own.
        tranzo::lockBlockCounts(m_input);
        const AttributeList& attributes = input->attributes;
        for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
            if (attributes.names[i] == attributeNames::taskTag) {
                details().taskTag = attributes.values[i];
                break;
            }
    }
    if (m_input) m_inputMsgSize = static_cast<int32_t>(m_input->total_length());
    if (m_session) m_sessionId = m_session->getId();
    VOR_LOG_ALL(log, "Task::Task Finished ....");
}

Task::Task(int64_t journalId, int32_t)
    : m_input(nullptr),
      m_inputPageId(NO_PAGE),
      m_submitTime(microsecondsOf(ACE_OS::gettimeofday())),
      m_endTime(0),
      m_taskId(0),
      m_sessionId(0),
      m_inputMsgSize(-1),
      m_state(TaskPending),
      m_pagingMode(0),
      m_started(false),
      m_inputRetrievePending(false),
      m_rerunPending(false),
      m_resultConfirmed(false),
      m_inputPinned(false),
      m_persistNotified(false),
      m_retrieveFailed(false),
      m_removed(false) {
    if (journalId != NO_PAGE) details().journalId = journalId;
}

SlotPool& Task::slots() {
    // Never destroyed: a task may outlive the other statics.
    static SlotPool* const pool = new SlotPool(sizeof(Task));
    return *pool;
}

void* Task::operator new(std::size_t size) { return slots().allocate(size); }

void Task::operator delete(void* memory, std::size_t size) { slots().release(memory, size); }

SlotPool& Task::detailSlots() {
    // Never destroyed, as the tasks' own pool.
    static SlotPool* const pool = new SlotPool(sizeof(Details));
    return *pool;
}

void* Task::Details::operator new(std::size_t size) { return detailSlots().allocate(size); }

void Task::Details::operator delete(void* memory, std::size_t size) { detailSlots().release(memory, size); }

Task::~Task() {
    // One look-up of the logger for the entry and exit lines.
    const log4cxx::LoggerPtr& log = task_support::logger();
    VOR_LOG_ALL(log, "Task::~Task Entered ...");
    releaseInput();
    releaseOutput();
    VOR_LOG_ALL(log, "Task::~Task Finished ....");
}

void Task::setId(VorTaskId id) { m_taskId.store(id, std::memory_order_relaxed); }

void Task::acceptText(const ACE_CString&) { std::lock_guard<Lock> guard(m_lock); }

TaskRunStart Task::beginRun(int32_t servicePid, const ACE_CString& host, const ACE_Time_Value& now) {
    std::lock_guard<Lock> guard(m_lock);
    TaskRunStart start;
    if (m_started && m_rerunPending) {
        start.rerun = true;
        ++details().rerunCount;
    }
    m_rerunPending = false;
    m_inputPinned = true;
    details().siPid = servicePid;
    addRunHostLocked(host);
    if (!m_started) start.waited = now - timeOf(m_submitTime);
    markStarted(now);
    changeState(TaskRunning);
    return start;
}

void Task::setStartTime(const ACE_Time_Value& time) {
    std::lock_guard<Lock> guard(m_lock);
    markStarted(time);
}

void Task::markStarted(const ACE_Time_Value& time) {
    details().startTime = time;
    m_started = true;
}

void Task::setEndTime(const ACE_Time_Value& time) {
    std::lock_guard<Lock> guard(m_lock);
    m_endTime = microsecondsOf(time);
}

void Task::addRunHost(const ACE_CString& host) {
    std::lock_guard<Lock> guard(m_lock);
    addRunHostLocked(host);
}

void Task::addRunHostLocked(const ACE_CString& host) {
    if (host.length() == 0) {
        if (m_details) m_details->runHost = "";
        return;
    }
    ACE_CString& runHost = details().runHost;
    if (runHost.length() == 0)
        runHost = host;
    else
        runHost = host + ";" + runHost;
    // Reruns after failures always drop the oldest host. Dispatches after a
    // suspension or a take-back do not count as reruns, so the list is also
    // held to six names: the whole list goes into the journal record, which
    // must fit one store block.
    if (m_details->rerunCount > RERUNS_WITH_ALL_HOSTS || countHosts(runHost) > MAX_RUN_HOSTS) {
        const ACE_CString::size_type last = runHost.rfind(';');
        if (last != ACE_CString::npos) runHost = runHost.substring(0, last);
    }
}

void Task::setComment(const ACE_CString& comment) {
    std::lock_guard<Lock> guard(m_lock);
    details().comment = comment;
}

void Task::setSiPid(int32_t pid) {
    std::lock_guard<Lock> guard(m_lock);
    details().siPid = pid;
}

void Task::setOutput(ACE_Message_Block* output) {
    std::lock_guard<Lock> guard(m_lock);
    takeOutput(output);
}

void Task::completeRun(ACE_Message_Block* output, const ACE_Time_Value& endTime) {
    std::lock_guard<Lock> guard(m_lock);
    changeState(TaskDone);
    takeOutput(output);
    m_endTime = microsecondsOf(endTime);
}

void Task::takeOutput(ACE_Message_Block* output) {
    releaseOutput();
    Details& run = details();
    run.output = output;
    // As the input's: shared by readers on several threads.
    tranzo::lockBlockCounts(output);
    run.outputMsgSize = output ? static_cast<int32_t>(output->total_length()) : 0;
    // The input has served its purpose once the result is in; a page of it stays.
    releaseInput();
}

void Task::setState(TaskState state) {
    std::lock_guard<Lock> guard(m_lock);
    changeState(state);
}

void Task::changeState(TaskState state) {
    const bool refused = (m_state == TaskPending && state != TaskRunning && state != TaskCanceled) ||
                         (m_state == TaskRunning && state == TaskRunning);
    if (refused)
        vor::throwError(task_support::STATE_CHANGE_REFUSED, "", TASK_LOCATION,
                        {taskStateToString(m_state), taskStateToString(state)});
    m_state = state;
}

void Task::incrementRerunCount() {
    std::lock_guard<Lock> guard(m_lock);
    ++details().rerunCount;
}

void Task::confirmResult() {
    std::lock_guard<Lock> guard(m_lock);
    m_resultConfirmed = true;
}

void Task::setSession(const Ref<ISSN>& session) {
    Ref<ISSN> previous;
    std::lock_guard<Lock> guard(m_lock);
    previous = m_session;
    m_session = session;
}

void Task::setSdkContext(const ACE_CString& context) {
    std::lock_guard<Lock> guard(m_lock);
    if (m_details || context.length() > 0) details().sdkContext = context;
}

void Task::setLastFailureReason(const ACE_CString& reason) {
    std::lock_guard<Lock> guard(m_lock);
    if (m_details || reason.length() > 0) details().lastFailureReason = reason;
}

void Task::setRerunPending(bool pending) {
    std::lock_guard<Lock> guard(m_lock);
    m_rerunPending = pending;
}

TaskState Task::getState() {
    std::lock_guard<Lock> guard(m_lock);
    return state();
}

uint32_t Task::getRerunCount() {
    std::lock_guard<Lock> guard(m_lock);
    return detailsView().rerunCount;
}

VorTaskId Task::getId() { return m_taskId.load(std::memory_order_relaxed); }

// The session is set before the task is shared and never changes after: every
// step of the task road asks for it, without the lock.
Ref<ISSN> Task::getSession() { return m_session; }

uint32_t Task::getSessionId() { return m_sessionId.load(std::memory_order_relaxed); }

bool Task::isError() {
    std::lock_guard<Lock> guard(m_lock);
    return m_state == TaskError;
}

bool Task::isComplete() {
    std::lock_guard<Lock> guard(m_lock);
    return isCompleteLocked();
}

bool Task::isCompleteLocked() const {
    return m_state == TaskDone || m_state == TaskError || m_state == TaskCanceled;
}

bool Task::isPending() {
    std::lock_guard<Lock> guard(m_lock);
    return m_state == TaskPending;
}

bool Task::isCanceled() {
    std::lock_guard<Lock> guard(m_lock);
    return m_state == TaskCanceled;
}

bool Task::isDone() {
    std::lock_guard<Lock> guard(m_lock);
    return m_state == TaskDone;
}

bool Task::isPaged() {
    bool paged = false, journaled = false;
    getStoredCopies(paged, journaled);
    return paged;
}

bool Task::isJournaled() {
    bool paged = false, journaled = false;
    getStoredCopies(paged, journaled);
    return journaled;
}

void Task::getStoredCopies(bool& paged, bool& journaled) {
    std::lock_guard<Lock> guard(m_lock);
    const Details& stored = detailsView();
    paged = m_inputPageId != NO_PAGE || stored.outputPageId != NO_PAGE;
    journaled = stored.journalId != NO_PAGE;
}

bool Task::isRemoved() {
    std::lock_guard<Lock> guard(m_lock);
    return m_removed;
}

void Task::resetForRerun() {
    std::lock_guard<Lock> guard(m_lock);
    m_endTime = 0;
    if (m_details) {
        m_details->startTime = ACE_Time_Value::zero;
        m_details->siPid = -1;
    }
    m_state = TaskPending;
}

void Task::pinInput() {
    std::lock_guard<Lock> guard(m_lock);
    m_inputPinned = true;
}

void Task::discard() {
    std::lock_guard<Lock> guard(m_lock);
    markRemoved();
}

bool Task::discardOnce() {
    std::lock_guard<Lock> guard(m_lock);
    if (m_removed) return false;
    markRemoved();
    return true;
}

void Task::markRemoved() {
    m_removed = true;
    releaseInput();
    releaseOutput();
}

void Task::releaseInput() {
    if (m_input) m_input->release();
    m_input = nullptr;
}

void Task::releaseOutput() {
    if (!m_details) return;
    if (m_details->output) m_details->output->release();
    m_details->output = nullptr;
}

bool Task::canPage() const {
    if (m_removed || m_resultConfirmed) return false;
    const Details& run = detailsView();
    if (m_inputPageId != NO_PAGE && run.outputPageId != NO_PAGE) return false;
    return m_input || run.output;
}

bool Task::canRetrieve() const {
    if (m_removed || m_resultConfirmed) return false;
    const Details& run = detailsView();
    if (m_inputPageId == NO_PAGE && run.outputPageId == NO_PAGE) return false;
    return !(m_input && run.output);
}

int64_t Task::getInputPageId() {
    std::lock_guard<Lock> guard(m_lock);
    return m_inputPageId;
}

int64_t Task::getOutputPageId() {
    std::lock_guard<Lock> guard(m_lock);
    return detailsView().outputPageId;
}

uint64_t Task::getInputHandle() { return static_cast<uint64_t>(getInputPageId()); }

uint64_t Task::getOutputHandle() { return static_cast<uint64_t>(getOutputPageId()); }

bool Task::isPersistNotified() {
    std::lock_guard<Lock> guard(m_lock);
    return m_persistNotified;
}

ACE_CString Task::getSdkContext() {
    std::lock_guard<Lock> guard(m_lock);
    return detailsView().sdkContext;
}

ACE_CString Task::getTaskTag() {
    std::lock_guard<Lock> guard(m_lock);
    return detailsView().taskTag;
}

ACE_CString Task::getLastFailureReason() {
    std::lock_guard<Lock> guard(m_lock);
    return detailsView().lastFailureReason;
}

ACE_Time_Value Task::getStartTime() {
    std::lock_guard<Lock> guard(m_lock);
    return detailsView().startTime;
}

bool Task::isCompleteElseStartTime(ACE_Time_Value& started) {
    std::lock_guard<Lock> guard(m_lock);
    if (isCompleteLocked()) return true;
    started = detailsView().startTime;
    return false;
}

ACE_Time_Value Task::getEndTime() {
    std::lock_guard<Lock> guard(m_lock);
    return timeOf(m_endTime);
}

ACE_Time_Value Task::getSubmitTime() {
    std::lock_guard<Lock> guard(m_lock);
    return timeOf(m_submitTime);
}

bool Task::hasStarted() { return m_started; }

bool Task::isRerunPending() {
    std::lock_guard<Lock> guard(m_lock);
    return m_rerunPending;
}

Task::Details& Task::details() {
    if (!m_details) m_details.reset(new Details);
    return *m_details;
}

const Task::Details& Task::detailsView() const {
    static const Details defaults;
    return m_details ? *m_details : defaults;
}

ACE_Time_Value Task::timeOf(int64_t microseconds) {
    // Both parts take the sign of the whole, as ACE keeps them.
    return ACE_Time_Value(static_cast<time_t>(microseconds / 1000000), static_cast<suseconds_t>(microseconds % 1000000));
}

int64_t Task::microsecondsOf(const ACE_Time_Value& time) {
    return static_cast<int64_t>(time.sec()) * 1000000 + time.usec();
}
