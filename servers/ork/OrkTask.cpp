#include "OrkTask.h"

#include "ISSN.h"
#include "IVorFilter.h"
#include "TextUtil.h"
#include "VorException.h"

#include <ace/OS_NS_sys_time.h>

#include <algorithm>

namespace {

const int32_t STATE_CHANGE_REFUSED = static_cast<int32_t>(0x89007d0e);  // 32014
// A task that is only re-dispatched after failures keeps its current host and five before it.
constexpr uint32_t RERUNS_WITH_ALL_HOSTS = 5;

constexpr int64_t NO_LOCATION = -1;

// The record's times are 32-bit seconds (they wrap in 2038).
int32_t seconds32(const ACE_Time_Value& time) { return static_cast<int32_t>(time.sec()); }

// Fails with 0x81000001 and "<operation> is not available yet".
int32_t notYet(const char* operation, long line) {
    return vor::runGuarded(__FILE__, line, [&]() -> int32_t {
        vor::throwError(vor::STD_EXCEPTION, ACE_CString(operation) + " is not available yet",
                        vor::location(__FILE__, line));
    });
}

}  // namespace

const char* taskStateToString(int32_t state) {
    static const char* const names[] = {"Pending", "Running", "Done", "Error", "Canceled"};
    return state >= TaskPending && state <= TaskCanceled ? names[state] : "";
}

Task::Task(TaskSubmission* input, const Ref<ISSN>& session, int32_t pagingMode, int32_t)
    : m_inputPageId(NO_LOCATION),
      m_outputPageId(NO_LOCATION),
      m_journalId(NO_LOCATION),
      m_rerunCount(0),
      m_taskId(0),
      m_sessionId(session ? session->getId() : 0),
      m_siPid(-1),
      m_inputMsgSize(-1),
      m_outputMsgSize(-1),
      m_submitTime(ACE_OS::gettimeofday()),
      m_startTime(ACE_Time_Value::zero),
      m_endTime(ACE_Time_Value::zero),
      m_started(false),
      m_rerunPending(false),
      m_state(TaskPending),
      m_pagingMode(pagingMode),
      m_input(nullptr),
      m_output(nullptr),
      m_session(session),
      m_resultConfirmed(false),
      m_inputPinned(false),
      m_removed(false) {
    if (input) {
        m_input = input->input;
        input->input = nullptr;
        const AttributeList& attributes = input->attributes;
        for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
            if (attributes.names[i] == attributeNames::taskTag) {
                m_taskTag = attributes.values[i];
                break;
            }
    }
    if (m_input) m_inputMsgSize = static_cast<int32_t>(m_input->total_length());
}

Task::Task(int64_t journalId)
    : m_inputPageId(NO_LOCATION),
      m_outputPageId(NO_LOCATION),
      m_journalId(journalId),
      m_rerunCount(0),
      m_taskId(0),
      m_sessionId(0),
      m_siPid(-1),
      m_inputMsgSize(-1),
      m_outputMsgSize(-1),
      m_submitTime(ACE_OS::gettimeofday()),
      m_startTime(ACE_Time_Value::zero),
      m_endTime(ACE_Time_Value::zero),
      m_started(false),
      m_rerunPending(false),
      m_state(TaskPending),
      m_pagingMode(0),
      m_input(nullptr),
      m_output(nullptr),
      m_resultConfirmed(false),
      m_inputPinned(false),
      m_removed(false) {}

Task::~Task() {
    if (m_input) m_input->release();
    if (m_output) m_output->release();
}

// Paging, the journal record and the history row come with the task's
// persistence; until then the workers are told that nothing was done.
int32_t Task::onPage(ISwimLookupService*) { return notYet("Task::onPage", __LINE__); }
int32_t Task::onRetrievePage(ISwimLookupService*) { return notYet("Task::onRetrievePage", __LINE__); }
int32_t Task::onRemovePage(ISwimLookupService*) { return notYet("Task::onRemovePage", __LINE__); }
int32_t Task::onJournal(ISwimLookupService*, IJERequestAcceptor*) { return notYet("Task::onJournal", __LINE__); }
int32_t Task::onRemoveJournal(ISwimLookupService*, IJERequestAcceptor*) {
    return notYet("Task::onRemoveJournal", __LINE__);
}
int32_t Task::onLogHistory(const Ref<IHistoryLogger>&) { return notYet("Task::onLogHistory", __LINE__); }

int32_t Task::getHistoryTableName(ACE_CString& tableName) {
    tableName = "task";
    return 0;
}

void Task::setId(VorTaskId id) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_taskId = id;
}

void Task::setStartTime(const ACE_Time_Value& time) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_startTime = time;
    m_started = true;
}

void Task::setEndTime(const ACE_Time_Value& time) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_endTime = time;
}

void Task::addRunHost(const ACE_CString& host) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (host.length() == 0) {
        m_runHost = "";
        return;
    }
    m_runHost = m_runHost.length() == 0 ? host : host + ";" + m_runHost;
    if (m_rerunCount > RERUNS_WITH_ALL_HOSTS) {
        ACE_CString::size_type last = m_runHost.rfind(';');
        if (last != ACE_CString::npos) m_runHost = m_runHost.substring(0, last);
    }
}

void Task::setSiPid(int32_t pid) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_siPid = pid;
}

void Task::setOutput(ACE_Message_Block* output) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_output) m_output->release();
    m_output = output;
    m_outputMsgSize = output ? static_cast<int32_t>(output->total_length()) : 0;
    // The input has served its purpose once the result is in.
    if (m_input) m_input->release();
    m_input = nullptr;
}

void Task::setState(TaskState state) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    changeState(state);
}

void Task::changeState(TaskState state) {
    const bool refused = (m_state == TaskPending && state != TaskRunning && state != TaskCanceled) ||
                         (m_state == TaskRunning && state == TaskRunning);
    if (refused)
        vor::throwError(STATE_CHANGE_REFUSED, "", VOR_LOCATION,
                        {taskStateToString(m_state), taskStateToString(state)});
    m_state = state;
}

void Task::incrementRerunCount() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ++m_rerunCount;
}

void Task::confirmResult() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_resultConfirmed = true;
}

void Task::setSession(const Ref<ISSN>& session) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_session = session;
}

void Task::setSdkContext(const ACE_CString& context) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_sdkContext = context;
}

void Task::setLastFailureReason(const ACE_CString& reason) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_lastFailureReason = reason;
}

void Task::setRerunPending(bool pending) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_rerunPending = pending;
}

TaskState Task::getState() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_state;
}

uint32_t Task::getRerunCount() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_rerunCount;
}

ACE_Message_Block* Task::getOutput() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_output ? m_output->duplicate() : nullptr;
}

VorTaskId Task::getId() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_taskId;
}

Ref<ISSN> Task::getSession() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_session;
}

bool Task::isError() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_state == TaskError;
}

bool Task::isComplete() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_state == TaskDone || m_state == TaskError || m_state == TaskCanceled;
}

bool Task::isJournaled() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_journalId != NO_LOCATION;
}

bool Task::isRemoved() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_removed;
}

void Task::getTaskInfo(IVorFilter* filter, TaskInfoList& records) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (filter) {
        filter->setString("appName", m_session ? m_session->getApplicationName().c_str() : "");
        filter->setString("sessionId", toString(m_sessionId).c_str());
        filter->setString("taskId", toString(m_taskId).c_str());
        filter->setString("state", taskStateToString(m_state));
        filter->setString("taskTag", m_taskTag.c_str());
        if (!filter->evaluate()) return;
    }
    TaskInfo record;
    record.taskId = m_taskId;
    record.state = taskStateToString(m_state);
    record.submitTime = seconds32(m_submitTime);
    record.submitTimeUsec = static_cast<int32_t>(m_submitTime.usec());
    record.startTime = seconds32(m_startTime);
    record.startTimeUsec = static_cast<int32_t>(m_startTime.usec());
    record.endTime = seconds32(m_endTime);
    record.endTimeUsec = static_cast<int32_t>(m_endTime.usec());
    record.runHost = m_runHost;
    record.siPid = m_siPid;
    record.inputMsgSize = m_inputMsgSize;
    record.outputMsgSize = m_outputMsgSize;
    record.rerunCount = static_cast<int32_t>(m_rerunCount);
    record.taskTag = m_taskTag;
    record.lastFailureReason = m_lastFailureReason;
    record.comment = m_comment;
    records.push_back(record);
}

void Task::resetForRerun() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_startTime = ACE_Time_Value::zero;
    m_endTime = ACE_Time_Value::zero;
    m_siPid = -1;
    m_state = TaskPending;
}

void Task::pinInput() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_inputPinned = true;
}

void Task::discard() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_removed = true;
    if (m_input) m_input->release();
    if (m_output) m_output->release();
    m_input = nullptr;
    m_output = nullptr;
}

int64_t Task::getInputPageId() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_inputPageId;
}

int64_t Task::getOutputPageId() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_outputPageId;
}

ACE_CString Task::getSdkContext() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_sdkContext;
}

ACE_Time_Value Task::getStartTime() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_startTime;
}

ACE_Time_Value Task::getSubmitTime() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_submitTime;
}

bool Task::hasStarted() { return m_started; }

bool Task::isRerunPending() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_rerunPending;
}
