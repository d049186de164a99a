// Registering, updating and removing applications: each keeps the registry
// entry, the stored profile, the repository's package links and (removal)
// the history files in step.
#include "servers/lum/registry/ApplicationRegistration.h"

#include "servers/lum/registry/BaxPackageSync.h"
#include "servers/lum/registry/ProfileChecks.h"
#include "common/logging/ErrorLog.h"
#include "servers/lum/registry/HistoryController.h"
#include "servers/lum/contracts/IOrkManager.h"
#include "base/KeloI18n.h"
#include "servers/lum/support/LumErrors.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <ace/UUID.h>
#include <log4cxx/logger.h>

#include <memory>

namespace {

VOR_LOGGER(configManagerRegistrationLogger, "lum.configManager.LumConfigManager")

const int32_t MSG_DISABLE_FIRST = 25268;

// A new version-1 UUID in its 36-character text form (ACE's standard
// variant, which appends nothing to the text).
ACE_CString newProfileGuid() {
    ACE_Utils::UUID uuid;
    ACE_Utils::UUID_GENERATOR::instance()->generate_UUID(uuid, 0x0001, 0x80);
    return ACE_CString(uuid.to_string()->c_str());
}

// The thread's last error, logged at the level; it stays the last error.
[[noreturn]] void raiseLogged(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(configManagerRegistrationLogger(), level, *error);
    vor::rethrowError(error.release());
}

void configManagerRegistrationLogAndDropLastError(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(configManagerRegistrationLogger(), level, *error);
}

ACE_CString consumerIdOf(const char* scope, const ACE_CString& profile, const ACE_CString& name) {
    ACE_CString consumerId;
    if (!VorXmlUtil::getAttributeFromText(profile, "Consumer", "consumerId", consumerId) || consumerId.length() == 0) {
        LOG4CXX_DEBUG(configManagerRegistrationLogger(), scope << ": "
                                                               << "App profile corrupted: " << profile.c_str());
        LOG4CXX_WARN(configManagerRegistrationLogger(),
                     scope << ": "
                           << "Consumer id cannot be empty in the application profile.");
        vor::throwError(lum::CONSUMER_ID_MISSING, "", VOR_LOCATION, {ACE_CString(), name});
    }
    return consumerId;
}

// Connects the package synchronisation and stamps the text; raises.
void synchronisePackages(BaxPackageSync& packages, const ACE_CString& consumerId, const VorData& credential,
                         ACE_CString& profile) {
    if (packages.init(consumerId, credential) < 0 || packages.doPackageVersion(profile) < 0)
        vor::rethrowError(vor::takeLastError());
}

}  // namespace

int32_t ApplicationRegistration::addAppProfile(ACE_CString& profile, ACE_CString& name, ACE_CString& status,
                                               const VorData& credential) {
    const char* scope = "ConfigManager::addAppProfile()";
    Ref<BaxPackageSync> packages;
    Ref<IApplication> application;
    int32_t rc = VOR_GUARDED([&]() -> int32_t {
        parts_.storage->validateApplicationProfile(profile);
        ProfileChecks::checkAppProfile(profile);
        name = ACE_CString();
        if (!VorXmlUtil::getAttributeFromText(profile, "Consumer", "applicationName", name) || name.length() == 0) {
            LOG4CXX_DEBUG(configManagerRegistrationLogger(), scope << ": "
                                                                   << "No app name defined in app profile. "
                                                                   << profile.c_str());
            LOG4CXX_WARN(configManagerRegistrationLogger(),
                         scope << ": "
                               << "Application name not defined in the application profile.");
            vor::throwError(lum::APPLICATION_NAME_MISSING, "", VOR_LOCATION);
        }
        ProfileChecks::checkAppNameReserved(name);
        const ACE_CString consumerId = consumerIdOf(scope, profile, name);
        Ref<IApplication> existing = parts_.applications.find(name);
        if (existing) {
            ACE_CString extra;
            if (existing->isEnabled() || existing->isSaveWorkload())
                KeloI18n::instance()->i18n(MSG_DISABLE_FIRST, extra);
            LOG4CXX_WARN(configManagerRegistrationLogger(), scope << ": "
                                                                  << "An application with the name: " << name.c_str()
                                                                  << " already exists.");
            vor::throwError(lum::APPLICATION_EXISTS, "", VOR_LOCATION, {name, extra});
        }
        // The repository is asked first: its wait must not hold the
        // consumer lock, which enabling takes too.
        packages = new (std::nothrow) BaxPackageSync();
        if (packages) synchronisePackages(*packages, consumerId, credential, profile);

        // From the choice of the status to the save, no other application
        // of the consumer can become enabled.
        std::lock_guard<std::mutex> consumerGuard(parts_.consumerLock);
        Ref<IApplication> holder = parts_.applications.findByConsumer(consumerId, true);
        status = holder ? "disablednotsaveworkload" : "enabled";
        entries_.addApplication(application, name, profile, status);
        if (!application) {
            LOG4CXX_WARN(configManagerRegistrationLogger(), scope << ": "
                                                                  << "Failed to add application: " << name.c_str());
            vor::throwError(lum::APPLICATION_ADD_FAILED, "", VOR_LOCATION, {name});
        }
        const ACE_CString guid = newProfileGuid();
        if (parts_.storage->updateApplicationProfileGuid(profile, guid) < 0) vor::rethrowError(vor::takeLastError());
        application->setAppProfile(profile);
        application->setProfileGuid(guid);
        entries_.applyProfileVersion(profile, application);
        if (status == "enabled" && parts_.orkManager->registerConsumer(application, 0) < 0) {
            status = "disablednotsaveworkload";
            application->setStatus(status);
            configManagerRegistrationLogAndDropLastError(log4cxx::Level::getWarn());
            LOG4CXX_DEBUG(configManagerRegistrationLogger(),
                          scope << ": "
                                << "Failed to register consumer " << consumerId.c_str()
                                << ". Set app status to disable for application  " << name.c_str());
        }
        if (parts_.storage->saveApplicationProfile(name, status, profile) < 0) raiseLogged(log4cxx::Level::getWarn());
        if (status == "disablednotsaveworkload" || status == "disabledsaveworkload") status = "disabled";
        entries_.applyPreStart(application, profile);
        return 0;
    });
    if (rc < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        // An entry without its stored profile would block its name and keep
        // its clean-up running: every failure after it was made takes it out.
        if (application) entries_.withdrawApplication(application, name);
        if (packages && packages->undoPackageVersion(profile) < 0)
            configManagerRegistrationLogAndDropLastError(log4cxx::Level::getError());
        rc = VOR_GUARDED([&]() -> int32_t { vor::rethrowError(error.release()); });
    }
    return rc;
}

int32_t ApplicationRegistration::updateAppProfile(const ACE_CString& name, ACE_CString& profile,
                                                  Ref<IApplication>& application, const VorData& credential) {
    const char* scope = "ConfigManager::updateAppProfile()";
    application = parts_.applications.find(name);
    if (profile.length() == 0 && application) application->getAppProfile(profile);
    if (!application) {
        LOG4CXX_WARN(configManagerRegistrationLogger(), scope << ": "
                                                              << "An application with the name: " << name.c_str()
                                                              << " not exist.");
        vor::throwError(lum::APPLICATION_NOT_FOUND, "", VOR_LOCATION, {name});
    }
    ProfileChecks::checkAppNameReserved(name);
    if (profile.length() == 0) {
        LOG4CXX_WARN(configManagerRegistrationLogger(), scope << ": "
                                                              << "An application with the name: " << name.c_str()
                                                              << " corrupted.");
        vor::throwError(lum::APPLICATION_CORRUPTED, "", VOR_LOCATION, {name});
    }
    const ACE_CString consumerId = consumerIdOf(scope, profile, name);
    const ACE_CString registered = application->consumerId();
    if (consumerId != registered) {
        LOG4CXX_WARN(configManagerRegistrationLogger(), scope << ": "
                                                              << "An application with the name: " << name.c_str()
                                                              << " already registered under consumer "
                                                              << registered.c_str());
        vor::throwError(lum::CONSUMER_CHANGED, "", VOR_LOCATION, {name, registered, consumerId});
    }
    parts_.storage->validateApplicationProfile(profile);
    ProfileChecks::checkAppProfile(profile);
    ACE_CString status;
    application->getStatus(status);
    if (parts_.storage->addAppProfileToCleanupDir(application) < 0) vor::rethrowError(vor::takeLastError());
    const ACE_CString guid = newProfileGuid();
    if (parts_.storage->updateApplicationProfileGuid(profile, guid) < 0) vor::rethrowError(vor::takeLastError());
    Ref<BaxPackageSync> packages(new (std::nothrow) BaxPackageSync());
    if (packages) synchronisePackages(*packages, consumerId, credential, profile);
    if (parts_.storage->saveApplicationProfile(name, status, profile) < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (packages && packages->undoPackageVersion(profile) < 0)
            configManagerRegistrationLogAndDropLastError(log4cxx::Level::getError());
        if (error) vor::logError(configManagerRegistrationLogger(), log4cxx::Level::getWarn(), *error);
        vor::rethrowError(error.release());
    }
    application->setName(name);
    application->setProfileGuid(guid);
    application->setAppProfile(profile);
    application->setConsumerId(consumerId);
    entries_.applyProfileVersion(profile, application);
    application->releaseOrk();
    entries_.applyPreStart(application, profile);
    entries_.applyHistorySettings(application, profile);
    return 0;
}

int32_t ApplicationRegistration::deleteAppProfile(const ACE_CString& name, const VorData& credential,
                                                  bool keepHistory) {
    const char* scope = "ConfigManager::deleteAppProfile()";
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IApplication> application = parts_.applications.find(name);
        if (!application) {
            LOG4CXX_WARN(configManagerRegistrationLogger(), scope << ": "
                                                                  << "Invalid application name: " << name.c_str());
            vor::throwError(lum::APPLICATION_UNKNOWN, "", VOR_LOCATION, {name});
        }
        ACE_CString status;
        application->getStatus(status);
        Ref<BaxPackageSync> packages(new (std::nothrow) BaxPackageSync());
        if (packages) {
            if (packages->init(application->consumerId(), credential) < 0) vor::rethrowError(vor::takeLastError());
            ACE_CString profile;
            application->getAppProfile(profile);
            if (packages->undoPackageVersion(profile) < 0) vor::rethrowError(vor::takeLastError());
        }
        Ref<IHistoryConfig> history;
        application->getHistoryConfig(history);
        if (history && HistoryController::instance()->unregisterFromPeriodicCleanup(history) < 0)
            delete vor::takeLastError();
        if (!keepHistory && history && HistoryController::instance()->removeHistory(history) < 0)
            vor::rethrowError(vor::takeLastError());
        if (parts_.storage->deleteApplicationProfile(name, status) < 0) raiseLogged(log4cxx::Level::getWarn());
        if (parts_.storage->addAppProfileToCleanupDir(application) < 0)
            configManagerRegistrationLogAndDropLastError(log4cxx::Level::getWarn());
        Ref<IApplication> removed;
        entries_.removeApplication(removed, name);
        return 0;
    });
}
