// The installer registry of the core object (at most one installation or
// uninstallation at a time), its housekeeping and the orchestration
// consumers still to unregister.
#include "servers/repositoryService/bax/RepositoryService.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "resource/OrkRUDResManager.h"
#include "base/VorException.h"

#include <log4cxx/logger.h>

#include <vector>

namespace {

typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

// The orchestration answer for a consumer that is not registered.
const int32_t CONSUMER_NOT_REGISTERED = static_cast<int32_t>(0x890080f2u);

int32_t raise(int32_t code, const vor::ArgList& arguments) {
    vor::setLastError(new VorErrorInfo(code, VOR_LOCATION, "", "", arguments));
    return code;
}

}  // namespace

int32_t RepositoryService::addPackageInstaller(const ACE_CString& package, Ref<IPackageInstaller> installer) {
    Guard guard(installerLock_);
    // A lock not taken must not read as a registration.
    if (!guard.locked()) return raise(bax::SERVICE_INIT_FAILED, {});
    auto same = installers_.find(package);
    if (same != installers_.end())
        return raise(bax::INSTALLER_REGISTERED, {runWord(same->second->isInstall()), package});
    if (!installers_.empty()) {
        const auto& [other, registered] = *installers_.begin();
        return raise(bax::INSTALLER_REGISTERED, {runWord(registered->isInstall()), other});
    }
    installers_[package] = installer;
    return 0;
}

int32_t RepositoryService::checkPackageInstaller(const ACE_CString& package) {
    Guard guard(installerLock_);
    if (!guard.locked()) return raise(bax::SERVICE_INIT_FAILED, {});
    auto found = installers_.find(package);
    if (found != installers_.end())
        return raise(bax::INSTALLER_REGISTERED, {runWord(found->second->isInstall()), package});
    return 0;
}

void RepositoryService::removePackageInstaller(const ACE_CString& package) {
    Ref<IPackageInstaller> dropped;
    {
        Guard guard(installerLock_);
        auto found = installers_.find(package);
        if (found == installers_.end()) return;
        dropped = found->second;
        installers_.erase(found);
    }
    // The last reference may go here, with no lock of ours held.
}

void RepositoryService::removeInstallers() {
    std::map<ACE_CString, Ref<IPackageInstaller>> dropped;
    {
        Guard guard(installerLock_);
        dropped.swap(installers_);
    }
    // Released outside the locks: see cleanupPackageInstallers.
}

// An installer's last reference may go when its entry is dropped, and its
// destructor waits for its thread, which may be waiting for the host-table
// lock. So entries are only moved out under the locks and released after
// both locks are free.
void RepositoryService::cleanupPackageInstallers() {
    cleanupConsumers();
    std::vector<Ref<IPackageInstaller>> dropped;
    {
        Guard installerGuard(installerLock_);
        if (!installerGuard.locked()) return;
        for (auto entry = installers_.begin(); entry != installers_.end();) {
            const ACE_CString package = entry->first;
            Ref<IPackageInstaller> installer = entry->second;
            if (!installer->isInitialised()) {
                ++entry;
                continue;
            }
            setHostStateIfTimeout(package, runWord(installer->isInstall()));
            Guard hostGuard(hostLock_);
            if (!hostGuard.locked()) break;
            bool finished = true;
            auto table = hosts_.find(package);
            if (table != hosts_.end())
                for (const auto& [host, record] : table->second)
                    if (!isFinished(record->state)) finished = false;
            if (finished) {
                dropped.push_back(installer);
                entry = installers_.erase(entry);
            } else {
                ++entry;
            }
        }
    }
}

void RepositoryService::addConsumerForCleanup(const ACE_CString& consumerId) {
    Guard guard(consumerLock_);
    for (const ACE_CString& id : consumers_)
        if (id == consumerId) return;
    consumers_.push_back(consumerId);
}

int RepositoryService::cleanupConsumers() {
    Guard guard(consumerLock_);
    if (!guard.locked()) return -1;
    bool kept = false;
    for (auto id = consumers_.begin(); id != consumers_.end();) {
        const int32_t result = RUDResManager::instance()->unregisterConsumer(*id);
        if (result >= 0 || result == CONSUMER_NOT_REGISTERED) {
            delete vor::takeLastError();
            id = consumers_.erase(id);
        } else {
            delete vor::takeLastError();
            kept = true;
            ++id;
        }
    }
    return kept ? -1 : 0;
}
