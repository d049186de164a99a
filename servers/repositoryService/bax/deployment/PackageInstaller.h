#ifndef BAX_PACKAGEINSTALLER_H
#define BAX_PACKAGEINSTALLER_H

#include "servers/repositoryService/bax/IPackageInstaller.h"
#include "resource/IXrmRes.h"

#include <ace/Auto_Event.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>
#include <ace/Task.h>

#include <atomic>
#include <cstdint>

class BaxResAlloc;

// Carries out one installation or uninstallation run of one application
// package: its resource consumer leases the hosts, and its thread starts the
// host-side download program on leased hosts, at most four hosts of the
// package in WAITING or DOWNLOADING at a time, and gives back the lease of
// every host that finished. The outcome of each host lives in the core
// object's host table; the core object drops the installer once every host
// is final, and the last reference stops the run.
class PackageInstaller : public ACE_Task<ACE_MT_SYNCH>, public IPackageInstaller {
public:
    // The hosts a run may have in WAITING or DOWNLOADING at once.
    static const int32_t MAX_ACTIVE_HOSTS = 4;

    // The consumer is made here; null makes a BaxResAlloc.
    explicit PackageInstaller(BaxResAlloc* resourceConsumer = nullptr);
    ~PackageInstaller() override;

    // Registers the consumer, makes the host records, asks for the hosts and
    // starts the thread. The consumer's failure leaves through a VorException
    // with the installer not initialised and no thread.
    virtual void init(const ACE_CString& packageName, const ACE_CString& userName, const ACE_CString& consumerId,
                      const ACE_CString& resourceGroupName, const ACE_CString& hostName, bool uninstall);
    // Unregisters the consumer and stops the thread (it ends before this
    // returns). Does nothing when not initialised.
    virtual void cleanup();
    // Records a granted host (resource not null), then starts downloads on
    // ALLOCATED hosts up to the limit and gives back finished hosts' leases.
    virtual void deployNextHost(Ref<IXrmRes> resource);

    bool isInstall() const override { return !uninstall_; }
    bool isInitialised() const override { return initialised_; }

    int open(void* arguments = nullptr) override;
    int close(u_long flags = 0) override;
    int svc() override;

private:
    int32_t getActiveHosts();
    void releaseResources(int32_t state);

    std::atomic<bool> initialised_{false};
    // Read at every tick: the thread also ends when no stop message could be made.
    std::atomic<bool> stopRequested_{false};
    bool uninstall_ = false;
    ACE_CString packageName_;
    ACE_CString consumerId_;
    ACE_CString resourceGroupName_;
    ACE_CString hostName_;
    ACE_CString userName_;
    Ref<BaxResAlloc> resourceConsumer_;
    ACE_Recursive_Thread_Mutex hostStartLock_;
    ACE_Auto_Event exitEvent_;
};

#endif
