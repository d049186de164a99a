#ifndef SERVERS_ORK_ARM_H
#define SERVERS_ORK_ARM_H

#include "servers/ork/boundary/BoundaryManager.h"
#include "servers/ork/history/HistoryManager.h"
#include "servers/ork/contracts/IARM.h"
#include "servers/ork/contracts/IPolicy.h"
#include "resource/IResReleaseCallback.h"
#include "servers/ork/contracts/ISSN.h"
#include "servers/ork/contracts/IVorTep.h"
#include "resource/IXrmRes.h"
#include "servers/ork/arm/ApplicationCounts.h"
#include "servers/ork/arm/ApplicationQueries.h"
#include "servers/ork/arm/SessionTable.h"
#include "servers/ork/arm/StateLock.h"
#include "servers/ork/arm/TaskDispatcher.h"
#include "servers/ork/arm/TepLeases.h"
#include "common/sync/ThreadInfo.h"
#include "servers/ork/sessions/UID.h"

#include <ace/SString.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

class RUDResManager;
class TepConnectionManager;

// The trace texts of one administrative control: its name and what it logs
// for the single, tagged and all forms.
struct ARMControlTrace {
    const char* name;
    const char* single;
    const char* tagged;
    const char* all;
};

// The resource manager of one application: its sessions, the instance
// managers started for it on leased slots, its scheduling policy, its paging,
// journaling and history managers. Made by ARMManager, which runs init right
// after construction.
//
// Locks: m_stateLock first (read for every operation, write for the two ways
// out of service), then the session table's lock or the leases' lock.
//
// State: the instance managers on leased slots (TepLeases.h: starting,
// registered, the recent failures, the blocked hosts) and the session table
// (SessionTable.h) are units with their own locks. m_state is 0
// in service and 1 once out of service, never back; it changes under
// m_stateLock held for writing, as m_policy does once the manager is in
// service (the clean-up takes it away).
//
// Where its code lives (all in this folder):
//   OrkARM.cpp              construction, references, the way out of service, accessors
//   OrkARMInit.cpp          init: policy, paging, journaling, history, boundary registration
//                           and the boundary events
//   OrkARMLeasing.cpp       slots: consumer registration, new slots, reclaim, giving back
//   OrkARMTepStart.cpp      starting an instance manager on a slot and its start-up time-out;
//                           a service that could not start: retries, blocked hosts
//   ARMTepRegistration.cpp  instance managers asking for their services, registered, lost,
//                           cleaned up and reclaimed; service ids and versions
//   SessionTable.h          the session table (a unit with its own state)
//   ARMSessions.cpp         sessions made, recovered and closed; the client lost and back
//   TaskDispatcher.h        tasks chosen by the policy sent to instance managers, room on
//                           an instance manager, the idle linger and its thread (a unit
//                           with its own state)
//   ARMResults.cpp          results, cancel and suspend answers, an instance manager's failure
//   ARMContexts.cpp         bind, unbind and session update answers
//   ARMAdmin.cpp            administrative kill, suspend, resume and modify
//   ApplicationQueries.h    application, session and task queries, instance-manager log
//                           levels and the dump (a unit reading the others)
//   TepLeases.h             the instance managers starting and registered, recent failures,
//                           blocked hosts, starts under way (a unit with its own state)
class ARM : public IARM, public IARMRecoveryView, public virtual boundaryManager::defBoundaryEventHandler {
public:
    ARM(const ARM&) = delete;
    ARM& operator=(const ARM&) = delete;
    // Raises 0x89007d04 for a null profile. The instance managers it starts
    // connect back to the listen URL and are entered with the connections
    // (null: the process's).
    explicit ARM(Ref<IApplicationProfile> profile, const ACE_CString& tepListenUrl = ACE_CString(),
                 TepConnectionManager* connections = nullptr);
    ~ARM() override;

    // Release callback of a slot given back with its host blocked: raises the
    // system event (code, text) once the release went through (status 0).
    class BlockEventSender : public IResReleaseCallback {
    public:
        BlockEventSender(int32_t eventCode, const ACE_CString& text) : m_eventCode(eventCode), m_text(text) {}
        void onRelease(int32_t status) override;

    private:
        int32_t m_eventCode;
        ACE_CString m_text;
    };

    // The orchestration client the managers use; null restores the process's own.
    static void setResourceManager(RUDResManager* manager);
    static RUDResManager* resourceManager();

    // IResourceConsumer
    int32_t onResource(Ref<IXrmRes> resource) override;
    int32_t onReclaimForce(Ref<IXrmRes> resource) override;
    int32_t onReclaimResource(const std::vector<ACE_CString>& hosts, int gracePeriod, bool keepRunning,
                              int releaseOnReclaim) override;

    int32_t getSession(uint32_t sessionId, Ref<ISSN>& session) override;
    int32_t getAllSession(std::vector<Ref<ISSN>>& sessions) override;
    void init() override;
    int32_t applicationShutdown() override;
    int32_t applicationDisabled() override;
    void dump(int32_t level) override { m_queries.dump(level); }
    uint32_t getNumOpen() override { return static_cast<uint32_t>(m_counts.open.load()); }
    uint32_t getNumClosed() override { return static_cast<uint32_t>(m_counts.closed.load()); }
    uint32_t getNumTerminatedBySystem() override { return static_cast<uint32_t>(m_counts.terminatedBySystem.load()); }
    uint32_t getNumTerminatedByUser() override { return static_cast<uint32_t>(m_counts.terminatedByUser.load()); }
    uint32_t getNumTotal() override { return static_cast<uint32_t>(m_counts.total.load()); }
    int32_t createSession(uint64_t handle, const ACE_Message_Block* record, Ref<ISSNRecoveryView>& session) override;
    int32_t createSession(SessionRequest* request, const Ref<IVorCore2FrontEndSession>& frontEnd,
                          Ref<ISSN>& session) override;
    int32_t closeSession(uint32_t sessionId) override;
    void connectionBroken(uint32_t sessionId) override;
    int32_t connectionReestablished(uint32_t sessionId, const Ref<IVorCore2FrontEndSession>& frontEnd) override;
    int32_t createSession(const Ref<ISSNRecoveryView>& session) override;
    int32_t onResult(int32_t code, const Ref<IVorTep>& tep, uint32_t pipeCount, IOutput* output,
                     VorActionsInfo* decision) override;
    void onReady(int32_t code, const Ref<IVorTep>& tep, const ACE_CString& serviceName,
                 VorActionsInfo* decision) override;
    int32_t getServiceInfo(const ACE_CString& tepId, TextList& services) override;
    int32_t getServiceVersionList(TextPairVector& versions) override;
    int32_t onSetContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                         VorActionsInfo* decision) override;
    int32_t onRemoveContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                            const ACE_CString& serviceName, VorActionsInfo* decision) override;
    int32_t OnCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task) override;
    void OnTepCommLost(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                       const ACE_CString& serviceName) override;
    int32_t OnSuspendTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                          const Ref<ITask>& task) override;
    const ACE_CString& getApplicationName() override;
    int32_t OnServiceIdChange(int32_t code, const Ref<IVorTep>& tep) override;
    void OnTepCleanup(int32_t code, const Ref<IVorTep>& tep) override;
    void onTepReclaim(const Ref<IVorTep>& tep, const Ref<ISSN>& session) override;
    int32_t onSessionUpdate(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                            uint32_t updateSeqNum) override;
    int32_t killTask(int32_t flag, uint32_t sessionId, const std::vector<uint32_t>& taskIds,
                     const ACE_CString& reason, std::vector<TaskKillResult*>& results) override;
    int32_t killSession(IVorFilter* filter, const ACE_CString& reason) override;
    int32_t suspendSession(IVorFilter* filter, const ACE_CString& reason) override;
    int32_t resumeSession(IVorFilter* filter, const ACE_CString& reason) override;
    int32_t modifySession(IVorFilter* filter, const ACE_CString& mode) override;
    int32_t getAppInfo(AppOutput& info) override { return m_queries.getAppInfo(info); }
    int32_t getSessionInfo(IVorFilter* filter, uint32_t cap, std::vector<SessionInfo>& records) override {
        return m_queries.getSessionInfo(filter, cap, records);
    }
    int32_t getTaskInfo(IVorFilter* filter, uint32_t cap, TaskInfoList& records) override {
        return m_queries.getTaskInfo(filter, cap, records);
    }
    int32_t setTepLogLevel(const ACE_CString& loggerName, int32_t level) override {
        return m_queries.setTepLogLevel(loggerName, level);
    }
    Ref<IApplicationProfile> getApplicationProfile() override;
    void onMoreWork(const Ref<ISSN>& session) override { m_dispatcher.onMoreWork(session); }
    bool lingersIdle() override { return m_dispatcher.lingersIdle(); }
    void addErrorTasks(int32_t count) override { m_counts.errorTasks += count; }
    void addDoneTasks(int32_t count) override { m_counts.doneTasks += count; }
    void raisePeak(time_t lastErrorTime) override;
    void onSessionReadyToAbort(const Ref<ISSN>& session, int32_t previousState) override;
    Ref<IPERequestAcceptor> getPagingManager(const ACE_CString& storeName) override;
    Ref<IJERequestAcceptor> getJournalingManager() override;
    HistoryManager* getHistoryManager() override { return m_historyMgr; }
    void adjustResourceRequest(uint32_t current, int32_t extra) override;
    void onReleaseResources(std::vector<Ref<IVorTep>>& teps) override;
    bool isReadyToExpire() override;
    // Drops one reference (the end hook of the manager's timers).
    virtual void destroy();

    // IARMRecoveryView: a task rebuilt from its journal record.
    Ref<ITaskRecoveryView> createTask(uint64_t handle) override;

    // Raises 0x89007d28 (the application name) once the manager is out of service.
    void checkAvailable();
    // Raises 0x89007d04 once the profile is gone (a failed start-up takes it away).
    void requireProfile();
    // The wrappers every path uses to give a slot back or drop an instance
    // manager from the connection manager: true on success, else the
    // thread's last error is logged and false.
    bool releaseResource2Xrm(const char* caller, const Ref<IVorTep>& tep);
    bool releaseResource2Xrm(const char* caller, const ACE_CString& tepId, const Ref<IXrmRes>& resource);
    bool replaceResource2Xrm(const char* caller, const ACE_CString& tepId, const Ref<IXrmRes>& resource,
                             int32_t block, const Ref<IResReleaseCallback>& callback);
    bool unregisterTepWithSCM(const char* caller, const ACE_CString& tepId, const Ref<IXrmRes>& resource);
    bool unregisterTepWithSCM(const char* caller, const Ref<IVorTep>& tep);

    // The instance manager's command line: the quoted start command, then
    // " -u " listen URL, " -i " id, " -a " application name (quoted when it
    // holds white space).
    void makeTepCommandLine(const ACE_CString& startCmd, const ACE_CString& tepId, ACE_CString& commandLine);

private:
    friend class ARMTestAccess;
    friend class TaskDispatcher;
    friend class ApplicationQueries;

    // What an instance manager's start asks of the orchestration client.
    struct TepStartRequest {
        ACE_CString tepId;
        Ref<IXrmRes> resource;
        ACE_CString commandLine;
        std::vector<ACE_CString> environment;
        ACE_CString runAs;
        ACE_CString workDir;
    };
    // A reclaimed instance manager and the session it served, for its timer.
    struct TepReclaimInfo {
        Ref<IVorTep> tep;
        Ref<ISSN> ssn;
    };

    // The steps of init after the policy is made; abandonStart undoes what
    // they started when one fails.
    void startCollaborators(const ACE_CString& appName);
    void abandonStart();
    void releaseBoundaryRegistration();
    void cleanupInternal(bool removeAll);
    // Takes the application out of service; reason and which sessions end.
    int32_t takeOutOfService(bool disabled);
    // Tells the instance managers still starting to end as the registered
    // ones are told: each is deregistered once it has registered (at once
    // when it has); its link's end takes its entry away. One without a
    // connection object is forgotten at once.
    void deregisterStartingTeps();
    // Takes the starting entry away with its connection object, if it is
    // still there: true when it was.
    bool forgetStartingTep(const ACE_CString& tepId);
    // Forgets the starting instance managers whose container has ended.
    void forgetEndedStartingTeps();
    // Waits (at most 31 checks a pause apart) until the registered and the
    // starting instance managers are gone, then unregisters those left;
    // gives nothing back.
    void waitForTepCleanup();

    // Instance-manager registration and loss. The failure recorded for the
    // application-information query: the last five (host, service pid) pairs.
    void recordTepFailure(const Ref<IVorTep>& tep, const ACE_CString& serviceName);
    // A lost connection with a negative code: event 75007, the instance
    // manager out of service, its tasks back to their sessions. Raises.
    void onTepCommLostInternal(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                               const ACE_CString& serviceName);

    // Task results and instance-manager failures, under the caller's
    // m_stateLock hold. onResultInternal takes the output's task and that
    // task's session as the caller has them, and raises 0x89007d18 for a
    // task without a session.
    void onResultInternal(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task, const Ref<ISSN>& session,
                          IOutput* output, VorActionsInfo* decision);
    // The failure path of an instance manager: out of the policy, the
    // connection manager and the maps, its slot replaced (its host blocked
    // for the blockHost action). onErrorHelper1 gives nothing back for an id
    // in neither map. A pending reclaim leaves the maps and the slot to the
    // reclaim. Both raise 0x89007d1c without a policy.
    void onErrorHelper(const Ref<IVorTep>& tep, const ACE_CString& serviceName, const VorActionsInfo& decision);
    void onErrorHelper1(const Ref<IVorTep>& tep, const ACE_CString& serviceName, const VorActionsInfo& decision);
    void takeTepOutOfService(const char* caller, const Ref<IVorTep>& tep, const ACE_CString& serviceName,
                             const VorActionsInfo& decision, bool onlyWhenKnown);

    // The bind answer's outcomes, under onSetContext's m_stateLock hold.
    void executeOnSetContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                             const VorActionsInfo& decision);
    void executeErrorOnSetContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                                  const VorActionsInfo& decision);

    void registerAsConsumer();
    void unregisterAsConsumer();
    // Runs onResource for each slot held before the start (timer thread).
    void replayResources(std::vector<Ref<IXrmRes>> resources);
    void reclaimUnprovisionedResource(std::vector<ACE_CString>& hosts, bool releaseOnReclaim);
    void reclaimProvisionedResource(std::vector<ACE_CString>& hosts, int32_t gracePeriod, bool releaseOnReclaim);
    void tepReclaimTimerExpired(TepReclaimInfo info);
    // Enters the instance manager as starting on the slot and hands its
    // start to the start queue: 0 when handed over. Raises when the profile
    // has no start settings for the slot's OS type.
    int32_t startTep(const ACE_CString& tepId, const Ref<IXrmRes>& resource);
    // The start itself, on a thread of the start queue: nothing when a
    // reclaim took the slot while it waited; on a failure (out of service
    // meanwhile, or the start refused) the slot goes back as a failed
    // onResource gives it back.
    void runTepStart(const TepStartRequest& request);
    // A failed start's entry goes, and what its start added with it, unless
    // a reclaim took it first: whether it was still there. Keeps the
    // thread's last error.
    bool withdrawStart(const ACE_CString& tepId, const Ref<IXrmRes>& resource);
    // The slot of a start that failed with the result goes back as its error
    // says (a host the orchestration layer no longer knows keeps it); the
    // error stays the thread's last error.
    void giveBackUnstartedSlot(const ACE_CString& tepId, const Ref<IXrmRes>& resource, int32_t result);
    void armStartUpTimer(const ACE_CString& tepId);
    void timerExpiredForTep(ACE_CString tepId);
    // While an instance manager has not registered: whether its container
    // has ended (its agent knows at once), checked every few seconds, so
    // that a start that failed takes the time-out's road without waiting
    // for it.
    void checkStartingTep(ACE_CString tepId);
    // The time-out's road for an instance manager that will not register:
    // the waiting sessions hear the text, its container is signalled and its
    // slot given back (blocked when the profile blocks on a time-out).
    void giveUpStartingTep(const ACE_CString& tepId, const Ref<IXrmRes>& resource, const ACE_CString& text);
    // Registers a one-shot timer holding a reference to the manager until it has run.
    void registerOneShot(const Ref<ThreadInfoImplBase>& callback, uint32_t delaySeconds);
    void holdForTimer();
    int32_t refCount();

    // Raises 0x89007d0c (type, application) for a type the profile lacks ("" passes).
    void checkSessionType(const ACE_CString& type);
    // The larger of the two element levels: what new sessions start with.
    uint32_t getBoundaryLevel();
    // The session's idle and context-waiting instance managers go back to the policy.
    void returnTepsToPolicy(const Ref<ISSN>& session);
    // Dumps at level 5 when DEBUG is on, keeping the thread's last error.
    void dumpKeepingError();

    // A service of the application could not start (an empty name: an
    // instance manager did not register in time), and runs nowhere: the
    // sessions waiting for it count a retry, and end with the failure's text
    // once the retry limit of their type is reached (at once for a fail
    // decision, or when the failure blocks the host of blockingTep and no
    // host is left to try).
    void onServiceStartFailed(const ACE_CString& serviceName, const VorActionsInfo& decision,
                              const ACE_CString& failure, const Ref<IVorTep>& blockingTep = Ref<IVorTep>());
    // Notes the failed instance manager's host as blocked; then whether no
    // other instance manager is starting or registered and the orchestration
    // layer names no host of the application's resource group that a failed
    // start has not blocked.
    bool noHostLeftToTry(const Ref<IVorTep>& failedTep);
    // The failure's catalogue text, else its own message or name.
    static ACE_CString startFailureText(const IVorErrorInfo* error);
    // Ends one session: killed, its instance managers back to the policy,
    // counters lowered, out of the table. Raises when the kill is refused.
    void killSessionHelper(const Ref<ISSN>& session, const ACE_CString& reason, int32_t cleanupFlag,
                           IVorErrorInfo* error = nullptr);
    // killSessionHelper for one of several sessions: a session that refuses
    // (it ended on its own meanwhile) is logged at WARN and false is
    // returned, so the caller goes on with the others.
    bool killOneOfSessions(const Ref<ISSN>& session, const ACE_CString& reason, int32_t cleanupFlag);
    // One session suspended or resumed with the manager's bookkeeping; a
    // session already in the target state changes nothing here.
    void suspendOneSession(const Ref<ISSN>& session, const ACE_CString& reason);
    void resumeOneSession(const Ref<ISSN>& session, const ACE_CString& reason);
    // Applies the step to the sessions the filter chooses: the one a
    // "sessionId" names when the filter holds for it (else 0x89007d26), else
    // those of the candidates the filter holds for (every one for a filter
    // with nothing compiled), skipping a candidate whose step fails. Returns
    // how many steps answered true.
    template <class Step>
    int32_t forChosenSessions(IVorFilter* filter, const ARMControlTrace& trace,
                              const std::vector<Ref<ISSN>>& candidates, Step step);
    // The session of a control request's id text: 0x89007d26 (id text,
    // "<application>:<id text>") when the table lacks it, 0x89007d18 for any
    // other failure.
    Ref<ISSN> namedSession(const ACE_CString& idText);
    // A modification text naming "removeSessionTagAttributes": handled here.
    bool removeTagAttributes(IVorFilter* filter, const ACE_CString& mode);

public:
    // "'total=N;done=D;pending=P;error=E;cancelled=C'" of the session.
    static ACE_CString getTasksSummary(const Ref<ISSN>& session) { return ApplicationQueries::tasksSummary(session); }
    // Boundary events of "AvailableMemory" and "AvailableVirtualAddressSpace"
    // move the element's level; a change of the larger one reaches every session.
    int32_t onEventTriggered(int32_t event, boundaryManager::IBoundaryElement* element) override;

private:
    // The instance managers on leased slots, starting and registered.
    TepLeases m_leases;
    SessionTable m_sessionTable;
    StateLock m_stateLock;
    int32_t m_state = 0;
    IPolicy* m_policy = nullptr;
    Ref<IApplicationProfile> m_app;
    ACE_CString m_tepListenUrl;
    // The instance-manager connections its starts are entered with.
    TepConnectionManager& m_connections;
    // What the application-information query reports beyond the live sessions.
    ApplicationCounts m_counts;
    std::atomic<int32_t> m_internalRefs{1};
    Ref<IPERequestAcceptor> m_taskPM;
    Ref<IPERequestAcceptor> m_commonDataPM;
    Ref<IJERequestAcceptor> m_journalingMgr;
    HistoryManager* m_historyMgr = nullptr;
    uint64_t m_boundaryRegistration = 0;
    uint32_t m_memoryLevel = 0;
    uint32_t m_addressSpaceLevel = 0;
    UID m_uid{15};
    // The pause between two checks of waitForTepCleanup (one second).
    std::function<void()> m_cleanupPause;
    // Every task the policy chooses goes out through it.
    TaskDispatcher m_dispatcher{*this};
    // The director's queries and the dump.
    ApplicationQueries m_queries{*this, m_sessionTable, m_counts, m_leases};
};

#endif
