#ifndef SERVERS_ORK_ORKDAEMON_H
#define SERVERS_ORK_ORKDAEMON_H

#include "VorGenericDaemon.h"

#include <ace/SString.h>

#include <cstdint>

namespace ork {

// The session manager process: one per application, started by the
// director (-u <director URL> -i <manager id> -p <client port> -a <app>) or
// without one (-d x). It starts its components in order, registers with the
// director, waits until a shutdown is signalled (by the director, its own
// components, or SIGTERM and SIGINT), and stops them in order.
//
// Exit statuses: 0 after an orderly stop and for -h and -V; 1 for an option
// error and for a start that failed (it is cleaned up first).
class OrkDaemon : public VorGenericDaemon {
public:
    OrkDaemon();

    bool parseArgs(int argc, char** argv) override;
    bool initApp() override;
    void startup() override;
    int cleanup() override;
    void printUsage(const char* programName) override;

private:
    void initHeap();
    // Blocks SIGTERM and SIGINT in this thread and every thread made after,
    // and takes them on one waiting thread that starts the shutdown.
    void takeStopSignals();
    void failedStart(const char* where, const ACE_CString& text);

    ACE_CString m_lumUrl;
    ACE_CString m_orkId;
    ACE_CString m_clientPort;
    bool m_standalone = false;
    int32_t m_heapMmapMax = 0;
};

}  // namespace ork

#endif
