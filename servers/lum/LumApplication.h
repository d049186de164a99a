#ifndef SERVERS_LUM_LUMAPPLICATION_H
#define SERVERS_LUM_LUMAPPLICATION_H

#include "IApplication.h"

#include <mutex>

// One registry entry: the application's name, consumer id, profile text,
// stored status and flags, and its session-manager handle once attached.
// (Stand-in of the application registry's entry: no lock for administration
// commands and no corruption state yet.)
class Application : public IApplication {
public:
    // status: the stored status folder ("enabled", "enabledsaveworkload",
    // "disabledsaveworkload", "disablednotsaveworkload").
    Application(const ACE_CString& name, const ACE_CString& consumerId, const ACE_CString& profileXml,
                const ACE_CString& status, bool preStart);

    int32_t getName(ACE_CString& name) override;
    ACE_CString getConsumerId() override;
    int32_t getProfileXml(ACE_CString& profileXml) override;
    Ref<IOrk> getOrk() override;
    int32_t setOrk(const Ref<IOrk>& ork) override;
    bool isEnabled() override;
    bool isPreStartApplication() override;
    bool getSaveWorkload() override;
    // A disabled application fails with 0xC80061BC (name, "disabled");
    // without a handle nothing happens (result 0).
    int32_t requestOrk(Ref<ISdkConnectionContext> context) override;
    // Logs the release; the handle stays attached.
    int32_t releaseOrk() override;

    const ACE_CString& getStatus() const { return status_; }

private:
    const ACE_CString name_;
    const ACE_CString consumerId_;
    const ACE_CString profileXml_;
    const ACE_CString status_;
    const bool preStart_;
    std::recursive_mutex lock_;
    Ref<IOrk> ork_;
};

#endif
