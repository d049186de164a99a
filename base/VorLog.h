#ifndef COMMON_VORLOG_H
#define COMMON_VORLOG_H

#include <log4cxx/logger.h>

// Trace lines of the system are written at level ALL, below TRACE, so they
// appear only when a logger is set to ALL. They sit on the hot paths of
// messaging: the logger's cached threshold (an inline compare) turns them
// away before the full level check, which copies level objects.
#define VOR_LOG_ALL(logger, message)                                        \
    do {                                                                    \
        if (LOG4CXX_UNLIKELY(::log4cxx::Logger::isTraceEnabledFor(logger))) \
            LOG4CXX_LOG(logger, ::log4cxx::Level::getAll(), message);       \
    } while (0)

namespace vor {

// Whether the logger takes lines at level ALL: the cached threshold first, as
// VOR_LOG_ALL asks.
inline bool allEnabled(const ::log4cxx::LoggerPtr& logger) {
    return ::log4cxx::Logger::isTraceEnabledFor(logger) && logger->isEnabledFor(::log4cxx::Level::getAll());
}

}  // namespace vor

#endif
