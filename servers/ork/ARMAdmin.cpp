// The director's administration requests as the resource manager answers
// them: figures, session and task records, and the session and task
// controls over the application's session table.
#include "ARM.h"

#include "AppOutput.h"
#include "ErrorLog.h"
#include "IVorFilter.h"
#include "TaskKillResult.h"
#include "TextUtil.h"
#include "VorException.h"

#include <log4cxx/logger.h>

#include <sstream>
#include <stdexcept>

namespace {

// The low 16 bits hold the decimal number noted beside each code: 0x7d09 is 32009. The top bit is
// set, so the cast gives a negative int32_t, which is what the "< 0" tests on results rely on.
const int32_t SESSION_UNKNOWN = static_cast<int32_t>(0x89007d09);       // 32009: id
const int32_t TASK_QUERY_NO_SESSION = static_cast<int32_t>(0x89007d14);  // 32020
const int32_t NO_SUCH_SESSION = static_cast<int32_t>(0x89007d26);        // 32038: id; application:id
const int32_t PRIORITY_OUT_OF_RANGE = static_cast<int32_t>(0x89007d53);  // 32083: value, 1, 10000

// The logger is looked up once, on the first call, and the function-local static makes that first
// call thread-safe.
log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.orkcore.ARM");
    return instance;
}

// The literal the filter matches the name with; "" for none, and for a
// filter that cannot answer (never compiled).
ACE_CString filterValue(IVorFilter* filter, const char* name) {
    // A null filter reads like one without the literal, so the callers below need no null check
    // before asking for a value.
    if (filter == nullptr) return "";
    try {
        const char* value = filter->findLiteral(name);
        return value ? value : "";
    } catch (...) {
        return "";
    }
}

// The value after "=" of the first blank-separated token naming the key.
ACE_CString modifyValue(const ACE_CString& text, const char* key) {
    // Extraction splits on blanks, so key, "=" and value must stand together: "priority=500" gives
    // "500", while "priority = 500" falls into three tokens and gives "".
    std::istringstream tokens(text.c_str());
    for (std::string token; tokens >> token;) {
        const size_t equals = token.find('=');
        if (equals != std::string::npos && token.find(key) != std::string::npos)
            return token.substr(equals + 1).c_str();
    }
    return "";
}

// Being noreturn lets the lambdas below promise an int32_t without a return statement. The
// exception never leaves the IARM methods, since VOR_GUARDED turns it into a negative result.
[[noreturn]] void refuseAdministration() {
    throw std::logic_error("this resource manager takes no administration requests");
}

}  // namespace

// The IARM bodies from here to setTepLogLevel do nothing but refuse. ARM defines working ones with
// the same signatures further down.
int32_t IARM::getAppInfo(AppOutput&) { return VOR_GUARDED([]() -> int32_t { refuseAdministration(); }); }
int32_t IARM::getSessionInfo(IVorFilter*, uint32_t, std::vector<SessionInfo>&) {
    return VOR_GUARDED([]() -> int32_t { refuseAdministration(); });
}
int32_t IARM::getTaskInfo(IVorFilter*, uint32_t, TaskInfoList&) {
    return VOR_GUARDED([]() -> int32_t { refuseAdministration(); });
}
int32_t IARM::killTask(int32_t, uint32_t, const std::vector<uint32_t>&, const ACE_CString&,
                       std::vector<TaskKillResult*>&) {
    return VOR_GUARDED([]() -> int32_t { refuseAdministration(); });
}
int32_t IARM::killSession(IVorFilter*, const ACE_CString&) {
    return VOR_GUARDED([]() -> int32_t { refuseAdministration(); });
}
int32_t IARM::suspendSession(IVorFilter*, const ACE_CString&) {
    return VOR_GUARDED([]() -> int32_t { refuseAdministration(); });
}
int32_t IARM::resumeSession(IVorFilter*, const ACE_CString&) {
    return VOR_GUARDED([]() -> int32_t { refuseAdministration(); });
}
int32_t IARM::modifySession(IVorFilter*, const ACE_CString&) {
    return VOR_GUARDED([]() -> int32_t { refuseAdministration(); });
}
int32_t IARM::setTepLogLevel(const ACE_CString&, int32_t) {
    return VOR_GUARDED([]() -> int32_t { refuseAdministration(); });
}

int32_t ARM::getAppInfo(AppOutput& info) {
    return VOR_GUARDED([&]() -> int32_t {
        // Open and suspended sessions, then the done and failed tasks of
        // the sessions already cleaned up; the latest task-error time.
        for (const Ref<ISSN>& session : allSessions()) {
            // These two counters are incremented, not assigned, so the caller must hand in an
            // AppOutput whose counters start at zero. The two task counters below are overwritten.
            if (session->isOpen()) ++info.counters[0];
            if (session->isSuspended()) ++info.counters[1];
        }
        info.counters[2] = static_cast<uint32_t>(m_numDoneTasks.load());
        info.counters[3] = static_cast<uint32_t>(m_numErrorTasks.load());
        // m_peak is read under m_counterLock; the two task tallies are loaded one by one and need
        // no lock. The four counters and the time are therefore no single consistent snapshot
        // while tasks are finishing.
        std::lock_guard<std::recursive_mutex> guard(m_counterLock);
        info.values[0] = static_cast<int32_t>(m_peak);
        return 0;
    });
}

// A session id in the filter selects exactly one record, and then neither the cap nor the rest of
// the filter counts. Without an id, each session in the table is offered to the filter until the
// cap is reached.
int32_t ARM::getSessionInfo(IVorFilter* filter, uint32_t cap, std::vector<SessionInfo>& records) {
    return VOR_GUARDED([&]() -> int32_t {
        const uint32_t sessionId = toUnsigned(filterValue(filter, "sessionId"));
        if (sessionId != 0) {
            Ref<ISSN> session;
            // getSession reports by return code and last error. Taking that error and rethrowing
            // it hands it to the enclosing VOR_GUARDED, so the caller gets the look-up's own code.
            if (getSession(sessionId, session) < 0) vor::rethrowError(vor::takeLastError());
            records.emplace_back();
            session->getSessionInfo(nullptr, records.back());
            return 0;
        }
        int32_t remaining = static_cast<int32_t>(cap);
        for (const Ref<ISSN>& session : allSessions()) {
            SessionInfo record;
            if (!session->getSessionInfo(filter, record)) continue;
            // The cap is tested only after a session has matched, so sessions the filter turns
            // down use none of it. With a cap of 2, two matches bring remaining from 2 to 0 and
            // the third match ends the loop unrecorded; a cap of 0 yields no records.
            if (remaining-- <= 0) break;
            records.push_back(record);
        }
        return 0;
    });
}

int32_t ARM::getTaskInfo(IVorFilter* filter, uint32_t cap, TaskInfoList& records) {
    return VOR_GUARDED([&]() -> int32_t {
        const uint32_t sessionId = toUnsigned(filterValue(filter, "sessionId"));
        // Tasks are listed for one session at a time, so a missing id is an error here, whereas
        // getSessionInfo takes it to mean all sessions.
        if (sessionId == 0) vor::throwError(TASK_QUERY_NO_SESSION, "", VOR_LOCATION);
        Ref<ISSN> session;
        if (getSession(sessionId, session) < 0) vor::rethrowError(vor::takeLastError());
        session->getTaskInfo(filter, static_cast<int32_t>(cap), records);
        return 0;
    });
}

int32_t ARM::killTask(int32_t, uint32_t sessionId, const std::vector<uint32_t>& taskIds, const ACE_CString& reason,
                      std::vector<TaskKillResult*>& results) {
    return VOR_GUARDED([&]() -> int32_t {
        Ref<ISSN> session;
        if (getSession(sessionId, session) < 0) {
            // The look-up's error is dropped in favour of one that also names the application.
            // takeLastError passes ownership, hence the delete. For session 17 of application
            // "app" the arguments are "17" and "app:17".
            delete vor::takeLastError();
            vor::throwError(NO_SUCH_SESSION, "", VOR_LOCATION,
                            {toString(sessionId), getApplicationName() + ":" + toString(sessionId)});
        }
        return session->killTask(taskIds, reason, results);
    });
}

// Picks the sessions a control request applies to: by id if there is one, otherwise by tag, and
// with neither, every session in the table. It throws instead of returning a code, so it must be
// called inside VOR_GUARDED, as the four controls below do.
std::vector<Ref<ISSN>> ARM::chooseSessions(IVorFilter* filter) {
    const ACE_CString idText = filterValue(filter, "sessionId");
    const uint32_t sessionId = toUnsigned(idText);
    if (sessionId != 0) {
        Ref<ISSN> session;
        if (getSession(sessionId, session) < 0) {
            IVorErrorInfo* error = vor::takeLastError();
            const bool unknown = error && error->getCode() == SESSION_UNKNOWN;
            // Only the unknown-session code is translated into NO_SUCH_SESSION; any other failure
            // goes on unchanged. rethrowError takes the error over, so the delete below is reached
            // only for the translated case.
            if (!unknown) vor::rethrowError(error);
            delete error;
            vor::throwError(NO_SUCH_SESSION, "", VOR_LOCATION, {idText, getApplicationName() + ":" + idText});
        }
        return {session};
    }
    // This is a copy of the table's references, so a caller may erase sessions from m_sessions
    // while it walks the result.
    std::vector<Ref<ISSN>> sessions = allSessions();
    const ACE_CString tag = filterValue(filter, "sessionTag");
    // A null filter always leaves here, because its tag reads as "". The loop below can therefore
    // use the filter without a check.
    if (tag.length() == 0) return sessions;
    std::vector<Ref<ISSN>> chosen;
    for (const Ref<ISSN>& session : sessions) {
        try {
            // Each session's own name and tag are written into the caller's filter before it is
            // evaluated, so the filter keeps the values of the last session judged.
            filter->setString("appName", getApplicationName().c_str());
            filter->setString("sessionTag", session->getTag().c_str());
            if (filter->evaluate()) chosen.push_back(session);
        } catch (...) {
            LOG4CXX_DEBUG(logger(), "ARM::chooseSessions the filter cannot judge session <" << session->getId() << ">.");
        }
    }
    return chosen;
}

int32_t ARM::killSession(IVorFilter* filter, const ACE_CString& reason) {
    return VOR_GUARDED([&]() -> int32_t {
        for (const Ref<ISSN>& session : chooseSessions(filter)) {
            // The kill runs before m_sessionLock is taken, so other threads can use the table
            // meanwhile. If it throws, the request ends there: this session stays in the table,
            // and those killed before it are already gone.
            session->kill(reason, true, nullptr);
            StateWriteHold hold(m_sessionLock);
            m_sessions.erase(session->getId());
        }
        return 0;
    });
}

int32_t ARM::suspendSession(IVorFilter* filter, const ACE_CString& reason) {
    return VOR_GUARDED([&]() -> int32_t {
        // Sessions that are not open are passed over without an error, so a request that suspends
        // nothing still returns 0.
        for (const Ref<ISSN>& session : chooseSessions(filter))
            if (session->isOpen()) session->suspend(reason);
        return 0;
    });
}

int32_t ARM::resumeSession(IVorFilter* filter, const ACE_CString& reason) {
    return VOR_GUARDED([&]() -> int32_t {
        // The mirror of suspendSession: only suspended sessions are touched, and a resume that
        // throws leaves the remaining ones as they were.
        for (const Ref<ISSN>& session : chooseSessions(filter))
            if (session->isSuspended()) session->resume(reason);
        return 0;
    });
}

int32_t ARM::modifySession(IVorFilter* filter, const ACE_CString& mode) {
    return VOR_GUARDED([&]() -> int32_t {
        const ACE_CString text = modifyValue(mode, "priority");
        const uint32_t priority = toUnsigned(text);
        // The range is checked before any session is chosen, so a bad value changes none of them.
        // "priority=10000" is accepted; "priority=10001" fails with the arguments "10001", "1" and
        // "10000".
        if (priority < 1 || priority > 10000)
            vor::throwError(PRIORITY_OUT_OF_RANGE, "", VOR_LOCATION, {toString(priority), "1", "10000"});
        for (const Ref<ISSN>& session : chooseSessions(filter))
            if (session->isOpen() || session->isSuspended()) session->changePriority(priority);
        return 0;
    });
}

int32_t ARM::setTepLogLevel(const ACE_CString& loggerName, int32_t level) {
    Ref<IVorTep> instance;
    {
        std::lock_guard<std::recursive_mutex> guard(m_resLock);
        // The reference is copied under the lock and used after it is released, so m_resLock is
        // not held during the instance manager's call and the copy keeps the object alive.
        instance = m_lent;
    }
    // With no instance manager lent there is nothing to set, and that counts as success.
    if (!instance) return 0;
    return instance->setLogLevel(loggerName, level);
}
