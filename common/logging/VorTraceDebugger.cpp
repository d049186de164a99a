/*
 * Logs a scope's two lines; enter keeps the logger, which makes the destructor call leave.
 */
#include "common/logging/VorTraceDebugger.h"

#include "base/VorLog.h"

void VorTraceDebugger::enter(const log4cxx::LoggerPtr& logger) {
    logger_ = logger;
    VOR_LOG_ALL(logger_, "Entered " << scope_);
}

void VorTraceDebugger::leave() { VOR_LOG_ALL(logger_, "Leaving " << scope_); }
