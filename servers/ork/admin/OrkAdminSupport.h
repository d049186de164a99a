#ifndef SERVERS_ORK_ORKADMINSUPPORT_H
#define SERVERS_ORK_ORKADMINSUPPORT_H

// What the administration manager's operations share: the logger, the
// frame with its entry and exit traces, and the re-raising of a callee's error.

#include "common/logging/ErrorLog.h"
#include "common/filter/IVorFilter.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace adminmgr {

inline VOR_LOGGER_REF(logger, "ork.adminmgr.OrkAdminManager")

// Runs the body as an operation: the error it throws becomes the result and
// the thread's last error; entry and exit are traced at DEBUG.
template <class Body>
int32_t frame(const char* name, const char* entered, Body&& body) {
    LOG4CXX_DEBUG(logger(), name << entered);
    const int32_t result = vor::runGuarded(__FILE__, __LINE__, body);
    LOG4CXX_DEBUG(logger(), name << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                 << "> code: <" << (result & 0xffffff) << ">");
    return result;
}

// Takes the callee's error, logs it at the level and throws it again.
[[noreturn]] inline void rethrowLast(const log4cxx::LevelPtr& level) {
    vor::logLastError(logger(), level);
    vor::rethrowError(vor::takeLastError());
}

struct FilterRelease {
    void operator()(IVorFilter* filter) const {
        if (filter) filter->release();
    }
};
typedef std::unique_ptr<IVorFilter, FilterRelease> FilterHolder;

}  // namespace adminmgr

#endif
