#include "servers/repositoryService/bax/deployment/PackageInstaller.h"

#include "servers/repositoryService/bax/deployment/BaxResAlloc.h"
#include "interfaces/repository/DplStatusList.h"
#include "common/logging/ErrorLog.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/OS_NS_sys_time.h>
#include <log4cxx/logger.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace {

VOR_LOGGER(packageInstallerLogger, "bax.PackageInstaller")

typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

const int STOP_WAIT_SECONDS = 15;

}  // namespace

PackageInstaller::PackageInstaller(BaxResAlloc* resourceConsumer)
    : resourceConsumer_(resourceConsumer ? resourceConsumer : new BaxResAlloc()) {}

PackageInstaller::~PackageInstaller() {
    cleanup();
    // The consumer may outlive this installer (its unregistration failed):
    // it must not hand a later grant to a gone installer.
    resourceConsumer_->forgetInstaller();
}

void PackageInstaller::init(const ACE_CString& packageName, const ACE_CString& userName,
                            const ACE_CString& consumerId, const ACE_CString& resourceGroupName,
                            const ACE_CString& hostName, bool uninstall) {
    packageName_ = packageName;
    userName_ = userName;
    consumerId_ = consumerId;
    resourceGroupName_ = resourceGroupName;
    hostName_ = hostName;
    uninstall_ = uninstall;
    resourceConsumer_->init(this, packageName, consumerId, resourceGroupName, hostName, userName, uninstall);
    open();
    initialised_ = true;
}

int PackageInstaller::open(void*) {
    if (activate(THR_NEW_LWP | THR_JOINABLE, 1) == -1) {
        LOG4CXX_DEBUG(packageInstallerLogger(), "thread start error: " << std::strerror(errno));
        return -1;
    }
    return 0;
}

int PackageInstaller::close(u_long) {
    LOG4CXX_TRACE(packageInstallerLogger(), "PackageInstaller::close");
    return 0;
}

int PackageInstaller::svc() {
    while (!stopRequested_) {
        ACE_Message_Block* message = nullptr;
        ACE_Time_Value deadline = ACE_OS::gettimeofday() + ACE_Time_Value(1);
        if (getq(message, &deadline) == -1) {
            if (errno != EWOULDBLOCK) break;
            if (!stopRequested_) deployNextHost(nullptr);
            continue;
        }
        const bool stop = message->total_size() == 0;
        message->release();
        if (stop) break;
    }
    exitEvent_.signal();
    return 0;
}

void PackageInstaller::deployNextHost(Ref<IXrmRes> resource) {
    Guard guard(hostStartLock_);
    if (!guard.locked()) return;
    RepositoryService* service = RepositoryService::instance();
    if (resource) {
        const ACE_CString host = resource->getName();
        const bool allocated = service->createHMElement(packageName_, host, userName_, resource, uninstall_);
        LOG4CXX_DEBUG(packageInstallerLogger(), "Allocated host: " << host.c_str() << "reset state: " << (allocated ? 1 : 0));
    }
    const int32_t active = getActiveHosts();
    if (active >= MAX_ACTIVE_HOSTS) {
        LOG4CXX_LOG(packageInstallerLogger(), log4cxx::Level::getAll(), "Downloading hosts limited to: " << active);
        return;
    }
    for (int32_t started = active; started < MAX_ACTIVE_HOSTS; ++started) {
        Ref<IXrmRes> next = service->getXRMByStatus(packageName_, RepositoryService::ALLOCATED);
        if (!next) break;
        const ACE_CString host = next->getName();
        LOG4CXX_DEBUG(packageInstallerLogger(), "Found deployment host: " << host.c_str());
        service->updateHMStatus(packageName_, host, userName_, RepositoryService::WAITING, nullptr, uninstall_);
        if (resourceConsumer_->startContainer(next) < 0) {
            // The record keeps why the start failed.
            std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            service->updateHMStatus(packageName_, host, userName_, RepositoryService::ERROR, error.get(), uninstall_);
        }
    }
    releaseResources(uninstall_ ? RepositoryService::UNINSTALLED : RepositoryService::INSTALLED);
    releaseResources(RepositoryService::ERROR);
}

int32_t PackageInstaller::getActiveHosts() {
    std::unique_ptr<DplStatusList> list(RepositoryService::instance()->getHMStatus(packageName_, 0));
    int32_t count = 0;
    for (int32_t i = 0; list && i < list->getCount(); ++i) {
        const ACE_CDR::ULong state = list->getEntry(i)->state;
        if (state == RepositoryService::WAITING || state == RepositoryService::DOWNLOADING) ++count;
    }
    LOG4CXX_DEBUG(packageInstallerLogger(), "Actively downloading hosts: " << count);
    return count;
}

void PackageInstaller::releaseResources(int32_t state) {
    RepositoryService* service = RepositoryService::instance();
    for (Ref<IXrmRes> resource = service->getXRMByStatus(packageName_, state); resource;
         resource = service->getXRMByStatus(packageName_, state)) {
        if (service->clearXRM(packageName_, resource->getName()) < 0) return;
        resourceConsumer_->onReleaseResources(resource);
    }
}

void PackageInstaller::cleanup() {
    if (!initialised_.exchange(false)) return;
    resourceConsumer_->cleanup();
    stopRequested_ = true;
    ACE_Message_Block* stop = new (std::nothrow) ACE_Message_Block(size_t(0));
    if (stop == nullptr) {
        // The thread still ends: it reads the stop flag at its next tick.
        LOG4CXX_DEBUG(packageInstallerLogger(), "Failed to put input message into queue, failed to alloc.");
    } else {
        stop->msg_priority(1);
        ACE_Time_Value now = ACE_OS::gettimeofday();
        if (putq(stop, &now) == -1) stop->release();
    }
    const ACE_Time_Value deadline = ACE_OS::gettimeofday() + ACE_Time_Value(STOP_WAIT_SECONDS);
    exitEvent_.wait(&deadline, 1);
    // Never outlives its installer.
    wait();
}
