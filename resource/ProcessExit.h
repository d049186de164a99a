#ifndef RESOURCE_PROCESSEXIT_H
#define RESOURCE_PROCESSEXIT_H

// How this subsystem ends its process when it cannot go on (orchestration
// daemon gone at registration, failed logon, failed connection or logon
// check, vanished allocation): the log appenders are flushed and closed,
// then the process ends at once with status 1, the status of a daemon
// stopping on an error. No static destructor runs: the caller may be the
// timer or the orchestration thread while other threads still use them.
namespace resmngr {

[[noreturn]] void exitProcess();

}  // namespace resmngr

#endif
