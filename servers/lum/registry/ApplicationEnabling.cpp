// Switching an application between its enabled and disabled statuses: the
// profile file moves to the new status's directory first, and the status
// changes only when the move succeeded.
#include "servers/lum/registry/ApplicationEnabling.h"

#include "servers/lum/registry/ProfileChecks.h"
#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IOrkManager.h"
#include "servers/lum/support/LumErrors.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <strings.h>

#include <memory>

namespace {

VOR_LOGGER(configManagerEnableLogger, "lum.configManager.LumConfigManager")

// Raises the thread's last error, logged at WARN when there is one.
[[noreturn]] void raiseLastError() {
    vor::logLastError(configManagerEnableLogger(), log4cxx::Level::getWarn());
    vor::rethrowError(vor::takeLastError());
}

bool equalsIgnoringCase(const ACE_CString& text, const char* other) { return ::strcasecmp(text.c_str(), other) == 0; }

// The application of the name (none when none is registered: then 25003
// is raised, logged at WARN under the scope).
void findRegistered(ApplicationTable& applications, const char* scope, const ACE_CString& name,
                    Ref<IApplication>& application) {
    application = applications.find(name);
    if (!application) {
        LOG4CXX_WARN(configManagerEnableLogger(), scope << ": "
                                                        << "An application with the name: " << name.c_str()
                                                        << " not exist.");
        vor::throwError(lum::APPLICATION_NOT_FOUND, "", VOR_LOCATION, {name});
    }
}

}  // namespace

int32_t ApplicationEnabling::enableApp(const ACE_CString& name, Ref<IApplication>& application) {
    const char* scope = "ConfigManager::enableApp()";
    findRegistered(parts_.applications, scope, name, application);
    ACE_CString profile;
    application->getAppProfile(profile);
    ProfileChecks::checkAppProfile(profile);
    // Held from the check that no other application of the consumer is
    // enabled to the status change, so two enables cannot both pass.
    std::lock_guard<std::mutex> consumerGuard(parts_.consumerLock);
    ACE_CString status;
    application->getStatus(status);
    if (application->isEnabled()) {
        LOG4CXX_WARN(configManagerEnableLogger(), scope << ": "
                                                        << "An application with the name: " << name.c_str()
                                                        << " enabled already.");
        vor::throwError(lum::APPLICATION_ENABLED_ALREADY, "", VOR_LOCATION, {name});
    }
    ACE_CString consumerId;
    application->getConsumerId(consumerId);
    Ref<IApplication> holder = parts_.applications.findByConsumer(consumerId, true);
    if (holder) {
        ACE_CString holderName;
        holder->getName(holderName);
        LOG4CXX_WARN(configManagerEnableLogger(), scope << ": "
                                                        << "An application with the name: " << name.c_str()
                                                        << " already enabled for consumer " << consumerId.c_str());
        vor::throwError(lum::CONSUMER_ENABLED_ELSEWHERE, "", VOR_LOCATION, {holderName, consumerId});
    }
    if (parts_.orkManager->registerConsumer(application, 0) < 0) {
        LOG4CXX_DEBUG(configManagerEnableLogger(), scope << ": "
                                                         << "Failed to register consumer " << consumerId.c_str()
                                                         << " for application  " << name.c_str());
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) {
            vor::logError(configManagerEnableLogger(), log4cxx::Level::getWarn(), *error);
            vor::rethrowError(error.release());
        }
    }
    const bool keptWorkload = status == "disabledsaveworkload";
    const ACE_CString newStatus = keptWorkload ? "enabledsaveworkload" : "enabled";
    if (parts_.storage->moveApplicationProfile(name, status, newStatus) < 0) {
        // The application stays disabled: its consumer is given up again
        // rather than left registered behind a disabled application.
        std::unique_ptr<IVorErrorInfo> failure(vor::takeLastError());
        if (parts_.orkManager->unregisterConsumer(application) < 0) {
            vor::logLastError(configManagerEnableLogger(), log4cxx::Level::getWarn());
            delete vor::takeLastError();
        }
        vor::setLastError(failure.release());
        raiseLastError();
    }
    application->setStatus(newStatus);
    if (keptWorkload && parts_.orkManager->requestOrk(application, Ref<ISdkConnectionContext>()) < 0)
        delete vor::takeLastError();
    return 0;
}

int32_t ApplicationEnabling::disableApp(const ACE_CString& name, Ref<IApplication>& application, bool saveWorkload) {
    const char* scope = "ConfigManager::disableApp()";
    LOG4CXX_DEBUG(configManagerEnableLogger(), scope << ": "
                                                     << "Entered: Application Name: <" << name.c_str()
                                                     << ">, saveWorkload: " << (saveWorkload ? "true" : "false"));
    findRegistered(parts_.applications, scope, name, application);
    ACE_CString status;
    application->getStatus(status);
    if (equalsIgnoringCase(status, "disabledsaveworkload") || equalsIgnoringCase(status, "disablednotsaveworkload")) {
        LOG4CXX_WARN(configManagerEnableLogger(), scope << ": "
                                                        << "An application with the name: " << name.c_str()
                                                        << " disabled already.");
        vor::throwError(lum::APPLICATION_DISABLED_ALREADY, "", VOR_LOCATION, {name});
    }
    const ACE_CString newStatus = saveWorkload ? "disabledsaveworkload" : "disablednotsaveworkload";
    if (parts_.storage->moveApplicationProfile(name, status, newStatus) < 0) raiseLastError();
    application->releaseOrk();
    application->setStatus(newStatus);
    application->setSaveWorkload(saveWorkload);
    application->setDisabling(false);
    return 0;
}
