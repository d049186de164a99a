#ifndef SERVERS_LUM_LUMDAEMON_H
#define SERVERS_LUM_LUMDAEMON_H

#include "servers/daemon/VorGenericDaemon.h"

#include <ace/SString.h>

#include <cstdint>

// The director's process object: collects its settings from the command line
// and then the environment (the environment wins), checks the two ports and
// the profile directory, sets up the audit log, initialises and starts the
// four managers in a fixed order, reports that the director is up and parks
// the main thread until a stop signal. A failure is logged, printed on
// standard error after message 25244 and thrown: the process ends with 1.
//
// Where each topic lives: LumDaemon.cpp the options, start-up, the managers
// and the stop signals; LumDaemonSettings.cpp the environment and the
// checks of the settings; LumAuditLog.cpp the audit log. The one state,
// `settings_`, is written by parseArgs, readEnvironment and validateSettings
// (which turns the port texts into ports), in that order; everything after
// only reads it.
class LumDaemon : public VorGenericDaemon {
public:
    LumDaemon();
    ~LumDaemon() noexcept(false) override = default;

    // "h;V;a:n:s:l:p:x:": -h usage (0), -V version (0), -a admin port,
    // -s SDK port, -n admin threads, -l logging configuration, -p profile
    // directory, -x profile schema; anything else: usage and status 1.
    bool parseArgs(int argc, char** argv) override;
    bool initApp() override;
    void startup() override;
    int cleanup() override;
    void printUsage(const char* programName) override;

    // The settings as read (for tests of the reading rules).
    struct Settings {
        ACE_CString driver, driverArgument, driverOptions;  // LUM_SDK_TRANSPORT*
        bool driverSet = false, driverArgumentSet = false, driverOptionsSet = false;
        ACE_CString adminPortText;
        int32_t adminPort = 0;
        ACE_CString sdkPortText;
        int32_t sdkPort = 0;
        ACE_CString clientTransport, clientTransportArgument, clientTransportOptions;  // SDK_TRANSPORT*
        ACE_CString orkTransport, orkTransportArgument, orkTransportOptions;           // ORK_SDK_TRANSPORT*
        int32_t adminThreads = 0;
        // Seconds: a silent administration connection is closed, a request
        // waiting for session managers is given up (not positive: default).
        int32_t adminIoTimeout = 0;
        int32_t adminRequestTimeout = 0;
        int32_t adminRegLockWait = 0;
        // The administration port's limits (not positive: default): the
        // seconds a request has to arrive whole and its answer to be
        // written, the open connections in all and per peer address, and a
        // request body's bytes.
        int32_t adminRequestDeadline = 0;
        int32_t adminMaxConnections = 0;
        int32_t adminMaxPeerConnections = 0;
        int32_t adminMaxRequestBytes = 0;
        bool auditLogOn = false;
        // LUM_ADMIN_SOAP12_ANSWERS=on: SOAP 1.2 requests get SOAP 1.2 answers.
        bool adminSoap12Answers = false;
        ACE_CString profileDirectory;
        ACE_CString profileSchema;
        ACE_CString logConfigFile;
    };
    const Settings& settings() const { return settings_; }

    // Reads the environment over the command-line values, then applies the
    // KELO_HOME defaults of the logging file and the profile directory.
    void readEnvironment();
    // The admin port, the SDK port, then the profile directory; raises with
    // the event of the first that cannot be used.
    void validateSettings();
    // Never fails the start-up: without a usable directory there is no audit log.
    void initAuditLog();

private:
    // SIGTERM and SIGINT, whichever thread takes them, go to the main
    // thread's wait in serveUntilStopped.
    static void takeStopSignals();
    void initManagers();
    // The running director's main thread: the first stop signal shuts the
    // system down as the administration's shut-down does (the applications
    // told, their session managers released, the process ended with status
    // 0); a second one ends the director at once.
    void serveUntilStopped();
    void storeConfigurationKeys();

    Settings settings_;
};

#endif
