// The session's row of the data history ("session" table).
#include "servers/ork/sessions/OrkSession.h"

#include "servers/ork/history/IHistoryLogger.h"
#include "servers/ork/sessions/OrkSessionSupport.h"
#include "base/TextUtil.h"

using namespace ssn_support;

namespace {

ACE_CString signedText(long long value) { return toString(value); }

}  // namespace

int32_t SSN::onLogHistory(const Ref<IHistoryLogger>& logger) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onLogHistory Entered.. Session id: <" << m_id << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        HistoryRecord row;
        {
            std::lock_guard<SessionLock> guard(m_lock);
            Ref<IApplicationProfile> profile = m_arm->getApplicationProfile();
            row["sessionId"] = toString(m_id);
            row["sessionName"] = m_name;
            row["appName"] = getApplicationName();
            row["consumer"] = profile->getConsumerId();
            row["priority"] = toString(static_cast<uint32_t>(m_priority.load()));
            row["state"] = sessionStateToString(m_state);
            row["pendTasks"] = signedText(m_pendingAtCleanup);
            row["runTasks"] = "0";
            row["doneTasks"] = signedText(m_numDone.load());
            row["errTasks"] = signedText(m_numError.load());
            row["cancelTasks"] = signedText(m_numCanceled.load());
            row["numInstances"] = "0";
            row["userName"] = m_submissionUser;
            row["comment"] = m_reason;
            row["failIfTaskFail"] = profile->isAbortSessionIfTaskFail(m_type) ? "true" : "false";
            row["recoverable"] = m_recoverable ? "true" : "false";
            row["persistSessionHistory"] = profile->getPersistSessionHistory(m_type);
            row["persistTaskHistory"] = profile->getPersistTaskHistory(m_type);
            row["sessionType"] = m_type;
            row["createTime"] = signedText(m_createTime);
            row["endTime"] = signedText(m_endTime);
            row["lastTaskErrorTime"] = signedText(m_lastErrorTime);
            row["retryLimit"] = signedText(static_cast<int32_t>(profile->getTaskRetryLimit(m_type)));
            row["service"] = m_serviceName;
            row["sessionTag"] = m_tag;
            row["sessionRetryLimit"] = toString(profile->getSessionRetryLimit(m_type));
            row["totNumRerunTask"] = signedText(m_statistics.reruns);
            row["totTaskRerunTime"] = signedText(m_statistics.rerunTime.sec());
            row["totRunTime"] = signedText(m_statistics.runTime.sec());
            row["totInputMsgSize"] = toString(static_cast<unsigned long long>(m_statistics.inputBytes));
            row["totOutputMsgSize"] = toString(static_cast<unsigned long long>(m_statistics.outputBytes));
            row["commonDataSize"] = toString(static_cast<unsigned long long>(m_statistics.commonDataSize));
            row["totTaskWaitTime"] = signedText(m_statistics.pendingTime.sec());
            row["hostPidPairs"] = hostPidPairsText();
        }
        return logger ? logger->log(row) : 0;
    });
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onLogHistory Finished:  Session id: <"
                                             << m_id << "> hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                             << "> code: <" << vor::messageId(result) << ">");
    return result;
}
