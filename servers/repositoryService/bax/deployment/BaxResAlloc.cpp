#include "servers/repositoryService/bax/deployment/BaxResAlloc.h"

#include "servers/repositoryService/bax/storage/AppPackageArea.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "common/logging/ErrorLog.h"
#include "servers/repositoryService/bax/storage/ModuleNames.h"
#include "resource/OrkRUDResManager.h"
#include "servers/repositoryService/bax/deployment/PackageInstaller.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <memory>

namespace {

VOR_LOGGER(baxResAllocLogger, "bax.BaxResAlloc")

// Logs the thread's last error, if any, in the error-line form and deletes it.
void logLastError(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(baxResAllocLogger(), level, *error);
}

// The thread's last error, or one of the code when a call failed without one.
IVorErrorInfo* lastErrorOr(int32_t code) {
    IVorErrorInfo* error = vor::takeLastError();
    return error ? error : new VorErrorInfo(code, VOR_LOCATION, "", "", {});
}

}  // namespace

void BaxResAlloc::init(PackageInstaller* installer, const ACE_CString& packageName, const ACE_CString& consumerId,
                       const ACE_CString& resourceGroupName, const ACE_CString& hostName, const ACE_CString& userName,
                       bool uninstall) {
    {
        std::lock_guard<std::mutex> guard(installerLock_);
        installer_ = installer;
    }
    packageName_ = packageName;
    consumerId_ = consumerId;
    resourceGroupName_ = resourceGroupName;
    requestGroupName_ = resourceGroupName;
    hostName_ = hostName;
    userName_ = userName;
    uninstall_ = uninstall;
    if (consumerId_.length() == 0) {
        consumerId_ = DEFAULT_CONSUMER;
        requestGroupName_ = DEFAULT_GROUP;
    }
    if (resourceGroupName_.length() == 0) {
        resourceGroupName_ = DEFAULT_GROUP;
        requestGroupName_ = DEFAULT_GROUP;
    }
    RepositoryService::instance()->cleanupConsumers();
    registerWithRud();
}

void BaxResAlloc::registerWithRud() {
    RUDResManager* manager = RUDResManager::instance();
    if (manager->registerConsumer(this, consumerId_, packageName_, HOUSEKEEPING_SECONDS, 0, true) < 0) {
        std::unique_ptr<IVorErrorInfo> error(lastErrorOr(bax::SERVICE_INIT_FAILED));
        vor::logError(baxResAllocLogger(), log4cxx::Level::getWarn(), *error);
        vor::rethrowError(error.release());
    }
    registered_ = true;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        requestHosts();
        return 0;
    });
    if (result >= 0) return;
    std::unique_ptr<IVorErrorInfo> error(lastErrorOr(result));
    vor::logError(baxResAllocLogger(), log4cxx::Level::getWarn(), *error);
    if (registered_) unregisterWithRud();
    // No cleanup follows a failed init: the core object retries it later.
    if (registered_) RepositoryService::instance()->addConsumerForCleanup(consumerId_);
    vor::rethrowError(error.release());
}

// Steps after the registration; a failure leaves through a VorException.
void BaxResAlloc::requestHosts() {
    RUDResManager* manager = RUDResManager::instance();
    RepositoryService* service = RepositoryService::instance();
    int32_t noted = manager->getHostGroupInfo(resourceGroupName_, hostList_);
    if (hostName_.length()) {
        auto match = std::find_if(hostList_.begin(), hostList_.end(), [&](const ACE_CString& host) {
            return RepositoryService::compareHostName(host, hostName_);
        });
        if (match == hostList_.end()) {
            hostList_.clear();
            delete vor::takeLastError();
            vor::throwError(bax::HOST_REFUSED, "", VOR_LOCATION, {hostName_});
        }
        // The group's spelling of the name.
        hostName_ = *match;
        hostList_.assign(1, hostName_);
    }
    hostCount_ = static_cast<int32_t>(hostList_.size());
    if (hostCount_ > 0) {
        for (const ACE_CString& host : hostList_) {
            service->resetCancelErrorStatus(packageName_, host);
            service->resetStatus(packageName_, host,
                                 uninstall_ ? RepositoryService::INSTALLED : RepositoryService::UNINSTALLED);
            service->createHMElement(packageName_, host, userName_, nullptr, uninstall_);
        }
        uint32_t slots = static_cast<uint32_t>(hostCount_);
        if (requestGroupName_ != resourceGroupName_) {
            std::vector<ACE_CString> requestHosts;
            manager->getHostGroupInfo(requestGroupName_, requestHosts);
            slots = static_cast<uint32_t>(requestHosts.size());
        }
        noted = manager->getResources(consumerId_, 1, std::max<uint32_t>(slots, 1), "", requestGroupName_,
                                      RESOURCE_TYPE, 1);
        if (noted < 0) {
            // The hosts' records were made for this run: without slots they
            // end with the reason instead of staying ALLOCATING until the next.
            IVorErrorInfo* error = lastErrorOr(noted);
            for (const ACE_CString& host : hostList_)
                service->updateHMStatus(packageName_, host, userName_, RepositoryService::ERROR, error, uninstall_);
            vor::rethrowError(error);
        }
    }
    if (noted < 0) vor::rethrowError(lastErrorOr(noted));
}

void BaxResAlloc::unregisterWithRud() {
    if (RUDResManager::instance()->unregisterConsumer(consumerId_) >= 0) {
        registered_ = false;
        return;
    }
    logLastError(log4cxx::Level::getDebug());
}

void BaxResAlloc::cleanup() {
    forgetInstaller();
    if (registered_) unregisterWithRud();
    if (registered_) RepositoryService::instance()->addConsumerForCleanup(consumerId_);
}

void BaxResAlloc::forgetInstaller() {
    std::lock_guard<std::mutex> guard(installerLock_);
    installer_ = nullptr;
}

int32_t BaxResAlloc::onResource(Ref<IXrmRes> resource) {
    if (!resource) return 0;
    IVorErrorInfo* failure = nullptr;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        const ACE_CString host = resource->getName();
        const ACE_CString type = resource->getOsType();
        const bool available = isPackageAvailable(type);
        if (available && isHostInResourceGroup(host)) {
            LOG4CXX_DEBUG(baxResAllocLogger(), "Deploying resource for host: " << host.c_str());
            std::lock_guard<std::mutex> guard(installerLock_);
            if (installer_) {
                installer_->deployNextHost(resource);
                return 0;
            }
            // The run has ended; the slot goes back below.
        }
        LOG4CXX_DEBUG(baxResAllocLogger(), "Releasing resource for host: " << host.c_str());
        int32_t code = 0;
        if (!available) {
            VOR_GUARDED([&]() -> int32_t {
                vor::throwError(bax::NO_PACKAGE_FOR_TYPE, "", VOR_LOCATION, {packageName_, host, type});
            });
            failure = vor::takeLastError();
            code = bax::NO_PACKAGE_FOR_TYPE;
            RepositoryService::instance()->updateHMStatus(packageName_, host, userName_, RepositoryService::ERROR,
                                                          failure, uninstall_);
            LOG4CXX_DEBUG(baxResAllocLogger(), "No package available for host: " << host.c_str());
        }
        onReleaseResources(resource);
        return code;
    });
    if (result >= 0) return result;
    if (!failure) failure = lastErrorOr(result);
    vor::logError(baxResAllocLogger(), log4cxx::Level::getWarn(), *failure);
    vor::setLastError(failure);
    return result;
}

int32_t BaxResAlloc::onReclaimForce(Ref<IXrmRes>) {
    LOG4CXX_TRACE(baxResAllocLogger(), "BaxResAlloc::onReclaimForce");
    return 0;
}

int32_t BaxResAlloc::onReclaimResource(const std::vector<ACE_CString>&, int, bool, int) {
    LOG4CXX_TRACE(baxResAllocLogger(), "BaxResAlloc::onReclaimResource");
    return 0;
}

bool BaxResAlloc::isPackageAvailable(const ACE_CString& hostType) {
    if (uninstall_) return true;
    if (std::find(availableTypes_.begin(), availableTypes_.end(), hostType) != availableTypes_.end()) return true;
    const ACE_CString area = bax::packageArea(RepositoryService::instance()->getStorageRoot());
    ACE_CString file;
    // A type that is not one plain name never names a folder of the area.
    const bool typed = bax::isPlainName(hostType) &&
                       baxmanagerutils::findFile(bax::pathIn(area, bax::packageKey(packageName_, hostType)), file) == 0;
    if (!typed && baxmanagerutils::findFile(bax::pathIn(area, packageName_), file) != 0) return false;
    availableTypes_.push_back(hostType);
    return true;
}

bool BaxResAlloc::isHostInResourceGroup(const ACE_CString& hostName) const {
    for (const ACE_CString& host : hostList_)
        if (RepositoryService::compareHostName(hostName, host)) return true;
    return false;
}

void BaxResAlloc::createRudCmd(const ACE_CString& program, const ACE_CString& packageName, const ACE_CString& hostType,
                               const ACE_CString& hostName, bool uninstall, ACE_CString& command) {
    command = program + " download " + packageName + " -r " + hostType + " -t " + hostName;
    if (uninstall) command += " -d ";
}

std::vector<ACE_CString> BaxResAlloc::containerEnvironment() {
    return {"ANK_TOP=${ANK_TOP}",         "KELO_HOME=${ANK_TOP}/kelo",         "ANK_BINDIR=${ANK_BINDIR}",
            "ANK_LIBDIR=${ANK_LIBDIR}",   "ANK_SERVERDIR=${ANK_SERVERDIR}", "ANK_LOCAL_CONFDIR=${ANK_LOCAL_CONFDIR}"};
}

int32_t BaxResAlloc::startContainer(Ref<IXrmRes> resource) {
    const ACE_CString type = resource->getOsType();
    const ACE_CString host = resource->getName();
    ACE_CString command;
    createRudCmd(PROGRAM, packageName_, type, host, uninstall_, command);
    LOG4CXX_DEBUG(baxResAllocLogger(), "Starting: " << command.c_str() << " on host: " << host.c_str()
                                         << " type: " << type.c_str());
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        // The download logs on to this service with the service's credential.
        std::vector<ACE_CString> environment = containerEnvironment();
        environment.push_back(ACE_CString("ANK_SERVICE_CREDENTIAL=") + RUDResManager::instance()->getCredential());
        return RUDResManager::instance()->provisionAs(command, environment, "", WORK_DIRECTORY, resource);
    });
    if (result >= 0) return result;
    // Logged here, and left as the last error for the host's record.
    IVorErrorInfo* error = lastErrorOr(result);
    vor::logError(baxResAllocLogger(), log4cxx::Level::getWarn(), *error);
    vor::setLastError(error);
    return result;
}

void BaxResAlloc::onReleaseResources(Ref<IXrmRes> resource) {
    if (RUDResManager::instance()->release(resource) < 0) logLastError(log4cxx::Level::getAll());
}
