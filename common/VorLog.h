#ifndef COMMON_VORLOG_H
#define COMMON_VORLOG_H

#include <log4cxx/logger.h>

// Trace lines of the system are written at level ALL, below TRACE, so they
// appear only when a logger is set to ALL. A logger not open for TRACE is not
// open for ALL either: that cheap check comes first, because the full check
// copies shared level objects, which threads tracing at once contend for.
#define VOR_LOG_ALL(logger, message)                                     \
    do {                                                                 \
        if (::log4cxx::Logger::isTraceEnabledFor(logger))                \
            LOG4CXX_LOG(logger, ::log4cxx::Level::getAll(), message);    \
    } while (0)

#endif
