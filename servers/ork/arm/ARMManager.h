#ifndef SERVERS_ORK_ARMMANAGER_H
#define SERVERS_ORK_ARMMANAGER_H

#include "servers/ork/contracts/IARM.h"

#include <ace/SString.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// Error codes of the look-up (argument: the application name).
const int32_t ARM_NAME_EMPTY = static_cast<int32_t>(0x89007d01);     // 32001
const int32_t ARM_NOT_FOUND = static_cast<int32_t>(0x89007d02);      // 32002
const int32_t ARM_NO_APP_PROFILE = static_cast<int32_t>(0x89007d04); // 32004
const int32_t ARM_SHUTTING_DOWN = static_cast<int32_t>(0x89007d2c);  // 32044

class TepConnectionManager;

// The process-wide registry of application resource managers, one per
// application, by application name. Results are 0, or a negative code with
// the error as the thread's last error. One recursive lock guards the table
// and is held across every call into a resource manager made from here
// (creation and start-up recovery included). Once the process has begun to
// shut down, both forms of getARM fail with ARM_SHUTTING_DOWN.
class ARMManager {
public:
    ARMManager(const ARMManager&) = delete;
    ARMManager& operator=(const ARMManager&) = delete;
    // Who asks for a resource manager by profile: the director link's
    // prestart and restart, or a client's session request.
    enum Requester { DIRECTOR_LINK, CLIENT };

    // Made on first use and kept until the process ends.
    static ARMManager* instance();

    // How the process serves: without a director (standalone) a client may
    // have the resource manager of the served application made; under a
    // director only the director link makes them.
    void setServingRules(bool standalone, const ACE_CString& application);
    // What asks the process to shut down once no application is left (the
    // director connector's shutdown); returns its code. `failed`: the only
    // application could not be set up (its folder cannot be written, for
    // one), so the process ends as a failure.
    void setShutdownRequest(std::function<int32_t(bool failed)> request);

    // The application's resource manager: ARM_NAME_EMPTY or ARM_NOT_FOUND
    // when there is none to give.
    int32_t getARM(const ACE_CString& applicationName, Ref<IARM>& arm);
    // Finds the resource manager of the profile's application or, when the
    // requester may, makes and starts it (a requester that may not gets
    // ARM_NOT_FOUND). A failed start while no other application is served
    // shuts the process down.
    int32_t getARM(Ref<IApplicationProfile> profile, Ref<IARM>& arm, Requester requester);

    // The director disables the application: its resource manager is taken
    // out of service and forgotten; when none is left (or none was there)
    // the process is to shut down (shutdownWanted, and the flag is set).
    // ARM_NOT_FOUND for an application not served while others are.
    int32_t disableArm(const ACE_CString& applicationName, bool& shutdownWanted);
    // Takes the application out of service when nothing but the manager's
    // own collaborators holds its resource manager; 0 and nothing done otherwise.
    int32_t shutdownApplication(const ACE_CString& applicationName);
    void timerExpired(const ACE_CString& applicationName);
    // The shutdown negotiation: always agrees and sets the flag; the rollback clears it.
    int32_t notifyAboutShutdown(bool& agreed);
    int32_t shutdownRollBack();
    bool isShuttingDown();

    void startup() {}
    // Takes every resource manager out of service and forgets it.
    void cleanup();
    // Every resource manager's state at INFO.
    void dump();

    // The instance-manager connections, which the resource managers made
    // from now on enter their instance managers with, and their listener's
    // address, for the instance managers' command lines.
    void setTepListener(TepConnectionManager& connections);
    const ACE_CString& getTepListenUrl() const { return tepListenUrl_; }

private:
    ARMManager() = default;

    Ref<IARM> findARM(const ACE_CString& applicationName);
    void removeARM(const ACE_CString& applicationName);
    void findOrCreate(const Ref<IApplicationProfile>& profile, Ref<IARM>& arm, Requester requester);
    void requestShutdown(bool failed);

    std::map<ACE_CString, Ref<IARM>> arms_;
    std::recursive_mutex lock_;
    ACE_CString tepListenUrl_;
    // Null until set: the process's.
    TepConnectionManager* tepConnections_ = nullptr;
    bool shuttingDown_ = false;
    bool standalone_ = false;
    ACE_CString servedApplication_;
    std::function<int32_t(bool failed)> shutdownRequest_;
};

#endif
