// The director's session and task controls as the resource manager carries
// them out: ending tasks, and ending, suspending, resuming and
// re-prioritising the sessions a request's filter chooses.
#include "servers/ork/arm/ARM.h"

#include "common/filter/IVorFilter.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "servers/ork/contracts/TaskKillResult.h"
#include "base/TextUtil.h"
#include "base/VorStringTokenizer.h"

#include <ace/OS_NS_strings.h>

#include <memory>

using namespace armsupport;

namespace {

const uint32_t LOWEST_PRIORITY = 1;
const uint32_t HIGHEST_PRIORITY = 10000;
// The journal queue's back end: the metadata record waits its turn.
const bool QUEUE_AT_BACK = true;

// Whether a condition was compiled into the filter: a request without a
// WHERE part leaves it empty, and it then chooses every session.
bool isCompiled(IVorFilter* filter) {
    try {
        filter->findLiteral("");
        return true;
    } catch (...) {
        return false;
    }
}

// The literal the filter compares the name with for equality; empty when it
// has none or cannot answer.
ACE_CString filterValue(IVorFilter* filter, const char* name) {
    try {
        const char* value = filter->findLiteral(name);
        return value ? value : "";
    } catch (...) {
        return "";
    }
}

// The value after the first "=" of the first blank-separated token that
// names the key and holds "="; quoted tokens lose their quotes.
ACE_CString modifyValue(const ACE_CString& text, const char* key) {
    VorStringTokenizer tokens(text.c_str(), " ");
    for (std::string token = tokens.nextToken(); !token.empty(); token = tokens.nextToken()) {
        const size_t equals = token.find('=');
        if (equals != std::string::npos && token.find(key) != std::string::npos)
            return token.substr(equals + 1).c_str();
    }
    return "";
}

// Whether the filter holds for the session, judged as a session query
// judges it; a filter with nothing compiled holds for every session.
bool filterHolds(IVorFilter* filter, const Ref<ISSN>& session, bool compiled) {
    if (!compiled) return true;
    SessionInfo record;
    return session->getSessionInfo(filter, record);
}

}  // namespace

namespace {

const ARMControlTrace* killTrace() {
    static const ARMControlTrace trace{"ARM::killSession", " Killing session with ID<",
                                         " Killing sessions tagged with metadata <", " Killing all sessions in the ARM"};
    return &trace;
}
const ARMControlTrace* suspendTrace() {
    static const ARMControlTrace trace{"ARM::suspendSession", " Suspending session with ID<",
                                         " Suspending sessions tagged with metadata <",
                                         " Suspending all sessions in the ARM"};
    return &trace;
}
const ARMControlTrace* resumeTrace() {
    static const ARMControlTrace trace{"ARM::resumeSession", " Resuming session with ID<",
                                         " Resuming sessions tagged with metadata <",
                                         " Resuming all sessions in the ARM"};
    return &trace;
}
const ARMControlTrace* modifyTrace() {
    static const ARMControlTrace trace{"ARM::modifySession", " Modifying session with ID<",
                                         " Modifying sessions tagged with metadata <",
                                         " Modifying all sessions in the ARM"};
    return &trace;
}

}  // namespace

Ref<ISSN> ARM::namedSession(const ACE_CString& idText) {
    Ref<ISSN> session;
    try {
        session = m_sessionTable.find(toUnsigned(idText));
    } catch (VorException* raised) {
        const int32_t code = raised->getCode();
        std::unique_ptr<IVorErrorInfo> error(raised->getErrorInfo());
        delete raised;
        if (code < 0 && (code & 0xFFFF) == 0x7d09)
            vor::throwError(ARM_NO_SUCH_SESSION, "", ARM_LOCATION, {idText, getApplicationName() + ":" + idText});
    } catch (...) {
    }
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
    return session;
}

template <class Step>
int32_t ARM::forChosenSessions(IVorFilter* filter, const ARMControlTrace& trace,
                               const std::vector<Ref<ISSN>>& candidates, Step step) {
    const ACE_CString tag = filterValue(filter, "sessionTag");
    const ACE_CString idText = filterValue(filter, "sessionId");
    const uint32_t sessionId = toUnsigned(idText);
    const bool compiled = isCompiled(filter);
    if (sessionId != 0) {
        LOG4CXX_DEBUG(armLogger(), trace.name << trace.single << sessionId << ">.");
        Ref<ISSN> session = namedSession(idText);
        // The rest of the condition counts too: a session it rules out is
        // answered as one the table does not hold.
        if (!filterHolds(filter, session, compiled))
            vor::throwError(ARM_NO_SUCH_SESSION, "", ARM_LOCATION, {idText, getApplicationName() + ":" + idText});
        return step(session) ? 1 : 0;
    }
    if (tag.length() != 0)
        LOG4CXX_DEBUG(armLogger(), trace.name << trace.tagged << tag.c_str() << ">.");
    else
        LOG4CXX_DEBUG(armLogger(), trace.name << trace.all);
    int32_t done = 0;
    for (const Ref<ISSN>& session : candidates) {
        const int32_t result = VOR_GUARDED([&]() -> int32_t {
            if (!session) {
                ARM_ASSERT_FAILED("ssn != 0");
                vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
            }
            if (filterHolds(filter, session, compiled) && step(session)) ++done;
            return 0;
        });
        if (result < 0) {
            // One session's failure does not stop the walk.
            vor::logLastError(armLogger(), log4cxx::Level::getDebug());
            vor::setLastError(nullptr);
        }
    }
    return done;
}

void ARM::killSessionHelper(const Ref<ISSN>& session, const ACE_CString& reason, int32_t cleanupFlag,
                            IVorErrorInfo* error) {
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
    if (!m_policy) {
        ARM_ASSERT_FAILED("m_policy != 0");
        vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
    }
    const int32_t before = session->getState();
    session->kill(reason, cleanupFlag != 0, error);
    m_counts.sessionAborted(time(nullptr));
    const int32_t released = VOR_GUARDED([&]() -> int32_t {
        m_policy->removeSession(session);
        std::vector<Ref<IVorTep>> teps;
        session->returnIdleTeps(teps, static_cast<uint32_t>(-1));
        session->returnWaitingAckTeps(teps);
        if (!teps.empty()) {
            LOG4CXX_DEBUG(armLogger(), "ARM::killSessionHelper" << "Session Id: <" << session->getId()
                                                                << "> returning idle/waiting context tep: <"
                                                                << teps.size() << ">");
            m_policy->returnResources(teps);
        }
        return 0;
    });
    if (released < 0) vor::setLastError(nullptr);
    if (before == SessionSuspended)
        --m_counts.suspended;
    else
        --m_counts.open;
    m_sessionTable.remove(session->getId());
}

bool ARM::killOneOfSessions(const Ref<ISSN>& session, const ACE_CString& reason, int32_t cleanupFlag) {
    const int32_t killed = VOR_GUARDED([&]() -> int32_t {
        killSessionHelper(session, reason, cleanupFlag);
        return 0;
    });
    if (killed >= 0) return true;
    vor::logLastError(armLogger(), log4cxx::Level::getWarn());
    vor::setLastError(nullptr);
    return false;
}

void ARM::suspendOneSession(const Ref<ISSN>& session, const ACE_CString& reason) {
    const int32_t before = session->getState();
    session->suspend(reason);
    // Already suspended: the session changed nothing, nor does the manager.
    if (before == SessionSuspended) return;
    const int32_t released = VOR_GUARDED([&]() -> int32_t {
        m_policy->removeSession(session);
        std::vector<Ref<IVorTep>> teps;
        session->returnIdleTeps(teps, static_cast<uint32_t>(-1));
        session->returnWaitingAckTeps(teps);
        if (!teps.empty()) {
            LOG4CXX_DEBUG(armLogger(), "ARM::suspendSession" << "Session Id: <" << session->getId()
                                                             << "> returning idle tep: <" << teps.size() << ">");
            m_policy->returnResources(teps);
        }
        return 0;
    });
    if (released < 0) vor::setLastError(nullptr);
    --m_counts.open;
    ++m_counts.suspended;
}

void ARM::resumeOneSession(const Ref<ISSN>& session, const ACE_CString& reason) {
    const int32_t before = session->getState();
    session->resume(reason);
    // Already open: nothing to do here either.
    if (before == SessionOpen) return;
    m_policy->addSession(session);
    ++m_counts.open;
    --m_counts.suspended;
}

namespace {

// The entry and exit lines of a control operation; the exit line reads the result.
class ControlFrame {
public:
    ControlFrame(const char* name, const int32_t& result) : name_(name), result_(result) {
        LOG4CXX_DEBUG(armLogger(), name_ << " Entered.");
    }
    ~ControlFrame() { logFinished(armLogger(), name_, result_); }

private:
    const char* name_;
    const int32_t& result_;
};

void requirePolicy(IPolicy* policy) {
    if (!policy) {
        ARM_ASSERT_FAILED("m_policy != 0");
        vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
    }
}

void requireFilter(IVorFilter* filter) {
    if (!filter) {
        ARM_ASSERT_FAILED("pFilter != 0");
        vor::throwError(ARM_NO_FILTER, "", ARM_LOCATION);
    }
}

}  // namespace

int32_t ARM::killTask(int32_t, uint32_t sessionId, const std::vector<uint32_t>& taskIds, const ACE_CString& reason,
                      std::vector<TaskKillResult*>& results) {
    int32_t result = 0;
    ControlFrame frame("ARM::killTask", result);
    result = VOR_GUARDED([&]() -> int32_t {
        if (sessionId == 0) ARM_ASSERT_FAILED("sessionId != 0");
        StateReadHold state(m_stateLock);
        checkAvailable();
        LOG4CXX_DEBUG(armLogger(), "ARM::killTask" << " Killing one or more task in session <" << sessionId << ">.");
        // The session's own answer is in the results.
        namedSession(toString(sessionId))->killTask(taskIds, reason, results);
        return 0;
    });
    dumpKeepingError();
    return result;
}

int32_t ARM::killSession(IVorFilter* filter, const ACE_CString& reason) {
    int32_t result = 0;
    ControlFrame frame("ARM::killSession", result);
    result = VOR_GUARDED([&]() -> int32_t {
        requireFilter(filter);
        StateReadHold state(m_stateLock);
        checkAvailable();
        forChosenSessions(filter, *killTrace(), m_sessionTable.all(), [&](const Ref<ISSN>& session) {
            killSessionHelper(session, reason, 1);
            ++m_counts.terminatedByUser;
            return true;
        });
        return 0;
    });
    dumpKeepingError();
    return result;
}

int32_t ARM::suspendSession(IVorFilter* filter, const ACE_CString& reason) {
    int32_t result = 0;
    ControlFrame frame("ARM::suspendSession", result);
    result = VOR_GUARDED([&]() -> int32_t {
        requirePolicy(m_policy);
        requireFilter(filter);
        StateReadHold state(m_stateLock);
        checkAvailable();
        const std::vector<Ref<ISSN>> candidates =
            m_sessionTable.chosen([](const Ref<ISSN>& session) { return session->getState() == SessionOpen; });
        forChosenSessions(filter, *suspendTrace(), candidates, [&](const Ref<ISSN>& session) {
            suspendOneSession(session, reason);
            return true;
        });
        return 0;
    });
    return result;
}

int32_t ARM::resumeSession(IVorFilter* filter, const ACE_CString& reason) {
    int32_t result = 0;
    ControlFrame frame("ARM::resumeSession", result);
    result = VOR_GUARDED([&]() -> int32_t {
        requirePolicy(m_policy);
        requireFilter(filter);
        StateReadHold state(m_stateLock);
        checkAvailable();
        const std::vector<Ref<ISSN>> candidates =
            m_sessionTable.chosen([](const Ref<ISSN>& session) { return session->getState() == SessionSuspended; });
        forChosenSessions(filter, *resumeTrace(), candidates, [&](const Ref<ISSN>& session) {
            resumeOneSession(session, reason);
            return true;
        });
        return 0;
    });
    return result;
}

bool ARM::removeTagAttributes(IVorFilter* filter, const ACE_CString& mode) {
    const ACE_CString attribute = modifyValue(mode, "removeSessionTagAttributes");
    if (attribute.length() == 0) return false;
    if (ACE_OS::strcasecmp(attribute.c_str(), "priority") != 0) return true;
    const ACE_CString tag = filterValue(filter, "sessionTag");
    Ref<SessionMetadataConfig> config;
    if (!m_app->findSessionMetadataConfig(tag, config)) return true;
    config->setPriority(0);
    if (!config->hasPriority()) {
        m_app->removeSessionMetadataConfig(tag);
        if (m_journalingMgr) m_journalingMgr->requestDelete(Ref<IJournalable>(config.get()), QUEUE_AT_BACK);
    }
    return true;
}

int32_t ARM::modifySession(IVorFilter* filter, const ACE_CString& mode) {
    int32_t result = 0;
    ControlFrame frame("ARM::modifySession", result);
    result = VOR_GUARDED([&]() -> int32_t {
        requirePolicy(m_policy);
        requireFilter(filter);
        if (removeTagAttributes(filter, mode)) return 0;
        const uint32_t priority = toUnsigned(modifyValue(mode, "priority"));
        if (priority < LOWEST_PRIORITY || priority > HIGHEST_PRIORITY)
            vor::throwError(ARM_PRIORITY_RANGE, "", ARM_LOCATION,
                            {toString(priority), toString(LOWEST_PRIORITY), toString(HIGHEST_PRIORITY)});
        const bool inherit = ACE_OS::strcasecmp(modifyValue(mode, "inheritSessionTagAttributes").c_str(), "true") == 0;
        const ACE_CString tag = filterValue(filter, "sessionTag");
        const uint32_t sessionId = toUnsigned(filterValue(filter, "sessionId"));
        StateReadHold state(m_stateLock);
        checkAvailable();
        if (sessionId == 0 && tag.length() != 0 && inherit) {
            LOG4CXX_DEBUG(armLogger(), "ARM::modifySession" << " Modifying session metadata dynamic configuration"
                                                            << " for metadata <" << tag.c_str() << ">.");
            Ref<SessionMetadataConfig> config;
            m_app->getSessionMetadataConfig(tag, config);
            config->setPriority(priority);
            if (m_journalingMgr) m_journalingMgr->queueRequest(Ref<IJournalable>(config.get()), QUEUE_AT_BACK);
        }
        const int32_t modified =
            forChosenSessions(filter, *modifyTrace(), m_sessionTable.all(), [&](const Ref<ISSN>& session) {
                const int32_t current = session->getState();
                if (current != SessionOpen && current != SessionSuspended) return false;
                return session->changePriority(priority) >= 0;
            });
        if (modified == 0) {
            if (sessionId != 0) vor::throwError(ARM_NO_SUCH_SESSION, "", ARM_LOCATION, {toString(sessionId)});
            if (tag.length() == 0) vor::throwError(ARM_NOTHING_MODIFIED, "", ARM_LOCATION);
        }
        return 0;
    });
    return result;
}
