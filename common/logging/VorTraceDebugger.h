#ifndef COMMON_VORTRACEDEBUGGER_H
#define COMMON_VORTRACEDEBUGGER_H

#include <log4cxx/logger.h>

// Traces a scope with "Entered <scope>" and "Leaving <scope>" at level ALL.
// The scope name is not copied: pass a text that outlives the tracer.
// Tracers sit on every task's path with tracing off: such a tracer costs the
// logger's cached threshold, read inline, and keeps no logger; one made while
// the threshold lets trace lines through keeps its logger for the leaving line.
class VorTraceDebugger {
public:
    VorTraceDebugger(const log4cxx::LoggerPtr& logger, const char* scope) : scope_(scope) {
        if (LOG4CXX_UNLIKELY(log4cxx::Logger::isTraceEnabledFor(logger))) enter(logger);
    }
    ~VorTraceDebugger() {
        if (LOG4CXX_UNLIKELY(logger_ != nullptr)) leave();
    }
    VorTraceDebugger(const VorTraceDebugger&) = delete;
    VorTraceDebugger& operator=(const VorTraceDebugger&) = delete;

private:
    void enter(const log4cxx::LoggerPtr& logger);
    void leave();

    log4cxx::LoggerPtr logger_;
    const char* scope_;
};

#endif
