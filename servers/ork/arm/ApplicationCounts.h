#ifndef SERVERS_ORK_ARM_APPLICATIONCOUNTS_H
#define SERVERS_ORK_ARM_APPLICATIONCOUNTS_H

#include <ace/SString.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

// What the application-information query reports of a resource manager
// beyond its live sessions: its sessions by state and by their way out, the
// done and failed tasks of sessions gone, and the last failures' times with
// the text of the last failed service start. The counts change without a
// lock; the times and the text under the unit's own.
class ApplicationCounts {
public:
    ApplicationCounts() = default;
    ApplicationCounts(const ApplicationCounts&) = delete;
    ApplicationCounts& operator=(const ApplicationCounts&) = delete;

    std::atomic<int32_t> open{0};
    std::atomic<int32_t> closed{0};
    std::atomic<int32_t> terminatedBySystem{0};
    std::atomic<int32_t> terminatedByUser{0};
    std::atomic<int32_t> suspended{0};
    std::atomic<int32_t> total{0};
    std::atomic<int32_t> errorTasks{0};
    std::atomic<int32_t> doneTasks{0};

    // The latest task error time seen, raised only.
    void raisePeak(time_t lastErrorTime) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (lastErrorTime > m_peak) m_peak = lastErrorTime;
    }
    void sessionAborted(time_t when) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastSessionAbortTime = when;
    }
    void serviceStartFailed(const ACE_CString& reason, time_t when) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastStartFailure = reason;
        m_lastStartFailureTime = when;
    }

    struct Failures {
        time_t peak = 0;
        time_t lastSessionAbortTime = 0;
        ACE_CString lastStartFailure;
        time_t lastStartFailureTime = 0;
    };
    Failures failures() {
        std::lock_guard<std::mutex> guard(m_lock);
        return Failures{m_peak, m_lastSessionAbortTime, m_lastStartFailure, m_lastStartFailureTime};
    }

private:
    std::mutex m_lock;
    time_t m_peak = 0;
    time_t m_lastSessionAbortTime = 0;
    ACE_CString m_lastStartFailure;
    time_t m_lastStartFailureTime = 0;
};

#endif
