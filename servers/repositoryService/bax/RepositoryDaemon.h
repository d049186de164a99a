#ifndef BAX_REPOSITORYDAEMON_H
#define BAX_REPOSITORYDAEMON_H

#include "servers/daemon/VorGenericDaemon.h"

#include <ace/Event.h>
#include <ace/SString.h>

#include <cstdint>
#include <memory>

// The repository service's process object: reads its settings from the
// environment and then the command line, fills in the defaults, checks the
// port and the storage root, brings up the core object, the orchestration
// client, the file cache and the audit log, publishes "BAX_DEPLOY" and runs
// the 15-second housekeeping until its stop event. A failed start is logged,
// printed on standard error after message 85002 and thrown: status 1.
class RepositoryDaemon : public VorGenericDaemon {
public:
    RepositoryDaemon();
    ~RepositoryDaemon() noexcept(false) override = default;

    // "h;V;l:p:d:": -h usage, -V banner (both exit 0); an unknown option or
    // one without its value is named, then the usage, exit 1.
    bool parseArgs(int argc, char** argv) override;
    void printUsage(const char* programName) override;
    bool initApp() override;
    void startup() override;
    int cleanup() override;
    void printVersion() override;
    void logVersion() override;

    struct Settings {
        int32_t cacheSize = 0;
        int32_t cacheTimeout = 0;
        int32_t port = 0;
        bool auditLog = false;
        ACE_CString portText;
        ACE_CString storageRoot;
        int32_t hostTimeout = 0;
        ACE_CString logConfigFile;
    };
    const Settings& settings() const { return settings_; }

    // The environment's values, each only when set.
    void readEnvironment();
    // The log configuration path and the storage root when still empty.
    void checkAndSetDefault();
    // The port, then the storage root (created when missing); raises with
    // the event of the first that cannot be used.
    void validateSettings();

    // Leading decimal digits; 0 without any.
    static int32_t leadingNumber(const char* text);

    // The stop event, signalled by the stop request (and SIGTERM/SIGINT).
    ACE_Event* stopEvent() { return stopEvent_.get(); }

private:
    void takeStopSignals();
    void housekeeping();
    ACE_CString productLine() const;

    Settings settings_;
    std::unique_ptr<ACE_Event> stopEvent_;
};

// Holds the address under which the service is published.
class RudConnector {
public:
    virtual ~RudConnector() = default;
    // Keeps the address and registers it as "BAX_DEPLOY"; always 0 (a
    // failure is logged by the orchestration client and the service runs on).
    int registerURL(const ACE_CString& address);

private:
    ACE_CString address_;
};

#endif
