#ifndef SERVERS_LUM_LUMDIRECTOREND_H
#define SERVERS_LUM_LUMDIRECTOREND_H

// Ends the director from an administration worker once the system has been
// shut down: stops the administration listener, flushes the standard
// streams, then ends the process with the status. The messaging and worker
// threads still run inside the process's singletons, so nothing they use is
// torn down under them: the process ends without the exit handlers.
namespace lumadmin {

[[noreturn]] void endDirector(int status);

}  // namespace lumadmin

#endif
