#ifndef SERVERS_LUM_CONFIGMANAGER_H
#define SERVERS_LUM_CONFIGMANAGER_H

#include "servers/lum/registry/ApplicationTable.h"
#include "servers/lum/registry/ConfigKeys.h"
#include "servers/lum/registry/ConfigStorage.h"
#include "servers/lum/contracts/IConfig.h"

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

#include <memory>
#include <mutex>

class IOrkManager;

// The director's application registry, the owner of its units: the table
// of registered applications (`ApplicationTable`, one entry per exact name),
// the profile store under the profile directory (`ConfigStorage`, loaded back
// at start), the configuration keys (`ConfigKeys`) and the profile checks
// (`ProfileChecks`); it makes an entry from a profile, registers, updates,
// removes, enables and disables applications over them. Any member may run
// on any thread. Lock order: the table's mutex, then an application's.
//
// Where each road lives:
//   ConfigManager.cpp              start and start-up load, the entry made from
//                                  a profile, look-ups, keys, the clean-up list
//   ConfigManagerRegistration.cpp  registration, profile update, removal
//   ConfigManagerEnable.cpp        enabling and disabling
// `storage_` exists from init on; `consumerLock_` is held from the check that
// no other application of the consumer is enabled to the status change.
class ConfigManager : public IConfig {
public:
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

    // One registry entry from a profile; raises (see the failure table). The
    // out reference holds the new entry from the moment it is in the map,
    // also when the history registration after that raises.
    void addApplication(Ref<IApplication>& application, const ACE_CString& name, const ACE_CString& profile,
                        ACE_CString status);
    void removeApplication(Ref<IApplication>& application, const ACE_CString& name);
    void applyPreStart(Ref<IApplication> application, const ACE_CString& profile);
    void applyHistorySettings(Ref<IApplication> application, const ACE_CString& profile);
    void applyProfileVersion(const ACE_CString& profile, Ref<IApplication> application);

private:
    void loadStoredApplications();
    void markAppCleaned(const ACE_Message_Block* block);
    IOrkManager* orkManager() const { return orkManager_; }
    // Takes a registration's own entry out again (not one another made under
    // the same name since) and ends its periodic history clean-up.
    void withdrawApplication(Ref<IApplication> application, const ACE_CString& name);

    ACE_CString profileDirectory_;
    std::unique_ptr<ConfigStorage> storage_;
    ApplicationTable applications_;
    ConfigKeys keys_;
    IOrkManager* orkManager_ = nullptr;
    std::mutex consumerLock_;
};

typedef ACE_Singleton<ConfigManager, ACE_Null_Mutex> ConfigManagerSingleton;

#endif
