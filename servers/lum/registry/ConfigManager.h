#ifndef SERVERS_LUM_CONFIGMANAGER_H
#define SERVERS_LUM_CONFIGMANAGER_H

#include "servers/lum/registry/ConfigStorage.h"
#include "servers/lum/contracts/IConfig.h"

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

#include <map>
#include <memory>
#include <mutex>

class IOrkManager;

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
XERCES_CPP_NAMESPACE_END

// The director's application registry: one Application per registered
// application, keyed by its exact name; the profile store under the profile
// directory, loaded back at start; the director's configuration keys; the
// profile checks; enabling and disabling. Any member may run on any thread.
// Lock order: the registry map's mutex, then an application's mutexes.
//
// Where each topic lives:
//   ConfigManager.cpp              the map, loading at start, look-ups, keys,
//                                  the history clean-up list
//   ConfigManagerValidation.cpp    init with the schema, the profile checks
//   ConfigManagerRegistration.cpp  registration, profile update, removal
//   ConfigManagerEnable.cpp        enabling and disabling
// The state: `applications_` (under `applicationsLock_`) holds one entry per
// exact name; `keys_` (under `keysLock_`) the configuration keys;
// `storage_` exists from init on; `consumerLock_` is held from the check that
// no other application of the consumer is enabled to the status change.
class ConfigManager : public IConfig {
public:
    // The namespace of the application-profile schema.
    static const char* const PROFILE_NAMESPACE;
    // The four stored statuses, in the order the start-up load reads them.
    static const char* const STATUSES[4];

    static ConfigManager* instance();
    ConfigManager();
    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;
    ~ConfigManager() override;

    // init with "ApplicationProfiles" and "ApplicationProfile.xsd".
    int32_t init() override;
    int32_t startUp() override;
    int32_t shutDown() override { return 0; }
    int32_t recover() override { return 0; }

    int32_t getApplication(const ACE_CString& name, Ref<IApplication>& application) override;
    int32_t getEnabledAppByConsumer(const ACE_CString& consumerId, Ref<IApplication>& application) override;
    int32_t validateAppProfile(const ACE_CString& profile) override;
    int32_t getAppProfile(const ACE_CString& name, ACE_CString& profile) override;
    // Registration, profile update and removal keep the entry, the stored
    // profile, the repository's package links and (removal) the history
    // files in step; ConfigManagerRegistration.cpp.
    int32_t addAppProfile(ACE_CString& profile, ACE_CString& name, ACE_CString& status,
                          const VorData& credential) override;
    int32_t updateAppProfile(const ACE_CString& name, ACE_CString& profile, Ref<IApplication>& application,
                             const VorData& credential) override;
    int32_t deleteAppProfile(const ACE_CString& name, const VorData& credential, bool keepHistory) override;
    int32_t enableApp(const ACE_CString& name, Ref<IApplication>& application) override;
    int32_t disableApp(const ACE_CString& name, Ref<IApplication>& application, bool saveWorkload) override;
    int32_t markAppsCleaned(const VorMessageBlockVector& profiles) override;
    int32_t getAppProfileCleanupList(const ACE_CString& unused, VorMessageBlockVector& profiles) override;
    int32_t get(const ACE_CString& key, ACE_CString& value) override;
    int32_t get(const ACE_CString& key, int32_t& value) override;
    int32_t set(const ACE_CString& key, const ACE_CString& value) override;
    int32_t set(const ACE_CString& key, int32_t value) override;
    ApplicationMap getApplicationMap() override;
    int32_t queryApplications(const ACE_CString& nameFilter, const vor::TextList& consumerFilters,
                              const ACE_CString& statusFilter, ApplicationMap& applications) override;
    int32_t getAppByConsumer(const ACE_CString& consumerId, Ref<IApplication>& application) override;

    // Keeps the profile directory, chooses the schema, creates the store and
    // loads every stored application; returns a code.
    int32_t init(const ACE_CString& profileDirectory, const ACE_CString& schemaFile);
    // The session-manager registry enabling asks to register consumers and
    // start managers (not owned).
    void setOrkManager(IOrkManager* orkManager) { orkManager_ = orkManager; }
    // Held by whoever decides that an application of a consumer becomes
    // enabled, from the check that no other is to the status change.
    std::mutex& consumerLock() { return consumerLock_; }
    ConfigStorage* getStorage() { return storage_.get(); }

    // An empty path becomes the default schema's location when that file
    // exists: true; a path already set: true at once.
    bool getDefaultAppProfileSchema(ACE_CString& schemaPath);
    // The model's checks, the orchestration checks and the format rules; raises.
    void checkAppProfile(const ACE_CString& profile);
    void validateVersion(const ACE_CString& profile);
    void checkFormatVersion(xercesc::DOMDocument* document);
    void checkVersionNumEnv(xercesc::DOMDocument* document);

    // One registry entry from a profile; raises (see the failure table). The
    // out reference holds the new entry from the moment it is in the map,
    // also when the history registration after that raises.
    void addApplication(Ref<IApplication>& application, const ACE_CString& name, const ACE_CString& profile,
                        ACE_CString status);
    void removeApplication(Ref<IApplication>& application, const ACE_CString& name);
    // "all" in any case, any of \ / : * ? " < > | ', or surrounding white
    // space raises.
    void checkAppNameReserved(const ACE_CString& name);
    void applyPreStart(Ref<IApplication> application, const ACE_CString& profile);
    void applyHistorySettings(Ref<IApplication> application, const ACE_CString& profile);
    void applyProfileVersion(const ACE_CString& profile, Ref<IApplication> application);

private:
    void loadStoredApplications();
    void markAppCleaned(const ACE_Message_Block* block);
    int32_t findByConsumer(const ACE_CString& consumerId, bool enabledOnly, Ref<IApplication>& application);
    IOrkManager* orkManager() const { return orkManager_; }
    // Takes a registration's own entry out again (not one another made under
    // the same name since) and ends its periodic history clean-up.
    void withdrawApplication(Ref<IApplication> application, const ACE_CString& name);

    ACE_CString profileDirectory_;
    std::unique_ptr<ConfigStorage> storage_;
    ApplicationMap applications_;
    std::recursive_mutex applicationsLock_;
    std::map<ACE_CString, ACE_CString> keys_;
    std::recursive_mutex keysLock_;
    IOrkManager* orkManager_ = nullptr;
    std::mutex consumerLock_;
};

typedef ACE_Singleton<ConfigManager, ACE_Null_Mutex> ConfigManagerSingleton;

#endif
