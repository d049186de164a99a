#include "common/logging/VorTraceDebugger.h"

#include "base/VorLog.h"

VorTraceDebugger::VorTraceDebugger(const log4cxx::LoggerPtr& logger, const char* scope) : logger_(logger), scope_(scope) {
    VOR_LOG_ALL(logger_, "Entered " << scope_);
}

VorTraceDebugger::~VorTraceDebugger() { VOR_LOG_ALL(logger_, "Leaving " << scope_); }
