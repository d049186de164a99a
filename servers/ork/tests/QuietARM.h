#ifndef SERVERS_ORK_TESTS_QUIETARM_H
#define SERVERS_ORK_TESTS_QUIETARM_H

#include "servers/ork/contracts/IARM.h"

// The resource manager with every question answered with nothing (no
// session, no managers, no profile), for doubles that stand in for the part
// of its work they test and for the fuzz targets.
class QuietARM : public IARM {
public:
    Ref<IApplicationProfile> getApplicationProfile() override { return Ref<IApplicationProfile>(); }
    const ACE_CString& getApplicationName() override { return name_; }
    int32_t createSession(SessionRequest*, const Ref<IVorCore2FrontEndSession>&, Ref<ISSN>&) override { return -1; }
    int32_t getSession(uint32_t, Ref<ISSN>&) override { return -1; }
    int32_t closeSession(uint32_t) override { return -1; }
    void connectionBroken(uint32_t) override {}
    int32_t connectionReestablished(uint32_t, const Ref<IVorCore2FrontEndSession>&) override { return -1; }
    Ref<IPERequestAcceptor> getPagingManager(const ACE_CString&) override { return Ref<IPERequestAcceptor>(); }
    Ref<IJERequestAcceptor> getJournalingManager() override { return Ref<IJERequestAcceptor>(); }
    HistoryManager* getHistoryManager() override { return nullptr; }
    void onMoreWork(const Ref<ISSN>&) override {}
    void onSessionReadyToAbort(const Ref<ISSN>&, int32_t) override {}
    void addErrorTasks(int32_t) override {}
    void addDoneTasks(int32_t) override {}
    void raisePeak(time_t) override {}
    int32_t getServiceInfo(const ACE_CString&, TextList&) override { return 0; }
    int32_t getServiceVersionList(TextPairVector&) override { return 0; }
    void onReady(int32_t, const Ref<IVorTep>&, const ACE_CString&, VorActionsInfo*) override {}
    int32_t OnServiceIdChange(int32_t, const Ref<IVorTep>&) override { return 0; }
    void OnTepCommLost(int32_t, const Ref<ISSN>&, const Ref<IVorTep>&, const ACE_CString&) override {}
    void OnTepCleanup(int32_t, const Ref<IVorTep>&) override {}
    void onTepReclaim(const Ref<IVorTep>&, const Ref<ISSN>&) override {}
    void adjustResourceRequest(uint32_t, int32_t) override {}
    void onReleaseResources(std::vector<Ref<IVorTep>>&) override {}
    int32_t onResult(int32_t, const Ref<IVorTep>&, uint32_t, IOutput*, VorActionsInfo*) override { return 0; }
    int32_t onSetContext(int32_t, const Ref<ISSN>&, const Ref<IVorTep>&, VorActionsInfo*) override { return 0; }
    int32_t onRemoveContext(int32_t, const Ref<ISSN>&, const Ref<IVorTep>&, const ACE_CString&,
                            VorActionsInfo*) override {
        return 0;
    }
    int32_t onSessionUpdate(int32_t, const Ref<IVorTep>&, const Ref<ISSN>&, uint32_t) override { return 0; }
    int32_t OnCancelTask(int32_t, const Ref<IVorTep>&, const Ref<ITask>&) override { return 0; }
    int32_t OnSuspendTask(int32_t, const Ref<IVorTep>&, const Ref<ISSN>&, const Ref<ITask>&) override { return 0; }
    int32_t onResource(Ref<IXrmRes>) override { return 0; }
    int32_t onReclaimForce(Ref<IXrmRes>) override { return 0; }
    int32_t onReclaimResource(const std::vector<ACE_CString>&, int, bool, int) override { return 0; }
    int32_t getAllSession(std::vector<Ref<ISSN>>&) override { return 0; }
    void init() override {}
    int32_t applicationShutdown() override { return 0; }
    int32_t applicationDisabled() override { return 0; }
    void dump(int32_t) override {}
    uint32_t getNumOpen() override { return 0; }
    uint32_t getNumClosed() override { return 0; }
    uint32_t getNumTerminatedBySystem() override { return 0; }
    uint32_t getNumTerminatedByUser() override { return 0; }
    uint32_t getNumTotal() override { return 0; }
    using IARM::createSession;
    int32_t createSession(uint64_t, const ACE_Message_Block*, Ref<ISSNRecoveryView>&) override { return -1; }
    int32_t createSession(const Ref<ISSNRecoveryView>&) override { return -1; }
    bool isReadyToExpire() override { return true; }

private:
    ACE_CString name_;
};

#endif
