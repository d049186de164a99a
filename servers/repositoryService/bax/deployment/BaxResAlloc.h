#ifndef BAX_BAXRESALLOC_H
#define BAX_BAXRESALLOC_H

#include "resource/IResourceConsumer.h"

#include <ace/SString.h>

#include <cstdint>
#include <mutex>
#include <vector>

class PackageInstaller;

// The resource consumer of one package installer: registers with the
// orchestration client, makes one host record per host of the run, asks for
// one slot per host, decides for each granted slot whether the package can
// go there, and starts the host-side download program "baxdeploy" in a
// container on the granted host. The program's line, environment and work
// folder are handed on with their variable references unexpanded.
class BaxResAlloc : public IResourceConsumer {
public:
    static constexpr const char* DEFAULT_CONSUMER = "/ClusterServices/ANKClusterServices";
    static constexpr const char* DEFAULT_GROUP = "InternalResourceGroup";
    static constexpr const char* PROGRAM = "${ANK_BINDIR}/baxdeploy";
    static constexpr const char* WORK_DIRECTORY = "${ANK_TOP}/wardo/bax/work";
    static constexpr const char* RESOURCE_TYPE = "any";
    static const uint32_t HOUSEKEEPING_SECONDS = 5;

    // Registers, makes the host records and asks for the slots. A failure
    // leaves through a VorException, the consumer unregistered again.
    virtual void init(PackageInstaller* installer, const ACE_CString& packageName, const ACE_CString& consumerId,
                      const ACE_CString& resourceGroupName, const ACE_CString& hostName, const ACE_CString& userName,
                      bool uninstall);
    int32_t onResource(Ref<IXrmRes> resource) override;
    int32_t onReclaimForce(Ref<IXrmRes> resource) override;
    int32_t onReclaimResource(const std::vector<ACE_CString>& hosts, int gracePeriod, bool keepRunning,
                              int releaseOnReclam) override;
    // Starts the download program on the slot's host: 0, or a negative code
    // with its error left as the thread's last error.
    virtual int32_t startContainer(Ref<IXrmRes> resource);
    // Gives the slot back to the orchestration layer.
    virtual void onReleaseResources(Ref<IXrmRes> resource);
    // Unregisters, or leaves the consumer to the core object's later clean-up.
    virtual void cleanup();
    // From now on a granted slot is given back at once.
    void forgetInstaller();
    int32_t getHostCount() const { return hostCount_; }

    // "<program> download <package> -r <type> -t <host>", and " -d " for an uninstallation run.
    static void createRudCmd(const ACE_CString& program, const ACE_CString& packageName, const ACE_CString& hostType,
                             const ACE_CString& hostName, bool uninstall, ACE_CString& command);
    // The container's environment, in its order; the start adds the
    // service credential (ANK_SERVICE_CREDENTIAL) after it.
    static std::vector<ACE_CString> containerEnvironment();

protected:
    bool isPackageAvailable(const ACE_CString& hostType);
    bool isHostInResourceGroup(const ACE_CString& hostName) const;

private:
    void registerWithRud();
    void requestHosts();
    void unregisterWithRud();

    ACE_CString packageName_;
    ACE_CString consumerId_;
    ACE_CString hostName_;
    ACE_CString resourceGroupName_;
    ACE_CString requestGroupName_;
    ACE_CString userName_;
    bool uninstall_ = false;
    bool registered_ = false;
    int32_t hostCount_ = 0;
    std::vector<ACE_CString> hostList_;
    std::vector<ACE_CString> availableTypes_;
    // Not counted; cleared when the installer stops, under the lock that a
    // grant holds while it hands the slot on.
    std::mutex installerLock_;
    PackageInstaller* installer_ = nullptr;
};

#endif
