#ifndef SERVERS_TEP_DAEMON_TEPDAEMON_H
#define SERVERS_TEP_DAEMON_TEPDAEMON_H

#include "servers/daemon/VorGenericDaemon.h"

#include <ace/SString.h>

// The instance manager process: started by a session manager with
// -u <session manager URL> -i <instance manager id> [-a <application>]
// [-l <logging configuration>], it brings up logging, the catalogue,
// messaging (one thread) and the XML parser, runs the service manager until
// it is deregistered or its link fails, and cleans up.
//
// SIGTERM and SIGINT stop it in order, as a Deregister does (the one that
// its starter sends while it is already stopping changes nothing), so that
// it ends with 0 and gives back its log index.
//
// Exit statuses: 0 for -h, -V, after a Deregister and after SIGTERM or
// SIGINT; 1 for a wrong command line, a failed start, and a stop caused by a
// link failure.
namespace tep {

class Daemon : public VorGenericDaemon {
public:
    Daemon();

    bool parseArgs(int argc, char** argv) override;
    bool initApp() override;
    void startup() override;
    int cleanup() override;
    void printUsage(const char* programName) override { usage(programName); }
    // "Usage: <program> [-h] [-V] <-u OrkURL> <-i Id>" on standard output.
    void usage(const char* programName);

private:
    // Blocks the stop signals in every thread made from here on; a stop
    // signal that comes meanwhile waits, pending, for the watcher.
    void blockStopSignals();
    // Waits for the stop signals on a thread of their own. Only once the
    // logging is set up: the watcher logs each signal it takes.
    void watchStopSignals();
    bool stopSignalsBlocked_ = false;

    ACE_CString id_;
    ACE_CString url_;
    ACE_CString programPath_;
};

}  // namespace tep

#endif
