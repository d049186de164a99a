// The administration controls: the access check, the session and task
// requests, log levels and the manager's part in the shutdown negotiation.
#include "servers/ork/admin/OrkAdminManager.h"

#include "servers/ork/arm/ARMManager.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "servers/ork/contracts/ISSN.h"
#include "common/logging/Logging.h"
#include "servers/ork/admin/OrkAdminSupport.h"
#include "resource/OrkRUDResManager.h"
#include "servers/ork/contracts/TaskKillResult.h"
#include "base/TextUtil.h"

#include <cctype>

using adminmgr::FilterHolder;
using adminmgr::logger;
using adminmgr::rethrowLast;

namespace {

// Compared with the low 24 bits of an error code, so the top byte plays no part: 0x01007D09 masked
// with 0xffffff is 32009 too.
const int32_t SESSION_UNKNOWN_ID = 32009;
// Role levels of the access check: any session of the application, or one
// the user submitted.
const int ANY_SESSION_LEVEL = 2;
const int OWN_SESSION_LEVEL = 3;

// Lengths are compared first, so a mere prefix never matches: "ORK_ALL" equals "ork_all", while
// "ork_all2" does not. The casts to unsigned char keep tolower() defined for bytes above 127.
bool equalsIgnoringCase(const ACE_CString& text, const char* other) {
    const size_t length = std::strlen(other);
    if (text.length() != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

}  // namespace

// Returns only when the lookup succeeded; a failure leaves as an exception made from the last
// error, so callers use the result without a null test.
Ref<IARM> OrkAdminManager::findARM(const ACE_CString& applicationName) {
    Ref<IARM> arm;
    if (ARMManager::instance()->getARM(applicationName, arm) < 0) rethrowLast(log4cxx::Level::getDebug());
    return arm;
}

// Returns normally only when the user is admitted, and throws otherwise. Session id 0 means no
// single session: the role check then runs at level 2 with an empty owner. With id 7 it runs at
// level 3 with the user who submitted session 7.
void OrkAdminManager::checkUserAccess(const ACE_CString& user, const ACE_CString& applicationName,
                                      uint32_t sessionId) {
    Ref<IARM> arm = findARM(applicationName);
    const ACE_CString consumerId = arm->getApplicationProfile()->getConsumerId();
    int level = ANY_SESSION_LEVEL;
    ACE_CString owner;
    if (sessionId != 0) {
        Ref<ISSN> session;
        if (arm->getSession(sessionId, session) < 0) {
            // Taking the error makes this code its owner: it is either deleted here or handed back
            // through setLastError().
            IVorErrorInfo* error = vor::takeLastError();
            if (error && (error->getCode() & 0xffffff) == SESSION_UNKNOWN_ID) {
                delete error;
                // The unknown-session error is replaced by the administration's own, which names
                // the session twice: id 7 of application "A" gives "7" and "A:7".
                vor::throwError(ADMIN_NO_SUCH_SESSION, "", VOR_LOCATION,
                                {toString(sessionId), applicationName + ":" + toString(sessionId)});
            }
            // Any other error goes back in place first, because rethrowLast() works from the last
            // error and takeLastError() has just removed it.
            vor::setLastError(error);
            rethrowLast(log4cxx::Level::getDebug());
        }
        owner = session->getSubmissionUser();
        level = OWN_SESSION_LEVEL;
    }
    if (RUDResManager::instance()->checkUserRole(user, consumerId, level, owner) < 0)
        rethrowLast(log4cxx::Level::getDebug());
}

// Common path of the four session controls: check access, test for shutdown, find the resource
// manager, build the filter, then run the operation. As a template defined in a source file, it
// can be used only by callers in this file. The operation runs before this returns, so the
// callers' lambdas may capture their arguments by reference.
template <class Operation>
int32_t OrkAdminManager::sessionRequest(const char* name, const ACE_CString& user,
                                        const ACE_CString& applicationName, uint32_t sessionId,
                                        const ACE_CString& queryText, Operation operation) {
    return adminmgr::frame(name, " Entered.", [&]() -> int32_t {
        // Access comes before the shutdown test, so a user without the role gets the access error
        // even while the manager is shutting down.
        checkUserAccess(user, applicationName, sessionId);
        shuttingDownTest();
        Ref<IARM> arm = findARM(applicationName);
        // The check admitted the user for this one session only, so the
        // request acts on it alone whatever the query selects.
        const ACE_CString selection =
            sessionId != 0 ? ACE_CString("WHERE sessionId = \"") + toString(sessionId) + "\"" : queryText;
        // For session 42 the selection is WHERE sessionId = "42"; buildFilter() cuts it after
        // WHERE and compiles the rest. With id 0 and a query that has no WHERE, the filter is
        // passed on uncompiled.
        FilterHolder filter(buildFilter(selection, 0));
        const int32_t result = operation(*arm, filter.get());
        if (result < 0) rethrowLast(log4cxx::Level::getDebug());
        return result;
    });
}

int32_t OrkAdminManager::terminateSession(const ACE_CString& user, const ACE_CString& applicationName,
                                          uint32_t sessionId, const ACE_CString& queryText,
                                          const ACE_CString& comment) {
    return sessionRequest("OrkAdminManager::terminateSession", user, applicationName, sessionId, queryText,
                          [&](IARM& arm, IVorFilter* filter) { return arm.killSession(filter, comment); });
}

// A stop is carried out as a suspend, which resumeSession() is the counterpart of; ending a
// session is terminateSession().
int32_t OrkAdminManager::stopSession(const ACE_CString& user, const ACE_CString& applicationName, uint32_t sessionId,
                                     const ACE_CString& queryText, const ACE_CString& comment) {
    return sessionRequest("OrkAdminManager::stopSession", user, applicationName, sessionId, queryText,
                          [&](IARM& arm, IVorFilter* filter) { return arm.suspendSession(filter, comment); });
}

int32_t OrkAdminManager::resumeSession(const ACE_CString& user, const ACE_CString& applicationName,
                                       uint32_t sessionId, const ACE_CString& queryText,
                                       const ACE_CString& comment) {
    return sessionRequest("OrkAdminManager::resumeSession", user, applicationName, sessionId, queryText,
                          [&](IARM& arm, IVorFilter* filter) { return arm.resumeSession(filter, comment); });
}

// The mode text is passed on as it came; nothing here parses or checks it.
int32_t OrkAdminManager::modSession(const ACE_CString& user, const ACE_CString& applicationName, uint32_t sessionId,
                                    const ACE_CString& queryText, const ACE_CString& modeStr) {
    return sessionRequest("OrkAdminManager::modSession", user, applicationName, sessionId, queryText,
                          [&](IARM& arm, IVorFilter* filter) { return arm.modifySession(filter, modeStr); });
}

// Takes task ids in place of a filter, so it does not go through sessionRequest() but repeats its
// order of checks. The unnamed string parameter is ignored.
int32_t OrkAdminManager::terminateTask(const ACE_CString& user, const ACE_CString& applicationName,
                                       uint32_t sessionId, const std::vector<VorTaskId>& taskIds, const ACE_CString&,
                                       const ACE_CString& reason, std::vector<TaskKillResult*>& results) {
    return adminmgr::frame("OrkAdminManager::terminateTask", " Entered.", [&]() -> int32_t {
        checkUserAccess(user, applicationName, sessionId);
        shuttingDownTest();
        Ref<IARM> arm = findARM(applicationName);
        const int32_t result = arm->killTask(0, sessionId, taskIds, reason, results);
        if (result < 0) {
            // The size is logged before the throw because killTask() may have filled in results
            // for some tasks even though the call failed.
            LOG4CXX_DEBUG(logger(), "taskTerminateResult.size()->" << results.size());
            rethrowLast(log4cxx::Level::getDebug());
        }
        return result;
    });
}

// The logger name picks one of three routes. "ork_all" in any letter case sets all levels in this
// process. A name starting with lower-case "ork", such as "ork.tepconnection", sets that one
// logger here. Any other name is also remembered and sent to the application's resource manager.
// The first two routes never look at the application name.
int32_t OrkAdminManager::setLogLevel(const ACE_CString& applicationName, const ACE_CString& loggerName,
                                     int32_t level) {
    return adminmgr::frame("OrkAdminManager::setLogLevel", " Entered.", [&]() -> int32_t {
        shuttingDownTest();
        // Has to come before the prefix test below, which "ork_all" would match as well and be
        // treated as a single logger.
        if (equalsIgnoringCase(loggerName, "ork_all")) {
            vor::setAllLogLevels(level);
            return 0;
        }
        if (loggerName.find("ork") == 0) {
            vor::setLogLevel(loggerName, level);
            return 0;
        }
        // Remembered before the application is looked up, so the level stays on record for
        // getLoggerLevels() even when the lookup or the call to the resource manager then fails.
        TepConnectionManager::instance()->logLevels().remember(applicationName, loggerName, level);
        vor::setLogLevel(loggerName, level);
        Ref<IARM> arm;
        if (ARMManager::instance()->getARM(applicationName, arm) < 0) rethrowLast(log4cxx::Level::getWarn());
        LOG4CXX_DEBUG(logger(), " logger Name = '" << loggerName.c_str() << "' setting Level = '"
                                                   << vor::levelText(level).c_str() << "'");
        const int32_t result = arm->setTepLogLevel(loggerName, level);
        if (result < 0) rethrowLast(log4cxx::Level::getWarn());
        return result;
    });
}

// Reads the record that setLogLevel() keeps, so levels set through its two "ork" routes do not
// come from there. It makes no shutdown test and answers during a shutdown too.
void OrkAdminManager::getLoggerLevels(const ACE_CString& applicationName, LoggerLevels& levels) {
    TepConnectionManager::instance()->logLevels().levelsOf(applicationName, levels);
}

// The manager always agrees to the shutdown. From here on the requests that call
// shuttingDownTest() are refused, until shutdownRollBack() clears the flag.
int32_t OrkAdminManager::notifyAboutShutdown(bool& ready) {
    return adminmgr::frame("OrkAdminManager::notifyAboutShutdown", " Entered.", [&]() -> int32_t {
        ready = true;
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_shuttingDown = true;
        return 0;
    });
}

// Undoes notifyAboutShutdown() when the shutdown is called off. Requests refused in between are
// not kept or repeated.
int32_t OrkAdminManager::shutdownRollBack() {
    return adminmgr::frame("OrkAdminManager::shutdownRollBack", " Entered.", [&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_shuttingDown = false;
        return 0;
    });
}
