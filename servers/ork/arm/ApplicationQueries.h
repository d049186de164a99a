#ifndef SERVERS_ORK_ARM_APPLICATIONQUERIES_H
#define SERVERS_ORK_ARM_APPLICATIONQUERIES_H

#include "servers/ork/contracts/ISSN.h"
#include "servers/ork/contracts/InfoRecords.h"

#include <ace/SString.h>

#include <cstdint>
#include <ctime>
#include <vector>

class ARM;
class ApplicationCounts;
class AppOutput;
class IVorFilter;
class SessionTable;
class TepLeases;

// The resource manager's answers to the director's queries: the application
// summary, the records of chosen sessions and of one session's tasks, the
// instance managers' log levels, and the manager's state written to its log.
// It keeps no state of its own: it reads the units it is given and takes
// its owner's state lock for reading, refusing once the owner is out of
// service, as every operation of the owner does.
class ApplicationQueries {
public:
    ApplicationQueries(ARM& owner, SessionTable& sessions, ApplicationCounts& counts, TepLeases& leases)
        : m_owner(owner), m_sessions(sessions), m_counts(counts), m_leases(leases) {}
    ApplicationQueries(const ApplicationQueries&) = delete;
    ApplicationQueries& operator=(const ApplicationQueries&) = delete;

    int32_t getAppInfo(AppOutput& info);
    int32_t getSessionInfo(IVorFilter* filter, uint32_t cap, std::vector<SessionInfo>& records);
    int32_t getTaskInfo(IVorFilter* filter, uint32_t cap, TaskInfoList& records);
    // Tells the registered instance managers; those still starting are not told.
    int32_t setTepLogLevel(const ACE_CString& loggerName, int32_t level);
    // Writes the owner's counts and its stores' state at the numbered dump level.
    void dump(int32_t level);

    // "'total=N;done=D;pending=P;error=E;cancelled=C'" of the session.
    static ACE_CString tasksSummary(const Ref<ISSN>& session);
    // Adds the sessions' running, pending (Open sessions only), done and
    // error counts to the sums and raises the latest task-error time.
    void sumSessionCounts(uint32_t& running, uint32_t& pending, uint32_t& done, uint32_t& error,
                          time_t& lastErrorTime);

private:
    ARM& m_owner;
    SessionTable& m_sessions;
    ApplicationCounts& m_counts;
    TepLeases& m_leases;
};

#endif
