// The registry's owner: its start with the start-up load, the making of an
// entry from a profile, the look-ups over the table and the keys, and the
// clean-up list of removed profiles.
#include "servers/lum/registry/ConfigManager.h"

#include "servers/lum/registry/FileConfigStorage.h"
#include "servers/lum/registry/ProfileChecks.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HistoryConfig.h"
#include "servers/lum/registry/HistoryController.h"
#include "base/KeloI18n.h"
#include "servers/lum/registry/LumApplication.h"
#include "servers/lum/support/LumErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <ace/UUID.h>
#include <log4cxx/logger.h>

#include <cctype>
#include <cstdlib>
#include <memory>

namespace {

VOR_LOGGER(configManagerLogger, "lum.configManager.LumConfigManager")

// 8-4-4-4-12 hexadecimal digits.
bool isUuidText(const ACE_CString& text) {
    if (text.length() != 36) return false;
    for (size_t i = 0; i < text.length(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

void configManagerLogAndDropLastError(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(configManagerLogger(), level, *error);
}

}  // namespace

const char* const ConfigManager::STATUSES[4] = {"enabled", "enabledsaveworkload", "disabledsaveworkload",
                                                "disablednotsaveworkload"};

ConfigManager* ConfigManager::instance() { return ConfigManagerSingleton::instance(); }

ConfigManager::ConfigManager() = default;

ConfigManager::~ConfigManager() = default;

int32_t ConfigManager::init() {
    ACE_Utils::UUID_GENERATOR::instance()->init();
    return init("ApplicationProfiles", "ApplicationProfile.xsd");
}

int32_t ConfigManager::init(const ACE_CString& profileDirectory, const ACE_CString& schemaFile) {
    const char* scope = "ConfigManager::init()";
    profileDirectory_ = profileDirectory;
    return VOR_GUARDED([&]() -> int32_t {
        ACE_CString schema = schemaFile;
        if (schema.length() == 0) ProfileChecks::getDefaultAppProfileSchema(schema);
        ACE_CString location;
        if (schema.length() > 0) {
            location = ProfileChecks::schemaLocationOf(schema);
            LOG4CXX_DEBUG(configManagerLogger(), scope << ": "
                                                       << "Using: " << location.c_str()
                                                       << " for application profile validation.");
        } else {
            LOG4CXX_DEBUG(configManagerLogger(), scope << ": "
                                                       << "Schema validation not enabled. ");
        }
        storage_.reset(new FileConfigStorage(profileDirectory, location));
        storage_->init();
        loadStoredApplications();
        return 0;
    });
}

int32_t ConfigManager::startUp() {
    LOG4CXX_DEBUG(configManagerLogger(), "ConfigManager::startUp()" << ": " << " Entered:...");
    LOG4CXX_DEBUG(configManagerLogger(), "ConfigManager::startUp()" << ": " << " Finished:...");
    return 0;
}

void ConfigManager::loadStoredApplications() {
    for (const char* status : STATUSES) {
        ConfigStorage::ProfileMap profiles;
        storage_->loadAllApplications(status, profiles);
        for (const auto& [name, profile] : profiles) {
            // A failure costs only this profile; it stays the thread's last error.
            VOR_GUARDED([&]() -> int32_t {
                Ref<IApplication> application;
                addApplication(application, name, profile, status);
                return 0;
            });
        }
    }
}

void ConfigManager::addApplication(Ref<IApplication>& application, const ACE_CString& name,
                                   const ACE_CString& profile, ACE_CString status) {
    const char* scope = "ConfigManager::addApplication()";
    LOG4CXX_DEBUG(configManagerLogger(), scope << " Entered: Application Name: <" << name.c_str() << ">");
    application = Ref<IApplication>();
    ACE_CString consumerId;
    ACE_CString guid;
    if (profile.length() > 0) {
        if (!VorXmlUtil::getAttributeFromText(profile, "Consumer", "consumerId", consumerId) ||
            consumerId.length() == 0) {
            LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << "App profile corrupted: " << profile.c_str());
            LOG4CXX_WARN(configManagerLogger(), scope << ": " << "Consumer id cannot be empty in the application profile.");
            vor::throwError(lum::CONSUMER_ID_MISSING, "", VOR_LOCATION, {consumerId, name});
        }
        VorXmlUtil::getElementTextFromText(profile, "ApplicationProfileGuid", guid);
        if (status.length() == 0) {
            Ref<IApplication> holder;
            getEnabledAppByConsumer(consumerId, holder);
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
    if (!applications_.add(name, created)) {
        LOG4CXX_WARN(configManagerLogger(), scope << ": "
                                                  << "An application with the name: " << name.c_str()
                                                  << " already exists.");
        vor::throwError(lum::APPLICATION_EXISTS, "", VOR_LOCATION, {name, ""});
    }
    LOG4CXX_DEBUG(configManagerLogger(), scope << ": "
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

void ConfigManager::applyPreStart(Ref<IApplication> application, const ACE_CString& profile) {
    application->setPreStartApplication(false);
    ACE_CString value;
    if (VorXmlUtil::getAttributeFromText(profile, "Consumer", "preStartApplication", value)) {
        application->setPreStartApplication(value == "true");
    } else if (VorXmlUtil::getAttributeFromText(profile, "Consumer", "numOfPreloadedServices", value)) {
        ACE_CString name;
        application->getName(name);
        LOG4CXX_WARN(configManagerLogger(), "ConfigManager::addApplication() "
                                   << vor::formatMessage(lum::MSG_PRELOADED_SERVICES, name).c_str());
    }
}

void ConfigManager::applyHistorySettings(Ref<IApplication> application, const ACE_CString& profile) {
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

void ConfigManager::applyProfileVersion(const ACE_CString& profile, Ref<IApplication> application) {
    ACE_CString version;
    if (!VorXmlUtil::getAttributeFromText(profile, "KELO", "version", version)) version = "3.1";
    application->setProfileVersion(version);
}

void ConfigManager::removeApplication(Ref<IApplication>& application, const ACE_CString& name) {
    application = applications_.remove(name);
    if (!application) {
        LOG4CXX_WARN(configManagerLogger(), "ConfigManager::removeApplication()" << ": " << "Failed to remove application: "
                                                                    << name.c_str());
        vor::throwError(lum::APPLICATION_REMOVE_FAILED, "", VOR_LOCATION, {name});
    }
    ACE_CString status;
    application->getStatus(status);
    LOG4CXX_DEBUG(configManagerLogger(), "ConfigManager::removeApplication()" << ": " << "remove application: " << name.c_str()
                                                                 << "(" << status.c_str() << ")");
}

int32_t ConfigManager::getApplication(const ACE_CString& name, Ref<IApplication>& application) {
    application = applications_.find(name);
    return 0;
}

int32_t ConfigManager::getEnabledAppByConsumer(const ACE_CString& consumerId, Ref<IApplication>& application) {
    application = applications_.findByConsumer(consumerId, true);
    return 0;
}

int32_t ConfigManager::getAppByConsumer(const ACE_CString& consumerId, Ref<IApplication>& application) {
    application = applications_.findByConsumer(consumerId, false);
    return 0;
}

int32_t ConfigManager::validateAppProfile(const ACE_CString& profile) {
    storage_->validateApplicationProfile(profile);
    return 0;
}

int32_t ConfigManager::getAppProfile(const ACE_CString& name, ACE_CString& profile) {
    Ref<IApplication> application;
    getApplication(name, application);
    if (!application) {
        LOG4CXX_WARN(configManagerLogger(), "ConfigManager::getAppProfile()" << ": " << "Invalid application name: "
                                                                << name.c_str());
        vor::throwError(lum::APPLICATION_UNKNOWN, "", VOR_LOCATION, {name});
    }
    return application->getAppProfile(profile);
}

int32_t ConfigManager::set(const ACE_CString& key, const ACE_CString& value) {
    keys_.set(key, value);
    return 0;
}

int32_t ConfigManager::set(const ACE_CString& key, int32_t value) { return set(key, toString(value)); }

int32_t ConfigManager::get(const ACE_CString& key, ACE_CString& value) {
    keys_.get(key, value);
    return 0;
}

int32_t ConfigManager::get(const ACE_CString& key, int32_t& value) {
    ACE_CString text;
    keys_.get(key, text);
    value = std::atoi(text.c_str());
    return 0;
}

IConfig::ApplicationMap ConfigManager::getApplicationMap() { return applications_.copy(); }

int32_t ConfigManager::queryApplications(const ACE_CString& nameFilter, const vor::TextList& consumerFilters,
                                         const ACE_CString& statusFilter, ApplicationMap& applications) {
    applications_.query(nameFilter, consumerFilters, statusFilter, applications);
    return 0;
}

int32_t ConfigManager::getAppProfileCleanupList(const ACE_CString& unused, VorMessageBlockVector& profiles) {
    const char* scope = "ConfigManager::getAppProfileCleanupList";
    LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << " enter");
    const int32_t result =
        VOR_GUARDED([&]() -> int32_t { return storage_->retrieveAppCleanupList(unused, profiles); });
    if (result < 0) vor::logLastError(configManagerLogger(), log4cxx::Level::getWarn());
    LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << " exit");
    return result;
}

void ConfigManager::markAppCleaned(const ACE_Message_Block* block) {
    const char* scope = "ConfigManager::markAppsCleaned";
    ACE_CString profile(block->rd_ptr(), block->length());
    // The block carries the text's terminating NUL.
    while (profile.length() > 0 && profile[profile.length() - 1] == '\0') profile = profile.substring(0, profile.length() - 1);
    if (profile.length() == 0) return;
    ACE_CString name;
    if (!VorXmlUtil::getAttributeFromText(profile, "Consumer", "applicationName", name) || name.length() == 0) {
        LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << "App profile corrupted: " << profile.c_str());
        vor::throwError(lum::CLEANUP_PROFILE_CORRUPTED, "", VOR_LOCATION);
    }
    ACE_CString guid;
    VorXmlUtil::getElementTextFromText(profile, "ApplicationProfileGuid", guid);
    // Name and GUID come from a peer and become a file name: nothing may
    // lead outside the clean-up area.
    ProfileChecks::checkAppNameReserved(name);
    if (!isUuidText(guid)) {
        LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << "App profile corrupted: " << profile.c_str());
        vor::throwError(lum::CLEANUP_PROFILE_CORRUPTED, "", VOR_LOCATION);
    }
    Ref<IApplication> cleaned(new Application());
    cleaned->setName(name);
    cleaned->setProfileGuid(guid);
    if (storage_->removeAppProfileFromCleanupDir(cleaned) < 0) vor::rethrowError(vor::takeLastError());
}

int32_t ConfigManager::markAppsCleaned(const VorMessageBlockVector& profiles) {
    const char* scope = "ConfigManager::markAppsCleaned";
    LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << " enter");
    for (const ACE_Message_Block* block : profiles) {
        if (!block) continue;
        const int32_t result = VOR_GUARDED([&]() -> int32_t {
            markAppCleaned(block);
            return 0;
        });
        if (result < 0) configManagerLogAndDropLastError(log4cxx::Level::getWarn());
    }
    LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << " exit");
    return 0;
}
