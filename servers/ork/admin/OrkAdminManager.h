#ifndef SERVERS_ORK_ORKADMINMANAGER_H
#define SERVERS_ORK_ORKADMINMANAGER_H

#include "servers/ork/contracts/IARM.h"
#include "servers/ork/contracts/ITask.h"
#include "servers/ork/contracts/InfoRecords.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/tepconn/TepLogLevelBook.h"

#include <ace/SString.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

class IVorFilter;
struct AppOutput;
struct TaskKillResult;

// The session manager's answering desk for the director's administration
// requests: the three queries (run one at a time on the director
// connector's request thread), the session and task controls and log
// levels (run on the messaging threads), and its part in the shutdown
// negotiation. Every operation returns 0 or more on success, or a negative
// code with the error as the calling thread's last error; none runs while
// the process is in the first phase of a shutdown.
class OrkAdminManager {
public:
    OrkAdminManager(const OrkAdminManager&) = delete;
    OrkAdminManager& operator=(const OrkAdminManager&) = delete;
    // Logger name -> level, ordered by the name.
    typedef TepLogLevelBook::Levels LoggerLevels;

    // Made on first use, safely when several threads ask at once, and kept
    // until the process ends.
    static OrkAdminManager* instance();

    // The application's figures; all zero (and 0) when this process does
    // not serve the application.
    int32_t getAppInfo(const ACE_CString& applicationName, AppOutput& info);
    // The sessions (tasks) the query selects as XML records, and their
    // number. The query must name its application ("appName"); the text is
    // replaced only when a record was found.
    int32_t getSessionInfo(const ACE_CString& query, uint32_t cap, int32_t& count, ACE_CString& xml);
    int32_t getTaskInfo(const ACE_CString& query, uint32_t cap, int32_t& count, ACE_CString& xml);

    // Controls, each behind the user's access check. With a non-zero session
    // id a session request acts on that session alone; with 0 on what the
    // query selects (every session of the application without WHERE).
    int32_t terminateTask(const ACE_CString& user, const ACE_CString& applicationName, uint32_t sessionId,
                          const std::vector<VorTaskId>& taskIds, const ACE_CString& unused,
                          const ACE_CString& reason, std::vector<TaskKillResult*>& results);
    int32_t terminateSession(const ACE_CString& user, const ACE_CString& applicationName, uint32_t sessionId,
                             const ACE_CString& query, const ACE_CString& comment);
    int32_t stopSession(const ACE_CString& user, const ACE_CString& applicationName, uint32_t sessionId,
                        const ACE_CString& query, const ACE_CString& comment);
    int32_t resumeSession(const ACE_CString& user, const ACE_CString& applicationName, uint32_t sessionId,
                          const ACE_CString& query, const ACE_CString& comment);
    int32_t modSession(const ACE_CString& user, const ACE_CString& applicationName, uint32_t sessionId,
                       const ACE_CString& query, const ACE_CString& modeStr);

    // "ork_all" (any case) sets every local logger; a name beginning with
    // "ork" the local loggers it prefixes; any other name is remembered for
    // the application, applied here and sent to its instance managers.
    int32_t setLogLevel(const ACE_CString& applicationName, const ACE_CString& loggerName, int32_t level);
    // Replaces the table with a copy of the application's remembered levels;
    // leaves it alone when the application has none.
    void getLoggerLevels(const ACE_CString& applicationName, LoggerLevels& levels);

    // The shutdown negotiation: always agrees; the rollback lets requests run again.
    int32_t notifyAboutShutdown(bool& ready);
    int32_t shutdownRollBack();
    bool isShuttingDown() const { return m_shuttingDown.load(); }

    // Everything after the first "WHERE" (case-sensitive); "" without one.
    static ACE_CString getWhereClause(const ACE_CString& query);
    // The records as the director reads them, back to back; the text is
    // left alone for an empty list. Task run times are computed against now.
    static void formatSessionInfo(const std::vector<SessionInfo>& records, ACE_CString& xml);
    static void formatTaskInfo(TaskInfoList& records, time_t now, ACE_CString& xml);

private:
    friend class OrkAdminManagerTestAccess;
    OrkAdminManager() = default;

    // Throws the shutting-down error while the flag is set.
    void shuttingDownTest() const;
    // Throws the user's refusal (role error, or no such session).
    void checkUserAccess(const ACE_CString& user, const ACE_CString& applicationName, uint32_t sessionId);
    Ref<IARM> findARM(const ACE_CString& applicationName);
    // A filter made with the option and compiled from the query's WHERE part
    // (left uncompiled without one); throws the syntax error.
    static IVorFilter* buildFilter(const ACE_CString& query, int32_t option);
    // The four session requests: the resource manager's operation on the
    // filter that names what the request may act on.
    template <class Operation>
    int32_t sessionRequest(const char* name, const ACE_CString& user, const ACE_CString& applicationName,
                           uint32_t sessionId, const ACE_CString& query, Operation operation);
    // Waits, bounded, until the sessions and tasks that ended before a query's
    // fetch are in the history files.
    static void waitForFinishedRecords(IARM& arm);
    template <class Records, class Fetch, class Format>
    int32_t query(const char* name, const ACE_CString& query, int32_t& count, ACE_CString& xml, Fetch fetch,
                  Format format);

    std::recursive_mutex m_lock;
    std::atomic<bool> m_shuttingDown{false};
};

#endif
