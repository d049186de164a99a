#ifndef SERVERS_LUM_HISTORYCONTROLLER_H
#define SERVERS_LUM_HISTORYCONTROLLER_H

#include "profile/IHistoryConfig.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Singleton.h>
#include <ace/Time_Value.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// Removes the data-history files of registered applications: every
// registered application's rotated files ("<name>_session.kelodb.<stamp>",
// "<name>_task.kelodb.<stamp>") once older than its lasting period, on the
// periodic-timer thread every clean-up interval; and, when an application is
// removed, all its files at once (the current files and "<name>.sessionId"
// too). Ages are taken in UTC. Removals run one at a time; nothing outside
// the history directory is touched. Results are 0, 1 when the registration
// lock cannot be taken, or a negative code with the error as the thread's
// last error (logged at WARN).
class HistoryController {
public:
    static HistoryController* instance();
    HistoryController() = default;
    virtual ~HistoryController() = default;
    HistoryController(const HistoryController&) = delete;
    HistoryController& operator=(const HistoryController&) = delete;

    // The first run comes one interval after the registration.
    int32_t registerForPeriodicCleanup(Ref<IHistoryConfig> config);
    // 0x8f01388d for a name not registered. Returns once a run of the
    // application's periodic pass under way on another thread has ended, so
    // that none runs after it.
    int32_t unregisterFromPeriodicCleanup(Ref<IHistoryConfig> config);
    // Every file of the application; a missing directory is no error.
    int32_t removeHistory(Ref<IHistoryConfig> config);
    // For registrations made afterwards.
    int32_t setCleanupInterval(const ACE_Time_Value& interval);

    // The periodic callback: the aged rotated files of "session", then "task".
    void scheduledRemoveHistory(Ref<IHistoryConfig> config);
    // One kind ("session", "task" or ".sessionId"); raises.
    void removeHistory(Ref<IHistoryConfig> config, bool forced, const ACE_CString& kind);

private:
    std::recursive_mutex registrationLock_;
    ACE_Time_Value cleanupInterval_{3600};
    std::map<ACE_CString, long> registrations_;
    std::recursive_mutex removalLock_;
    // The applications whose periodic pass runs now, and on which thread.
    std::mutex runLock_;
    std::condition_variable runEnded_;
    std::map<ACE_CString, std::thread::id> running_;
};

typedef ACE_Singleton<HistoryController, ACE_Recursive_Thread_Mutex> HistoryControllerSingleton;

#endif
