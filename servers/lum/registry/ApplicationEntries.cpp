// The registry's entries as profiles make them.
#include "servers/lum/registry/ApplicationEntries.h"

#include "servers/ork/history/HistoryConfig.h"
#include "servers/lum/registry/HistoryController.h"
#include "servers/lum/registry/LumApplication.h"
#include "servers/lum/support/LumErrors.h"
#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <new>

namespace {
VOR_LOGGER(applicationEntriesLogger, "lum.configManager.LumConfigManager")
}  // namespace

void ApplicationEntries::addApplication(Ref<IApplication>& application, const ACE_CString& name,
                                        const ACE_CString& profile, ACE_CString status) {
    const char* scope = "ConfigManager::addApplication()";
    LOG4CXX_DEBUG(applicationEntriesLogger(), scope << " Entered: Application Name: <" << name.c_str() << ">");
    application = Ref<IApplication>();
    ACE_CString consumerId;
    ACE_CString guid;
    if (profile.length() > 0) {
        if (!VorXmlUtil::getAttributeFromText(profile, "Consumer", "consumerId", consumerId) ||
            consumerId.length() == 0) {
            LOG4CXX_DEBUG(applicationEntriesLogger(), scope << ": "
                                                            << "App profile corrupted: " << profile.c_str());
            LOG4CXX_WARN(applicationEntriesLogger(), scope
                                                         << ": "
                                                         << "Consumer id cannot be empty in the application profile.");
            vor::throwError(lum::CONSUMER_ID_MISSING, "", VOR_LOCATION, {consumerId, name});
        }
        VorXmlUtil::getElementTextFromText(profile, "ApplicationProfileGuid", guid);
        if (status.length() == 0) {
            Ref<IApplication> holder = parts_.applications.findByConsumer(consumerId, true);
            status = holder ? "disabled" : "enabled";
        }
    }
    Ref<IApplication> created(new (std::nothrow) Application());
    if (!created) return;
    created->setName(name);
    created->setAppProfile(profile);
    created->setConsumerId(consumerId);
    applyProfileVersion(profile, created);
    if (status == "disabledsaveworkload" || status == "enabledsaveworkload") created->setSaveWorkload(true);
    created->setStatus(status);
    created->setCorrupted(profile.length() == 0);
    created->setProfileGuid(guid);
    if (!parts_.applications.add(name, created)) {
        LOG4CXX_WARN(applicationEntriesLogger(), scope << ": "
                                                       << "An application with the name: " << name.c_str()
                                                       << " already exists.");
        vor::throwError(lum::APPLICATION_EXISTS, "", VOR_LOCATION, {name, ""});
    }
    LOG4CXX_DEBUG(applicationEntriesLogger(), scope << ": "
                                                    << "Add new application: " << name.c_str() << "(" << status.c_str()
                                                    << ")");
    applyPreStart(created, profile);
    applyHistorySettings(created, profile);
    // Reported before the history step, so a registration that fails there
    // can take its entry out again.
    application = created;
    Ref<IHistoryConfig> history;
    if (created->getHistoryConfig(history) < 0 ||
        HistoryController::instance()->registerForPeriodicCleanup(history) < 0)
        vor::rethrowError(vor::takeLastError());
}

void ApplicationEntries::applyPreStart(Ref<IApplication> application, const ACE_CString& profile) {
    application->setPreStartApplication(false);
    ACE_CString value;
    if (VorXmlUtil::getAttributeFromText(profile, "Consumer", "preStartApplication", value)) {
        application->setPreStartApplication(value == "true");
    } else if (VorXmlUtil::getAttributeFromText(profile, "Consumer", "numOfPreloadedServices", value)) {
        ACE_CString name;
        application->getName(name);
        LOG4CXX_WARN(applicationEntriesLogger(), "ConfigManager::addApplication() "
                                                     << vor::formatMessage(lum::MSG_PRELOADED_SERVICES, name).c_str());
    }
}

void ApplicationEntries::applyHistorySettings(Ref<IApplication> application, const ACE_CString& profile) {
    Ref<IHistoryConfig> history(new HistoryConfig());
    const char* const attributes[] = {"pollFrequency",          "fileSwitchTime", "fileSwitchSize", "path",
                                      "lastingPeriodInSeconds", "lastingPeriod",  "delimiter"};
    for (const char* attribute : attributes) {
        ACE_CString value;
        if (VorXmlUtil::getAttributeFromText(profile, "DataHistory", attribute, value))
            history->setAttribute(attribute, value);
    }
    ACE_CString name;
    application->getName(name);
    history->setApplicationName(name);
    application->setHistoryConfig(history);
}

void ApplicationEntries::applyProfileVersion(const ACE_CString& profile, Ref<IApplication> application) {
    ACE_CString version;
    if (!VorXmlUtil::getAttributeFromText(profile, "KELO", "version", version)) version = "3.1";
    application->setProfileVersion(version);
}

void ApplicationEntries::removeApplication(Ref<IApplication>& application, const ACE_CString& name) {
    application = parts_.applications.remove(name);
    if (!application) {
        LOG4CXX_WARN(applicationEntriesLogger(), "ConfigManager::removeApplication()"
                                                     << ": "
                                                     << "Failed to remove application: " << name.c_str());
        vor::throwError(lum::APPLICATION_REMOVE_FAILED, "", VOR_LOCATION, {name});
    }
    ACE_CString status;
    application->getStatus(status);
    LOG4CXX_DEBUG(applicationEntriesLogger(), "ConfigManager::removeApplication()"
                                                  << ": "
                                                  << "remove application: " << name.c_str() << "(" << status.c_str()
                                                  << ")");
}

void ApplicationEntries::withdrawApplication(Ref<IApplication> application, const ACE_CString& name) {
    parts_.applications.withdraw(name, application);
    Ref<IHistoryConfig> history;
    application->getHistoryConfig(history);
    if (history && HistoryController::instance()->unregisterFromPeriodicCleanup(history) < 0)
        delete vor::takeLastError();
}
