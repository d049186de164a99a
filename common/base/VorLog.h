#ifndef COMMON_VORLOG_H
#define COMMON_VORLOG_H

#include <log4cxx/logger.h>

// Trace lines of the system are written at level ALL, below TRACE, so they
// appear only when a logger is set to ALL.
#define VOR_LOG_ALL(logger, message) LOG4CXX_LOG(logger, ::log4cxx::Level::getAll(), message)

#endif
