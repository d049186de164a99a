#ifndef COMMON_VORTRACEDEBUGGER_H
#define COMMON_VORTRACEDEBUGGER_H

#include <log4cxx/logger.h>

// Traces a scope with "Entered <scope>" and "Leaving <scope>" at level ALL.
// The scope name is not copied: pass a text that outlives the tracer.
class VorTraceDebugger {
public:
    VorTraceDebugger(const log4cxx::LoggerPtr& logger, const char* scope);
    virtual ~VorTraceDebugger();
    VorTraceDebugger(const VorTraceDebugger&) = delete;
    VorTraceDebugger& operator=(const VorTraceDebugger&) = delete;

private:
    log4cxx::LoggerPtr logger_;
    const char* scope_;
};

#endif
