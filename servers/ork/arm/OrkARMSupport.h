#ifndef SERVERS_ORK_ORKARMSUPPORT_H
#define SERVERS_ORK_ORKARMSUPPORT_H

// What the resource manager's source files share: its logger, its error
// codes and locations, and the closing trace of its guarded operations.

#include "common/logging/ErrorLog.h"
#include "servers/ork/tepconn/IVorTep.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdint>

namespace armsupport {

const int32_t ARM_NO_PROFILE = static_cast<int32_t>(0x89007d04);        // 32004
const int32_t ARM_SESSION_UNKNOWN = static_cast<int32_t>(0x89007d09);   // 32009: id (, application)
const int32_t ARM_SESSION_EXISTS = static_cast<int32_t>(0x89007d0a);    // 32010: id, application
const int32_t ARM_SESSION_TYPE_UNKNOWN = static_cast<int32_t>(0x89007d0c);  // 32012: type, application
const int32_t ARM_NO_SESSION_RECORD = static_cast<int32_t>(0x89007d0d);  // 32013
const int32_t ARM_SESSION_ID_INVALID = static_cast<int32_t>(0x89007d14);  // 32020: id, application, largest id
const int32_t ARM_TASK_NO_SESSION = static_cast<int32_t>(0x89007d18);   // 32024
const int32_t ARM_NULL_RESOURCE = static_cast<int32_t>(0x89007d1b);     // 32027
const int32_t ARM_NO_POLICY = static_cast<int32_t>(0x89007d1c);         // 32028
const int32_t ARM_NO_SUCH_SESSION = static_cast<int32_t>(0x89007d26);   // 32038: id text; application:id text
const int32_t ARM_NOTHING_MODIFIED = static_cast<int32_t>(0x89007d27);  // 32039
const int32_t ARM_NOT_AVAILABLE = static_cast<int32_t>(0x89007d28);     // 32040: application
const int32_t ARM_NO_FILTER = static_cast<int32_t>(0x89007d37);         // 32055
const int32_t ARM_PRIORITY_RANGE = static_cast<int32_t>(0x89007d53);    // 32083: priority, 1, 10000
const int32_t ARM_BIND_FAIL_CONFIGURED = static_cast<int32_t>(0x89007d50);  // 32080: tep pid, service pid, host, application
const int32_t ARM_BIND_RETRY_EXCEEDED = static_cast<int32_t>(0x89007d51);   // 32081: retry count, limit
const int32_t ARM_TEP_MISSING = static_cast<int32_t>(0x890084d1);       // 34001
const int32_t MSG_NO_ERROR_FOR_METHOD = 32091;                          // service method name
const int32_t EVENT_TEP_LOST = 75007;
const int32_t EVENT_HOST_BLOCKED = 75013;
const int32_t NO_START_SETTINGS = 32031;                                // low bits of 0x89007d1f
const int32_t HOST_UNKNOWN_TO_ORCHESTRATION = 33026;

inline VOR_LOGGER(armLogger, "ork.orkcore.ARM")

// "OrkARM:<line>", the location of every error the manager raises.
#define ARM_LOCATION vor::location("OrkARM", __LINE__)
// A failed soft assertion of the named expression, logged with the manager's unit name.
#define ARM_ASSERT_FAILED(expression) vor::assertFailed(expression, "OrkARM", __LINE__)
// A soft assertion logged with the manager's unit name.
#define ARM_ASSERT(condition) \
    do { \
        if (!(condition)) vor::assertFailed(#condition, "OrkARM", __LINE__); \
    } while (0)

// The closing DEBUG line of a guarded operation: the name, " Finished:  hr: <", ...
inline void logFinished(const log4cxx::LoggerPtr& logger, const char* name, int32_t result) {
    LOG4CXX_DEBUG(logger, name << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0) << "> code: <"
                               << (result & 0xFFFFFF) << ">");
}

// The guarded-operation pattern for what an instance manager's connection
// reports: the error the connection left as the thread's last error (the
// instance manager's own) stays there for the body to read.
template <class Body>
int32_t guardedKeepingReport(Body&& body) {
    IVorErrorInfo* reported = vor::takeLastError();
    return VOR_GUARDED([&]() -> int32_t {
        vor::setLastError(reported);
        return body();
    });
}

// The catalogue text of a message, "ERROR" when the catalogue has none.
ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments);

// The host of the instance manager's slot; empty without one.
ACE_CString hostOf(const Ref<IVorTep>& tep);

// A new error with everything the given one holds (its data block copied).
IVorErrorInfo* copyOf(const IVorErrorInfo& error);

// The log4cxx level of a numbered dump level.
log4cxx::LevelPtr dumpLevel(int32_t level);

}  // namespace armsupport

#endif
