#ifndef SERVERS_LUM_CONFIGMANAGER_H
#define SERVERS_LUM_CONFIGMANAGER_H

#include "IApplication.h"
#include "ILumInternalInterface.h"
#include "VorData.h"
#include "VorMessageBlockVector.h"
#include "VorXmlUtil.h"

#include <ace/Null_Mutex.h>
#include <ace/SString.h>
#include <ace/Singleton.h>

#include <map>
#include <mutex>

// The director's application registry, as far as the session-manager side
// needs it today: the applications stored under the profile directory, the
// configuration keys the process object sets for the other managers, and
// the look-ups. (Stand-in: no registration, enabling or schema validation;
// the registry's own issue replaces the inside.)
//
// Profiles are read at init from <profile directory>/<status>/<name>.xml for
// the statuses "enabled", "enabledsaveworkload", "disabledsaveworkload" and
// "disablednotsaveworkload": the name is the file's, enabled and
// save-workload come from the folder, the consumer id and the pre-start flag
// from the profile. A profile that cannot be read is skipped with a WARN
// line. Every operation may run on any thread.
class ConfigManager : public ILumInternalInterface {
public:
    typedef std::map<ACE_CString, Ref<IApplication>> ApplicationMap;

    static ConfigManager* instance();
    ConfigManager() = default;
    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;
    virtual ~ConfigManager() = default;

    int32_t init() override { return 0; }
    int32_t startUp() override { return 0; }
    int32_t shutDown() override { return 0; }
    int32_t recover() override { return 0; }
    // Loads the stored applications; the schema is not used yet. 0.
    int32_t init(const ACE_CString& profileDirectory, const ACE_CString& profileSchema);

    // Configuration keys; 0. An int is kept as its decimal text.
    int32_t set(const ACE_CString& key, const ACE_CString& value);
    int32_t set(const ACE_CString& key, int32_t value);
    // A key never set: WARN "Internal error. Configuration key <key> not
    // found", error 0xC80061B5 [key], the output unchanged. The int form
    // reads the text as atoi does.
    int32_t get(const ACE_CString& key, ACE_CString& value);
    int32_t get(const ACE_CString& key, int32_t& value);

    // The application of that name, or an empty reference; 0.
    int32_t findApplication(const ACE_CString& name, Ref<IApplication>& application);
    // A copy of the registry's map of name to application.
    ApplicationMap getApplications();
    // The applications that pass all three filters (an empty name or list
    // passes all): the exact name, a consumer filter that is the consumer id
    // or one of its parents, and a state filter text ("state=enabled",
    // "state=disabled") that holds the application's "enabled" or "disabled".
    int32_t queryApplications(const ACE_CString& nameFilter, const vor::TextList& consumerFilters,
                              const ACE_CString& stateFilter, ApplicationMap& applications);
    // Removes the application and its stored profile: 0, or 0xC80061B7
    // [name] for an unknown name. The credential and keepHistory are not
    // used yet.
    int32_t deleteAppProfile(const ACE_CString& name, const VorData& credential, bool keepHistory);
    // The profiles of removed applications waiting for a session manager to
    // clean up after them: none yet. 0.
    int32_t getAppProfileCleanupList(const ACE_CString& key, VorMessageBlockVector& profiles);
    int32_t markAppsCleaned(const VorMessageBlockVector& profiles);

private:
    void loadStatus(const ACE_CString& status);
    void addApplication(const ACE_CString& name, const ACE_CString& profileXml, const ACE_CString& status);

    ACE_CString profileDirectory_;
    std::map<ACE_CString, ACE_CString> keys_;
    std::mutex keysLock_;
    ApplicationMap applications_;
    std::map<ACE_CString, ACE_CString> profileFiles_;  // name -> stored file
    std::recursive_mutex applicationsLock_;
};

typedef ACE_Singleton<ConfigManager, ACE_Null_Mutex> ConfigManagerSingleton;

#endif
