// The registry's owner: its start with the start-up load, the roads handed
// to its units, the look-ups over the table and the keys, and the clean-up
// list of removed profiles.
#include "servers/lum/registry/ConfigManager.h"

#include "servers/lum/registry/FileConfigStorage.h"
#include "servers/lum/registry/ProfileChecks.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/registry/LumApplication.h"
#include "servers/lum/support/LumErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <ace/UUID.h>
#include <log4cxx/logger.h>

#include <cstdlib>
#include <memory>

namespace {

// The logger is reached through a function, so each use in this unit is written as a call.
VOR_LOGGER(configManagerLogger, "lum.configManager.LumConfigManager")

// 8-4-4-4-12 hexadecimal digits.
bool isUuidText(const ACE_CString& text) {
    // 32 digits and 4 dashes make 36 characters. An empty GUID fails here, before any character is
    // looked at.
    if (text.length() != 36) return false;
    for (size_t i = 0; i < text.length(); ++i) {
        // The dash positions follow from the group lengths: 8, then 8+1+4 = 13, 13+1+4 = 18 and
        // 18+1+4 = 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because std::isxdigit is undefined for negative values, which a plain
        // char above 127 can have.
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// Takes the error out of the calling thread, so a failure that has been dealt with is not found
// there by a later reader. The unique_ptr frees it; with no error set, nothing is logged.
void configManagerLogAndDropLastError(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(configManagerLogger(), level, *error);
}

}  // namespace

// Each text serves twice in loadStoredApplications(): as the sub-directory to read and as the
// status given to the entries made from it. Changing one would leave the profiles already stored
// under the old name unread.
const char* const ConfigManager::STATUSES[4] = {"enabled", "enabledsaveworkload", "disabledsaveworkload",
                                                "disablednotsaveworkload"};

ConfigManager* ConfigManager::instance() { return ConfigManagerSingleton::instance(); }

ConfigManager::ConfigManager() = default;

ConfigManager::~ConfigManager() = default;

// Only this overload initialises ACE's UUID generator; the two-argument init() does not.
int32_t ConfigManager::init() {
    ACE_Utils::UUID_GENERATOR::instance()->init();
    return init("ApplicationProfiles", "ApplicationProfile.xsd");
}

// The steps build on each other: the schema location goes into the store's constructor, the store
// prepares its directory, and only then are profiles read. An exception from any step ends the
// sequence and comes back as a negative code.
int32_t ConfigManager::init(const ACE_CString& profileDirectory, const ACE_CString& schemaFile) {
    const char* scope = "ConfigManager::init()";
    profileDirectory_ = profileDirectory;
    return VOR_GUARDED([&]() -> int32_t {
        ACE_CString schema = schemaFile;
        // An empty schema name asks for the default one. If that is empty too, the location stays
        // empty and the store is created without a schema.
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
        // A further init() replaces the store here, so a pointer taken earlier from getStorage()
        // must not be kept across it.
        parts_.storage.reset(new FileConfigStorage(profileDirectory, location));
        parts_.storage->init();
        loadStoredApplications();
        return 0;
    });
}

// There is nothing left to start: the profiles were already loaded by init().
int32_t ConfigManager::startUp() {
    LOG4CXX_DEBUG(configManagerLogger(), "ConfigManager::startUp()" << ": " << " Entered:...");
    LOG4CXX_DEBUG(configManagerLogger(), "ConfigManager::startUp()" << ": " << " Finished:...");
    return 0;
}

void ConfigManager::loadStoredApplications() {
    for (const char* status : STATUSES) {
        // A fresh map for each status keeps the profiles of one sub-directory from being entered
        // again under the next status.
        ConfigStorage::ProfileMap profiles;
        parts_.storage->loadAllApplications(status, profiles);
        for (const auto& [name, profile] : profiles) {
            // A failure costs only this profile; it stays the thread's last error.
            VOR_GUARDED([&]() -> int32_t {
                // The new entry is handed back through this reference, which the load does not
                // need.
                Ref<IApplication> application;
                entries_.addApplication(application, name, profile, status);
                return 0;
            });
        }
    }
}

int32_t ConfigManager::addAppProfile(ACE_CString& profile, ACE_CString& name, ACE_CString& status,
                                     const VorData& credential) {
    return registration_.addAppProfile(profile, name, status, credential);
}

int32_t ConfigManager::updateAppProfile(const ACE_CString& name, ACE_CString& profile, Ref<IApplication>& application,
                                        const VorData& credential) {
    return registration_.updateAppProfile(name, profile, application, credential);
}

int32_t ConfigManager::deleteAppProfile(const ACE_CString& name, const VorData& credential, bool keepHistory) {
    return registration_.deleteAppProfile(name, credential, keepHistory);
}

int32_t ConfigManager::enableApp(const ACE_CString& name, Ref<IApplication>& application) {
    return enabling_.enableApp(name, application);
}

int32_t ConfigManager::disableApp(const ACE_CString& name, Ref<IApplication>& application, bool saveWorkload) {
    return enabling_.disableApp(name, application, saveWorkload);
}

// Returns 0 whether or not the name is known; an unknown name shows as an empty reference, which
// callers must test as getAppProfile() does.
int32_t ConfigManager::getApplication(const ACE_CString& name, Ref<IApplication>& application) {
    application = parts_.applications.find(name);
    return 0;
}

// The flag limits the search to enabled applications; getAppByConsumer() passes false to drop that
// limit. In both, the code says nothing about whether one was found.
int32_t ConfigManager::getEnabledAppByConsumer(const ACE_CString& consumerId, Ref<IApplication>& application) {
    application = parts_.applications.findByConsumer(consumerId, true);
    return 0;
}

int32_t ConfigManager::getAppByConsumer(const ACE_CString& consumerId, Ref<IApplication>& application) {
    application = parts_.applications.findByConsumer(consumerId, false);
    return 0;
}

// Without a guard here, a failed validation leaves as an exception and not as a negative code.
int32_t ConfigManager::validateAppProfile(const ACE_CString& profile) {
    parts_.storage->validateApplicationProfile(profile);
    return 0;
}

// Turns the empty reference of a failed look-up into a raised APPLICATION_UNKNOWN that carries the
// name, so the dereference below is reached only with an application.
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

// Numbers are kept as text, so a key set as 42 can also be read as "42" through the text overload
// of get().
int32_t ConfigManager::set(const ACE_CString& key, int32_t value) { return set(key, toString(value)); }

int32_t ConfigManager::get(const ACE_CString& key, ACE_CString& value) {
    keys_.get(key, value);
    return 0;
}

int32_t ConfigManager::get(const ACE_CString& key, int32_t& value) {
    ACE_CString text;
    keys_.get(key, text);
    // atoi reports no errors: "12x" reads as 12, and text without a leading number reads as 0,
    // just like a stored 0.
    value = std::atoi(text.c_str());
    return 0;
}

IConfig::ApplicationMap ConfigManager::getApplicationMap() { return parts_.applications.copy(); }

int32_t ConfigManager::queryApplications(const ACE_CString& nameFilter, const vor::TextList& consumerFilters,
                                         const ACE_CString& statusFilter, ApplicationMap& applications) {
    parts_.applications.query(nameFilter, consumerFilters, statusFilter, applications);
    return 0;
}

int32_t ConfigManager::getAppProfileCleanupList(const ACE_CString& unused, VorMessageBlockVector& profiles) {
    const char* scope = "ConfigManager::getAppProfileCleanupList";
    LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << " enter");
    const int32_t result =
        VOR_GUARDED([&]() -> int32_t { return parts_.storage->retrieveAppCleanupList(unused, profiles); });
    // Logging leaves the error with the thread, so the caller can still fetch it for the negative
    // code returned below.
    if (result < 0) vor::logLastError(configManagerLogger(), log4cxx::Level::getWarn());
    LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << " exit");
    return result;
}

// Works out which stored copy the block stands for from the name and GUID inside the profile text,
// then has the store delete that file. Failures are raised; markAppsCleaned() catches them block
// by block.
void ConfigManager::markAppCleaned(const ACE_Message_Block* block) {
    const char* scope = "ConfigManager::markAppsCleaned";
    // The length is given because the text is bounded by the block's write pointer, not by a NUL.
    ACE_CString profile(block->rd_ptr(), block->length());
    // The block carries the text's terminating NUL.
    while (profile.length() > 0 && profile[profile.length() - 1] == '\0') profile = profile.substring(0, profile.length() - 1);
    // A block that is empty or holds only NULs is passed over without an error.
    if (profile.length() == 0) return;
    ACE_CString name;
    if (!VorXmlUtil::getAttributeFromText(profile, "Consumer", "applicationName", name) || name.length() == 0) {
        LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << "App profile corrupted: " << profile.c_str());
        vor::throwError(lum::CLEANUP_PROFILE_CORRUPTED, "", VOR_LOCATION);
    }
    // A missing element needs no check of its own: the GUID is then still empty and isUuidText()
    // refuses it.
    ACE_CString guid;
    VorXmlUtil::getElementTextFromText(profile, "ApplicationProfileGuid", guid);
    // Name and GUID come from a peer and become a file name: nothing may
    // lead outside the clean-up area.
    ProfileChecks::checkAppNameReserved(name);
    if (!isUuidText(guid)) {
        LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << "App profile corrupted: " << profile.c_str());
        vor::throwError(lum::CLEANUP_PROFILE_CORRUPTED, "", VOR_LOCATION);
    }
    // This object never enters the table. It only carries the two values from which the store
    // builds the file name.
    Ref<IApplication> cleaned(new Application());
    cleaned->setName(name);
    cleaned->setProfileGuid(guid);
    // The store answers with a code; raising it again lets the guard in markAppsCleaned() treat it
    // like the other failures.
    if (parts_.storage->removeAppProfileFromCleanupDir(cleaned) < 0) vor::rethrowError(vor::takeLastError());
}

int32_t ConfigManager::markAppsCleaned(const VorMessageBlockVector& profiles) {
    const char* scope = "ConfigManager::markAppsCleaned";
    LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << " enter");
    for (const ACE_Message_Block* block : profiles) {
        if (!block) continue;
        // The guard stands inside the loop, so one bad block does not keep the remaining ones from
        // being handled.
        const int32_t result = VOR_GUARDED([&]() -> int32_t {
            markAppCleaned(block);
            return 0;
        });
        // The error is dropped as well as logged because the method goes on and returns 0 even
        // when blocks failed.
        if (result < 0) configManagerLogAndDropLastError(log4cxx::Level::getWarn());
    }
    LOG4CXX_DEBUG(configManagerLogger(), scope << ": " << " exit");
    return 0;
}
