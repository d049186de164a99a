#ifndef SERVERS_ORK_ORKARMSUPPORT_H
#define SERVERS_ORK_ORKARMSUPPORT_H

// What the resource manager's source files share: its logger, its error
// locations (the codes are in OrkErrors.h), and the closing trace of its guarded operations.

#include "common/logging/ErrorLog.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/contracts/IVorTep.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdint>

namespace armsupport {

inline VOR_LOGGER_REF(armLogger, "ork.orkcore.ARM")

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

using orkerrors::copyOf;

// The log4cxx level of a numbered dump level.
log4cxx::LevelPtr dumpLevel(int32_t level);

}  // namespace armsupport

#endif
