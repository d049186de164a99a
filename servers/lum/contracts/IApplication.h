#ifndef SERVERS_LUM_IAPPLICATION_H
#define SERVERS_LUM_IAPPLICATION_H

#include "profile/IHistoryConfig.h"
#include "servers/lum/contracts/IOrk.h"
#include "servers/lum/contracts/ISdkConnectionContext.h"
#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>

// One registered application: its identity, profile, status and flags, its
// administrative lock and its session-manager handle, and the gate through
// which client connects reach that handle. Every accessor is safe on any
// thread and hands out copies. Operations returning int give 0, or a
// negative code with the error as the calling thread's last error.
class IApplication : public virtual Referable {
public:
    // Refuses an application that is disabled, then corrupted, then locked;
    // otherwise hands the context (null: no client waits) to the attached
    // handle, after the application's own data is released.
    virtual int32_t requestOrk(Ref<ISdkConnectionContext> context) = 0;
    // Logs the release; the handle stays attached.
    virtual int32_t releaseOrk() = 0;
    // Empty when none is attached.
    virtual Ref<IOrk> getOrk() = 0;
    // Attaches the handle when none is attached yet (the first one wins).
    virtual int32_t setOrk(Ref<IOrk> ork) = 0;
    virtual int32_t getName(ACE_CString& name) = 0;
    virtual int32_t setName(const ACE_CString& name) = 0;
    virtual int32_t getAppProfile(ACE_CString& profile) = 0;
    virtual int32_t setAppProfile(const ACE_CString& profile) = 0;
    virtual int32_t getStatus(ACE_CString& status) = 0;
    virtual int32_t setStatus(const ACE_CString& status) = 0;
    virtual bool isPreStartApplication() = 0;
    virtual void setPreStartApplication(bool preStart) = 0;
    virtual bool isSaveWorkload() = 0;
    virtual void setSaveWorkload(bool saveWorkload) = 0;
    // "disabled" and "enabled", the texts callers report.
    virtual ACE_CString getDisabledStatus() = 0;
    virtual ACE_CString getEnabledStatus() = 0;
    // A non-empty stored reason fails with 0x8900629d (name, that reason);
    // an empty reason succeeds and leaves the application unlocked.
    virtual int32_t lock(const ACE_CString& reason) = 0;
    // Empties the reason and clears the disabling flag.
    virtual int32_t unlock() = 0;
    // The status is exactly "enabled" or "enabledsaveworkload".
    virtual bool isEnabled() = 0;
    virtual bool isLocked() = 0;
    virtual ACE_CString getLockReason() = 0;
    virtual bool isCorrupted() = 0;
    virtual bool isDisabling() = 0;
    virtual int32_t setCorrupted(bool corrupted) = 0;
    virtual void setDisabling(bool disabling) = 0;
    virtual int32_t getConsumerId(ACE_CString& consumerId) = 0;
    virtual ACE_CString consumerId() = 0;
    virtual int32_t setConsumerId(const ACE_CString& consumerId) = 0;
    virtual int32_t setHistoryConfig(Ref<IHistoryConfig> historyConfig) = 0;
    virtual int32_t getHistoryConfig(Ref<IHistoryConfig>& historyConfig) = 0;
    virtual int32_t getProfileGuid(ACE_CString& guid) = 0;
    virtual int32_t setProfileGuid(const ACE_CString& guid) = 0;
    virtual int32_t getProfileVersion(ACE_CString& version) = 0;
    virtual int32_t setProfileVersion(const ACE_CString& version) = 0;
};

#endif
