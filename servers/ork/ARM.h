#ifndef SERVERS_ORK_ARM_H
#define SERVERS_ORK_ARM_H

#include "HistoryManager.h"
#include "IARM.h"
#include "ISSN.h"
#include "IVorTep.h"
#include "UID.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// The resource manager of one application. This form keeps the
// application's profile, its session id generator and its sessions, and
// makes its paging and journaling managers (over the profile's stores) when
// they are first asked for; leasing hosts, scheduling and recovery come with
// the application resource manager itself.
class ARM : public IARM {
public:
    explicit ARM(Ref<IApplicationProfile> profile);
    // Stops the persistence managers' workers.
    ~ARM() override;

    // Starts the session id generator; called once, before the first session.
    void init();

    Ref<IApplicationProfile> getApplicationProfile() override { return profile_; }
    const ACE_CString& getApplicationName() override { return profile_->getApplicationName(); }
    int32_t createSession(SessionRequest* request, const Ref<IVorCore2FrontEndSession>& frontEnd,
                          Ref<ISSN>& session) override;
    int32_t getSession(uint32_t sessionId, Ref<ISSN>& session) override;
    int32_t closeSession(uint32_t sessionId) override;
    // Logged only: aborting a session whose client is gone is the
    // application's setting, which the resource manager itself reads.
    void connectionBroken(uint32_t sessionId) override;
    int32_t connectionReestablished(uint32_t sessionId, const Ref<IVorCore2FrontEndSession>& frontEnd) override;
    Ref<IPERequestAcceptor> getPagingManager(const ACE_CString& storeName) override;
    Ref<IJERequestAcceptor> getJournalingManager() override;
    HistoryManager* getHistoryManager() override { return &history_; }
    // No scheduling yet: a session with work is offered the lent instance, if any.
    void onMoreWork(const Ref<ISSN>& session) override;
    // Lends the instance to every session that has work (null: none). For
    // tests, until instances are leased.
    void lendInstance(const Ref<IVorTep>& instance);
    void onSessionReadyToAbort(const Ref<ISSN>& session, int32_t previousState) override;
    void addErrorTasks(int32_t count) override { numErrorTasks_ += count; }
    void addDoneTasks(int32_t count) override { numDoneTasks_ += count; }
    void raisePeak(time_t lastErrorTime) override;

    // The profile's service definitions and package versions.
    void getServiceInfo(const ACE_CString& tepId, TextList& services) override;
    void getServiceVersionList(TextPairVector& versions) override;
    // No instance managers are leased yet: their events are only logged.
    void onReady(int32_t code, const Ref<IVorTep>& tep, const ACE_CString& serviceName,
                 VorActionsInfo* decision) override;
    void OnServiceIdChange(int32_t code, const Ref<IVorTep>& tep) override;
    void OnTepCommLost(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                       const ACE_CString& serviceName) override;
    void OnTepCleanup(int32_t code, const Ref<IVorTep>& tep) override;
    void onTepReclaim(const Ref<IVorTep>& tep, const Ref<ISSN>& session) override;
    // No slots are leased yet: the policy's requests are only logged.
    void adjustResourceRequest(uint32_t request, int32_t held) override;
    void onReleaseResources(std::vector<Ref<IVorTep>>& teps) override;
    // A result goes to its task's session and a suspended task to its
    // session; the other answers are only logged until scheduling comes.
    int32_t onResult(int32_t code, const Ref<IVorTep>& tep, uint32_t pipeCount, IOutput* output,
                     VorActionsInfo* decision) override;
    int32_t onSetContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                         VorActionsInfo* decision) override;
    int32_t onRemoveContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                            const ACE_CString& serviceName, VorActionsInfo* decision) override;
    int32_t OnCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task) override;
    int32_t OnSuspendTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                          const Ref<ITask>& task) override;

    // Administration over this form's session table (the lent instance
    // stands for the application's instance managers).
    int32_t getAppInfo(AppOutput& info) override;
    int32_t getSessionInfo(IVorFilter* filter, uint32_t cap, std::vector<SessionInfo>& records) override;
    int32_t getTaskInfo(IVorFilter* filter, uint32_t cap, TaskInfoList& records) override;
    int32_t killTask(int32_t flag, uint32_t sessionId, const std::vector<uint32_t>& taskIds,
                     const ACE_CString& reason, std::vector<TaskKillResult*>& results) override;
    int32_t killSession(IVorFilter* filter, const ACE_CString& reason) override;
    int32_t suspendSession(IVorFilter* filter, const ACE_CString& reason) override;
    int32_t resumeSession(IVorFilter* filter, const ACE_CString& reason) override;
    int32_t modifySession(IVorFilter* filter, const ACE_CString& mode) override;
    int32_t setTepLogLevel(const ACE_CString& loggerName, int32_t level) override;

private:
    // The sessions a control request picks: the one its filter names, else
    // those whose tag the filter accepts, else all.
    std::vector<Ref<ISSN>> chooseSessions(IVorFilter* filter);
    std::vector<Ref<ISSN>> allSessions();

    // The kind tag of the application's session id generator.
    static constexpr int32_t UID_KIND = 15;

    // The paging manager of the stores, made and started on first use; null
    // (after an ERROR line) when it cannot be made.
    Ref<IPERequestAcceptor> pagingManager(Ref<IPERequestAcceptor>& manager, const std::vector<ACE_CString>& stores);

    Ref<IApplicationProfile> profile_;
    Ref<UID> uid_;
    HistoryManager history_;
    std::recursive_mutex lock_;
    std::map<uint32_t, Ref<ISSN>> sessions_;
    Ref<IPERequestAcceptor> taskPager_;
    Ref<IPERequestAcceptor> commonDataPager_;
    Ref<IJERequestAcceptor> journal_;
    Ref<IVorTep> lent_;
    // Totals of the sessions already cleaned up.
    std::atomic<int32_t> numErrorTasks_{0};
    std::atomic<int32_t> numDoneTasks_{0};
    time_t peak_ = 0;
};

#endif
