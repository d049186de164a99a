// The task as the world outside the session manager sees it: its row of the
// "task" history table and its information record for the administration
// queries. Both are built under the task's lock, a consistent snapshot.
#include "servers/ork/sessions/OrkTask.h"

#include "servers/ork/contracts/ISSN.h"
#include "common/filter/IVorFilter.h"
#include "servers/ork/sessions/OrkTaskSupport.h"
#include "base/TextUtil.h"

using namespace task_support;

namespace {

const char* const TASK_HISTORY_TABLE = "task";

// Information records keep their times as 32-bit seconds (they wrap in 2038).
int32_t seconds32(const ACE_Time_Value& time) { return static_cast<int32_t>(time.sec()); }

ACE_CString taskSignedText(int64_t value) { return toString(static_cast<long long>(value)); }

}  // namespace

int32_t Task::onLogHistory(const Ref<IHistoryLogger>& logger) {
    LOG4CXX_DEBUG(task_support::logger(), "Task::onLogHistory Entered: session id: <" << getSessionId()
                                                                                      << "> task Id: <" << getId()
                                                                                      << ">");
    const int32_t result = TASK_GUARDED([&]() -> int32_t {
        std::lock_guard<Lock> guard(m_lock);
        const Details& run = detailsView();
        const ACE_Time_Value submitTime = timeOf(m_submitTime);
        const ACE_Time_Value endTime = timeOf(m_endTime);
        HistoryRecord record;
        record["taskId"] = toString(static_cast<unsigned long long>(m_taskId));
        record["sessionId"] = toString(static_cast<unsigned long long>(m_sessionId));
        record["appName"] = m_session ? m_session->getApplicationName() : ACE_CString();
        record["state"] = taskStateToString(m_state);
        record["submitTime"] = taskSignedText(submitTime.sec());
        record["submitTimeUsec"] = taskSignedText(submitTime.usec());
        record["startTime"] = taskSignedText(run.startTime.sec());
        record["startTimeUsec"] = taskSignedText(run.startTime.usec());
        record["endTime"] = taskSignedText(endTime.sec());
        record["endTimeUsec"] = taskSignedText(endTime.usec());
        record["runHost"] = run.runHost;
        record["inputMsgSize"] = taskSignedText(m_inputMsgSize);
        record["outputMsgSize"] = taskSignedText(run.outputMsgSize);
        record["siPid"] = taskSignedText(run.siPid);
        record["rerunCount"] = taskSignedText(run.rerunCount);
        record["taskTag"] = run.taskTag;
        record["lastFailureReason"] = run.lastFailureReason;
        record["comment"] = run.comment;
        if (!logger) vor::throwError(vor::STD_EXCEPTION, "no history logger", TASK_LOCATION);
        return logger->log(record);
    });
    LOG4CXX_DEBUG(task_support::logger(), "Task::onLogHistory Finished:  Session id: <"
                                              << getSessionId() << "> task Id: <" << getId() << "> hr: <" << result
                                              << "> sev: <" << (result < 0 ? 1 : 0) << "> code: <"
                                              << vor::messageId(result) << ">");
    return result;
}

int32_t Task::getHistoryTableName(ACE_CString& tableName) {
    tableName = TASK_HISTORY_TABLE;
    return 0;
}

void Task::getTaskInfo(IVorFilter* filter, TaskInfoList& records) {
    std::lock_guard<Lock> guard(m_lock);
    const Details& run = detailsView();
    const ACE_Time_Value submitTime = timeOf(m_submitTime);
    const ACE_Time_Value endTime = timeOf(m_endTime);
    if (filter) {
        filter->setString("appName", m_session ? m_session->getApplicationName().c_str() : "");
        filter->setString("sessionId", toString(static_cast<unsigned long long>(m_sessionId)).c_str());
        filter->setString("taskId", toString(static_cast<unsigned long long>(m_taskId)).c_str());
        filter->setString("state", taskStateToString(m_state));
        filter->setString("taskTag", run.taskTag.c_str());
        // A task tag is compared with its case.
        filter->setNumber("taskTag", 0);
        if (!filter->evaluate()) return;
    }
    TaskInfo record;
    record.taskId = m_taskId;
    record.state = taskStateToString(m_state);
    record.submitTime = seconds32(submitTime);
    record.submitTimeUsec = static_cast<int32_t>(submitTime.usec());
    record.startTime = seconds32(run.startTime);
    record.startTimeUsec = static_cast<int32_t>(run.startTime.usec());
    record.endTime = seconds32(endTime);
    record.endTimeUsec = static_cast<int32_t>(endTime.usec());
    record.runHost = run.runHost;
    record.siPid = run.siPid;
    record.inputMsgSize = m_inputMsgSize;
    record.outputMsgSize = run.outputMsgSize;
    record.rerunCount = static_cast<int32_t>(run.rerunCount);
    record.taskTag = run.taskTag;
    record.lastFailureReason = run.lastFailureReason;
    record.comment = run.comment;
    records.push_back(record);
}
