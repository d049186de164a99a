#ifndef SERVERS_ORK_ARMMANAGER_H
#define SERVERS_ORK_ARMMANAGER_H

#include "IARM.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>

// Error codes of the look-up (argument: the application name).
const int32_t ARM_NAME_EMPTY = static_cast<int32_t>(0x89007d01);     // 32001
const int32_t ARM_NOT_FOUND = static_cast<int32_t>(0x89007d02);      // 32002

// The process-wide registry of application resource managers, one per
// application, by application name. Results are 0, or a negative code with
// the error as the thread's last error.
class ARMManager {
public:
    // Made on first use and kept until the process ends.
    static ARMManager* instance();

    // The application's resource manager: ARM_NAME_EMPTY or ARM_NOT_FOUND
    // when there is none to give.
    int32_t getARM(const ACE_CString& applicationName, Ref<IARM>& arm);
    // Finds the resource manager of the profile's application or makes it.
    int32_t getARM(Ref<IApplicationProfile> profile, Ref<IARM>& arm);

    // The instance-manager listener's address, for the instance managers' command lines.
    void setTepListenUrl(const ACE_CString& address);
    const ACE_CString& getTepListenUrl() const { return tepListenUrl_; }

    void startup() {}
    // Forgets every resource manager.
    void cleanup();

    // The director disables the application: its resource manager is
    // forgotten; when none is left (or none was there) the process is to
    // shut down (shutdownWanted, and the shutting-down flag is set).
    // ARM_NOT_FOUND for an application not served while others are.
    int32_t disableArm(const ACE_CString& applicationName, bool& shutdownWanted);
    // The shutdown negotiation: always agrees and sets the flag; the rollback clears it.
    int32_t notifyAboutShutdown(bool& agreed);
    int32_t shutdownRollBack();
    bool isShuttingDown();

private:
    ARMManager() = default;

    std::recursive_mutex lock_;
    std::map<ACE_CString, Ref<IARM>> arms_;
    ACE_CString tepListenUrl_;
    bool shuttingDown_ = false;
};

#endif
