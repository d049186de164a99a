#ifndef SERVERS_TEP_DAEMON_SERVICEMANAGER_H
#define SERVERS_TEP_DAEMON_SERVICEMANAGER_H

#include <ace/SString.h>

// The instance manager's process-wide service manager. This first form holds
// the process-wide values that service instances read; they are read from
// the environment and the program's own path once, when the instance is made
// (on first use). Version number and binary type come from a program path of
// the form <KELO_HOME>/<version>/<type>/bin/tep.
namespace tep {

class ServiceManager {
public:
    static ServiceManager* instance();

    // The installation root, KELO_HOME.
    const ACE_CString& getKeloHome() const { return keloHome_; }
    const ACE_CString& getHostName() const { return hostName_; }
    // Program search path of service processes: <KELO_HOME>/<version>/<type>/bin,
    // then the inherited PATH, joined by ":".
    const ACE_CString& getEnvPath() const { return envPath_; }
    // Library search path of service processes: the inherited LD_LIBRARY_PATH.
    const ACE_CString& getEnvLibPath() const { return envLibPath_; }
    // Empty when the program path has too few parts.
    const ACE_CString& getKELOVersionNum() const { return versionNum_; }
    const ACE_CString& getKELOBinaryType() const { return binaryType_; }

    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

private:
    ServiceManager();

    ACE_CString keloHome_;
    ACE_CString hostName_;
    ACE_CString versionNum_;
    ACE_CString binaryType_;
    ACE_CString envPath_;
    ACE_CString envLibPath_;
};

}  // namespace tep

#endif
