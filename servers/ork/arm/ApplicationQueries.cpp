#include "servers/ork/arm/ApplicationQueries.h"

#include "servers/ork/arm/ARM.h"

#include "interfaces/director/AppOutput.h"
#include "common/filter/IVorFilter.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "base/TextUtil.h"


using namespace armsupport;

namespace {

// The record's times are 32-bit on the wire: narrowed here.
int32_t seconds32(time_t seconds) { return static_cast<int32_t>(seconds); }

// The literal the query compares "sessionId" with; a filter with nothing
// compiled cannot answer and throws.
ACE_CString sessionIdOf(IVorFilter* filter) {
    const char* value = filter->findLiteral("sessionId");
    return value ? value : "";
}

// The entry and exit lines of a query, named after the application.
class QueryFrame {
public:
    QueryFrame(const char* name, const char* hrPrefix, const ACE_CString& appName, const int32_t& result)
        : name_(name), hrPrefix_(hrPrefix), appName_(appName), result_(result) {
        LOG4CXX_DEBUG(armLogger(), name_ << " Entered: App Name: <" << appName_.c_str() << ">");
    }
    ~QueryFrame() {
        LOG4CXX_DEBUG(armLogger(), name_ << " Finished:  app name: <" << appName_.c_str() << hrPrefix_ << result_
                                         << "> sev: <" << (result_ < 0 ? 1 : 0) << "> code: <" << (result_ & 0xFFFFFF)
                                         << ">");
    }

private:
    const char* name_;
    const char* hrPrefix_;
    ACE_CString appName_;
    const int32_t& result_;
};

}  // namespace

void ApplicationQueries::sumSessionCounts(uint32_t& running, uint32_t& pending, uint32_t& done, uint32_t& error,
                           time_t& lastErrorTime) {
    for (const Ref<ISSN>& session : m_sessions.present()) {
        const time_t sessionError = session->getLastErrorTime();
        if (sessionError > lastErrorTime) lastErrorTime = sessionError;
        done += static_cast<uint32_t>(session->getNumDone());
        error += static_cast<uint32_t>(session->getNumError());
        running += static_cast<uint32_t>(session->getNumRunning());
        // A suspended session's pending tasks wait for its resumption.
        if (session->getState() == SessionOpen) pending += static_cast<uint32_t>(session->getNumPending());
    }
}

int32_t ApplicationQueries::getAppInfo(AppOutput& info) {
    int32_t result = 0;
    QueryFrame frame("ARM::getAppInfo", " hr: <", m_owner.getApplicationName(), result);
    result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_owner.m_stateLock);
        m_owner.checkAvailable();
        info.counters[AppOutput::OPEN_SESSIONS] = static_cast<uint32_t>(m_counts.open.load());
        info.counters[AppOutput::CLOSED_SESSIONS] = static_cast<uint32_t>(m_counts.closed.load());
        info.counters[AppOutput::SUSPENDED_SESSIONS] = static_cast<uint32_t>(m_counts.suspended.load());
        info.counters[AppOutput::ABORTED_SESSIONS] =
            static_cast<uint32_t>(m_counts.terminatedBySystem.load() + m_counts.terminatedByUser.load());
        uint32_t running = 0;
        uint32_t pending = 0;
        uint32_t done = 0;
        uint32_t error = 0;
        time_t lastErrorTime = 0;
        sumSessionCounts(running, pending, done, error, lastErrorTime);
        const ApplicationCounts::Failures failures = m_counts.failures();
        if (failures.peak > lastErrorTime) lastErrorTime = failures.peak;
        info.values[AppOutput::LAST_SESSION_ABORT_TIME] = seconds32(failures.lastSessionAbortTime);
        // A later task error has a text only its session knew.
        info.lastErrorText = failures.lastStartFailureTime == lastErrorTime && lastErrorTime != 0
                                 ? failures.lastStartFailure
                                 : ACE_CString();
        info.values[AppOutput::LAST_TASK_ERROR_TIME] = seconds32(lastErrorTime);
        info.counters[AppOutput::RUNNING_TASKS] = running;
        info.counters[AppOutput::PENDING_TASKS] = pending;
        info.counters[AppOutput::DONE_TASKS] = static_cast<uint32_t>(m_counts.doneTasks.load()) + done;
        info.counters[AppOutput::ERROR_TASKS] = static_cast<uint32_t>(m_counts.errorTasks.load()) + error;
        info.pairs.clear();
        for (const auto& failure : m_leases.failures()) info.pairs.push_back({failure.first, failure.second});
        return 0;
    });
    m_owner.dumpKeepingError();
    return result;
}

int32_t ApplicationQueries::getSessionInfo(IVorFilter* filter, uint32_t cap, std::vector<SessionInfo>& records) {
    int32_t result = 0;
    QueryFrame frame("ARM::getSessionInfo", "> hr: <", m_owner.getApplicationName(), result);
    result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_owner.m_stateLock);
        m_owner.checkAvailable();
        const ACE_CString idText = sessionIdOf(filter);
        if (idText.length() != 0) {
            // The named session, when the rest of the query holds for it too.
            SessionInfo record;
            if (m_sessions.find(toUnsigned(idText))->getSessionInfo(filter, record)) records.push_back(record);
            return 0;
        }
        const std::vector<Ref<ISSN>> sessions = m_sessions.present();
        int32_t remaining = static_cast<int32_t>(cap);
        for (const Ref<ISSN>& session : sessions) {
            SessionInfo record;
            if (!session->getSessionInfo(filter, record)) continue;
            if (remaining <= 0) break;
            --remaining;
            records.push_back(record);
        }
        return 0;
    });
    return result;
}

int32_t ApplicationQueries::getTaskInfo(IVorFilter* filter, uint32_t cap, TaskInfoList& records) {
    int32_t result = 0;
    QueryFrame frame("ARM::getTaskInfo", "> hr: <", m_owner.getApplicationName(), result);
    result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_owner.m_stateLock);
        m_owner.checkAvailable();
        m_sessions.find(toUnsigned(sessionIdOf(filter)))->getTaskInfo(filter, static_cast<int32_t>(cap), records);
        return 0;
    });
    return result;
}

int32_t ApplicationQueries::setTepLogLevel(const ACE_CString& loggerName, int32_t level) {
    int32_t result = 0;
    QueryFrame frame("ARM::setTepLogLevel", ">  hr: <", m_owner.getApplicationName(), result);
    result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold state(m_owner.m_stateLock);
        m_owner.checkAvailable();
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        // Instance managers still starting are not told.
        for (const auto& entry : m_leases.registered)
            if (entry.second.tep) entry.second.tep->setLogLevel(loggerName, level);
        return 0;
    });
    return result;
}

ACE_CString ApplicationQueries::tasksSummary(const Ref<ISSN>& session) {
    LOG4CXX_DEBUG(armLogger(), "ARM::getTasksSummary" << " Entered: Session Id: <" << session->getId() << ">");
    const uint32_t done = static_cast<uint32_t>(session->getNumDone());
    const uint32_t pending = static_cast<uint32_t>(session->getNumPending());
    const uint32_t error = static_cast<uint32_t>(session->getNumError());
    const uint32_t cancelled = static_cast<uint32_t>(session->getNumCanceled());
    const ACE_CString summary = ACE_CString("'total=") + toString(done + cancelled + error + pending) +
                                ";done=" + toString(done) + ";pending=" + toString(pending) +
                                ";error=" + toString(error) + ";cancelled=" + toString(cancelled) + "'";
    LOG4CXX_DEBUG(armLogger(), "ARM::getTasksSummary" << " Finished: ");
    return summary;
}

void ApplicationQueries::dump(int32_t level) {
    const log4cxx::LoggerPtr logger = armLogger();
    const log4cxx::LevelPtr at = dumpLevel(level);
    LOG4CXX_LOG(logger, at, "ARM::dump" << " Entered ..");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        size_t provisioned = 0;
        size_t unprovisioned = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
            provisioned = m_leases.registered.size();
            unprovisioned = m_leases.starting.size();
        }
        const size_t sessions = m_sessions.size();
        LOG4CXX_LOG(logger, at, "");
        LOG4CXX_LOG(logger, at,
                    "ARM::dump" << " stats: App name: <" << m_owner.getApplicationName().c_str() << "> numOpen: <"
                                << m_owner.getNumOpen() << "> numClosed: <" << m_owner.getNumClosed()
                                << "> numTerminatedBySystem: <" << m_owner.getNumTerminatedBySystem()
                                << "> numTerminatedByUser: <" << m_owner.getNumTerminatedByUser() << "> numTotal: <"
                                << m_owner.getNumTotal() << "> totalSsnInList: <" << sessions << "> numUnprovisioned: <"
                                << unprovisioned << "> numProvisioned: <" << provisioned << "> numTotalRes: <"
                                << provisioned + unprovisioned << ">");
        LOG4CXX_LOG(logger, at, "ARM::dump");
        LOG4CXX_LOG(logger, at, "ARM::dump" << " Common Data PM dump");
        if (m_owner.m_commonDataPM) m_owner.m_commonDataPM->dump();
        LOG4CXX_LOG(logger, at, "ARM::dump" << " Task PM dump");
        if (m_owner.m_taskPM) m_owner.m_taskPM->dump();
        LOG4CXX_LOG(logger, at, "ARM::dump" << " Journaling Manager dump");
        if (m_owner.m_journalingMgr) m_owner.m_journalingMgr->dump();
        LOG4CXX_LOG(logger, at, "ARM::dump" << " History Manager dump");
        if (m_owner.m_historyMgr) m_owner.m_historyMgr->dump();
        return 0;
    });
    if (result < 0) {
        IVorErrorInfo* error = vor::takeLastError();
        if (error) vor::logError(logger, at, *error);
        delete error;
    }
    LOG4CXX_LOG(logger, at, "ARM::dump" << " Finished ..");
}
