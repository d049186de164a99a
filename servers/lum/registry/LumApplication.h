#ifndef SERVERS_LUM_LUMAPPLICATION_H
#define SERVERS_LUM_LUMAPPLICATION_H

#include "servers/lum/contracts/IApplication.h"

#include <atomic>
#include <mutex>

// One registry entry. It starts empty with the status "enabled"; the
// registry fills it from the stored profile. Two recursive mutexes: the data
// mutex guards every member but the lock reason, which the lock mutex
// guards; the order is data, then lock, never the reverse. The disabling
// flag is one atomic, as both the disable path and unlock write it.
class Application : public IApplication {
public:
    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    int32_t requestOrk(Ref<ISdkConnectionContext> context) override;
    int32_t releaseOrk() override;
    Ref<IOrk> getOrk() override;
    int32_t setOrk(Ref<IOrk> ork) override;
    int32_t getName(ACE_CString& name) override;
    int32_t setName(const ACE_CString& name) override;
    int32_t getAppProfile(ACE_CString& profile) override;
    int32_t setAppProfile(const ACE_CString& profile) override;
    int32_t getStatus(ACE_CString& status) override;
    int32_t setStatus(const ACE_CString& status) override;
    bool isPreStartApplication() override;
    void setPreStartApplication(bool preStart) override;
    bool isSaveWorkload() override;
    void setSaveWorkload(bool saveWorkload) override;
    ACE_CString getDisabledStatus() override { return "disabled"; }
    ACE_CString getEnabledStatus() override { return "enabled"; }
    int32_t lock(const ACE_CString& reason) override;
    int32_t unlock() override;
    bool isEnabled() override;
    bool isLocked() override;
    ACE_CString getLockReason() override;
    bool isCorrupted() override;
    bool isDisabling() override { return disabling_.load(); }
    int32_t setCorrupted(bool corrupted) override;
    void setDisabling(bool disabling) override { disabling_.store(disabling); }
    int32_t getConsumerId(ACE_CString& consumerId) override;
    ACE_CString consumerId() override;
    int32_t setConsumerId(const ACE_CString& consumerId) override;
    int32_t setHistoryConfig(Ref<IHistoryConfig> historyConfig) override;
    int32_t getHistoryConfig(Ref<IHistoryConfig>& historyConfig) override;
    int32_t getProfileGuid(ACE_CString& guid) override;
    int32_t setProfileGuid(const ACE_CString& guid) override;
    int32_t getProfileVersion(ACE_CString& version) override;
    int32_t setProfileVersion(const ACE_CString& version) override;

private:
    typedef std::lock_guard<std::recursive_mutex> Guard;

    Ref<IHistoryConfig> historyConfig_;
    ACE_CString name_;
    ACE_CString profile_;
    ACE_CString status_ = "enabled";
    ACE_CString consumerId_;
    ACE_CString profileGuid_;
    bool corrupted_ = false;
    std::atomic<bool> disabling_{false};
    std::recursive_mutex lockMutex_;
    ACE_CString lockReason_;
    std::recursive_mutex dataMutex_;
    Ref<IOrk> ork_;
    bool preStart_ = false;
    bool saveWorkload_ = false;
    ACE_CString profileVersion_;
};

#endif
