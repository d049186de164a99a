#ifndef BASE_VORLOGGER_H
#define BASE_VORLOGGER_H

#include <log4cxx/logger.h>

// Defines a logger function: VOR_LOGGER(Class::logger, "name") for one that
// returns the logger, VOR_LOGGER_REF(fileLogger, "name") for one that returns
// a reference to it (the declaration decides). The logger is looked up once,
// on the first call (a function-local static, so thread-safe), and is never
// destroyed: a destructor that runs while the process exits may still log.
#define VOR_LOGGER_INSTANCE(name)                                                                  \
    static const ::log4cxx::LoggerPtr* const vorLoggerInstance =                                   \
        new ::log4cxx::LoggerPtr(::log4cxx::Logger::getLogger(name));                              \
    return *vorLoggerInstance;

#define VOR_LOGGER(function, name) \
    ::log4cxx::LoggerPtr function() { VOR_LOGGER_INSTANCE(name) }

#define VOR_LOGGER_REF(function, name) \
    const ::log4cxx::LoggerPtr& function() { VOR_LOGGER_INSTANCE(name) }

#endif
