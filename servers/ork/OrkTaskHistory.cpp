// The task as the world outside the session manager sees it: its row of the
// "task" history table and its information record for the administration
// queries. Both are built under the task's lock, a consistent snapshot.
#include "OrkTask.h"

#include "ISSN.h"
#include "IVorFilter.h"
#include "OrkTaskSupport.h"
#include "TextUtil.h"

using namespace task_support;

namespace {

const char* const HISTORY_TABLE = "task";

// Information records keep their times as 32-bit seconds (they wrap in 2038).
int32_t seconds32(const ACE_Time_Value& time) { return static_cast<int32_t>(time.sec()); }

ACE_CString signedText(int64_t value) { return toString(static_cast<long long>(value)); }

}  // namespace

int32_t Task::onLogHistory(const Ref<IHistoryLogger>& logger) {
    LOG4CXX_DEBUG(task_support::logger(), "Task::onLogHistory Entered: session id: <" << getSessionId()
                                                                                      << "> task Id: <" << getId()
                                                                                      << ">");
    const int32_t result = TASK_GUARDED([&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        HistoryRecord record;
        record["taskId"] = toString(static_cast<unsigned long long>(m_taskId));
        record["sessionId"] = toString(static_cast<unsigned long long>(m_sessionId));
        record["appName"] = m_session ? m_session->getApplicationName() : ACE_CString();
        record["state"] = taskStateToString(m_state);
        record["submitTime"] = signedText(m_submitTime.sec());
        record["submitTimeUsec"] = signedText(m_submitTime.usec());
        record["startTime"] = signedText(m_startTime.sec());
        record["startTimeUsec"] = signedText(m_startTime.usec());
        record["endTime"] = signedText(m_endTime.sec());
        record["endTimeUsec"] = signedText(m_endTime.usec());
        record["runHost"] = m_runHost;
        record["inputMsgSize"] = signedText(m_inputMsgSize);
        record["outputMsgSize"] = signedText(m_outputMsgSize);
        record["siPid"] = signedText(m_siPid);
        record["rerunCount"] = signedText(m_rerunCount);
        record["taskTag"] = m_taskTag;
        record["lastFailureReason"] = m_lastFailureReason;
        record["comment"] = m_comment;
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
    tableName = HISTORY_TABLE;
    return 0;
}

void Task::getTaskInfo(IVorFilter* filter, TaskInfoList& records) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (filter) {
        filter->setString("appName", m_session ? m_session->getApplicationName().c_str() : "");
        filter->setString("sessionId", toString(static_cast<unsigned long long>(m_sessionId)).c_str());
        filter->setString("taskId", toString(static_cast<unsigned long long>(m_taskId)).c_str());
        filter->setString("state", taskStateToString(m_state));
        filter->setString("taskTag", m_taskTag.c_str());
        // A task tag is compared with its case.
        filter->setNumber("taskTag", 0);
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
