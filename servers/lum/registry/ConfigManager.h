#ifndef SERVERS_LUM_CONFIGMANAGER_H
#define SERVERS_LUM_CONFIGMANAGER_H

#include "servers/lum/registry/ApplicationEnabling.h"
#include "servers/lum/registry/ApplicationEntries.h"
#include "servers/lum/registry/ApplicationRegistration.h"
#include "servers/lum/registry/ConfigKeys.h"
#include "servers/lum/registry/RegistryParts.h"
#include "servers/lum/contracts/IConfig.h"

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

class IOrkManager;

// The director's application registry, the owner of its units: what they
// share (`RegistryParts`: the table of applications, one entry per exact
// name; the profile store under the profile directory, loaded back at start;
// the consumer lock), the entries made from profiles (`ApplicationEntries`),
// registration, profile update and removal (`ApplicationRegistration`),
// enabling and disabling (`ApplicationEnabling`), the configuration keys
// (`ConfigKeys`) and the profile checks (`ProfileChecks`). Any member may run
// on any thread. Lock order: the table's mutex, then an application's.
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
    // Registration, profile update and removal: ApplicationRegistration.
    int32_t addAppProfile(ACE_CString& profile, ACE_CString& name, ACE_CString& status,
                          const VorData& credential) override;
    int32_t updateAppProfile(const ACE_CString& name, ACE_CString& profile, Ref<IApplication>& application,
                             const VorData& credential) override;
    int32_t deleteAppProfile(const ACE_CString& name, const VorData& credential, bool keepHistory) override;
    // Enabling and disabling: ApplicationEnabling.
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
    void setOrkManager(IOrkManager* orkManager) { parts_.orkManager = orkManager; }
    ConfigStorage* getStorage() { return parts_.storage.get(); }

private:
    void loadStoredApplications();
    void markAppCleaned(const ACE_Message_Block* block);

    ACE_CString profileDirectory_;
    RegistryParts parts_;
    ConfigKeys keys_;
    ApplicationEntries entries_{parts_};
    ApplicationRegistration registration_{parts_, entries_};
    ApplicationEnabling enabling_{parts_};
};

typedef ACE_Singleton<ConfigManager, ACE_Null_Mutex> ConfigManagerSingleton;

#endif
