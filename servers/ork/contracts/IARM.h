#ifndef SERVERS_ORK_IARM_H
#define SERVERS_ORK_IARM_H

#include "profile/IApplicationProfile.h"
#include "profile/IJERequestAcceptor.h"
#include "profile/IPERequestAcceptor.h"
#include "resource/IResourceConsumer.h"
#include "servers/ork/contracts/InfoRecords.h"
#include "profile/JournalRecoveryViews.h"
#include "interfaces/client/OrkFrontEndTypes.h"
#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <ctime>
#include <vector>

class ACE_Message_Block;
class HistoryManager;
class IVorFilter;
struct AppOutput;
struct TaskKillResult;
class IOutput;
class ISSN;
class ITask;
class IVorCore2FrontEndSession;
class IVorTep;
class VorActionsInfo;
struct TextList;
struct TextPairVector;

// The application resource manager of one application, as the rest of the
// session manager sees it; the orchestration client reaches it as a resource
// consumer (onResource, onReclaimForce, onReclaimResource come first).
// Operations with an int32_t result return 0 or a negative code with the
// error as the thread's last error. An operation reaching a manager that is
// shut down or disabled fails with 0x89007d28 (the application name).
class IARM : public IResourceConsumer {
public:
    // The session of an id: 0x89007d09 (the id) when there is none,
    // 0x89007d14 for id 0.
    virtual int32_t getSession(uint32_t sessionId, Ref<ISSN>& session) = 0;
    // Appends every session.
    virtual int32_t getAllSession(std::vector<Ref<ISSN>>& sessions) = 0;
    // Start-up and recovery; raises. Called once, right after construction.
    virtual void init() = 0;
    // Take the application out of service (a second call: 0x89007d28).
    // Shutdown ends the sessions that cannot be recovered; a disable ends all.
    virtual int32_t applicationShutdown() = 0;
    virtual int32_t applicationDisabled() = 0;
    // Writes the manager's state to its log at a numbered level (0 FATAL ..
    // 3 INFO, 4 and 5 DEBUG, anything else ALL).
    virtual void dump(int32_t level) = 0;
    virtual uint32_t getNumOpen() = 0;
    virtual uint32_t getNumClosed() = 0;
    virtual uint32_t getNumTerminatedBySystem() = 0;
    virtual uint32_t getNumTerminatedByUser() = 0;
    virtual uint32_t getNumTotal() = 0;
    // Recovery: builds a session on the journal record's handle and fills it.
    virtual int32_t createSession(uint64_t handle, const ACE_Message_Block* record,
                                  Ref<ISSNRecoveryView>& session) = 0;
    // A client's new session: a fresh id, the session made, registered and
    // initialised. On success the request is deleted; on failure it stays the caller's.
    virtual int32_t createSession(SessionRequest* request, const Ref<IVorCore2FrontEndSession>& frontEnd,
                                  Ref<ISSN>& session) = 0;
    // Closes the session and forgets it (0x89007d15 from the session when it
    // is already Closed or Aborted).
    virtual int32_t closeSession(uint32_t sessionId) = 0;
    // The client connection of the session is gone for good: the session is
    // aborted when its type asks for it ("abortSessionIfClientDisconnect"),
    // and the loss of an Open or Suspended one raises system event 75015.
    virtual void connectionBroken(uint32_t sessionId) = 0;
    // A client initialised a new front-end session of the session, which
    // the session object takes over (0x89007d09 when there is no such session).
    virtual int32_t connectionReestablished(uint32_t sessionId, const Ref<IVorCore2FrontEndSession>& frontEnd) = 0;
    // Recovery: registers a rebuilt session.
    virtual int32_t createSession(const Ref<ISSNRecoveryView>& session) = 0;

    // The answers of the instance managers to the sessions' work; each
    // returns 0 or the code of the failure it caught, which the connections
    // do not read. The output, the decision and the name are lent for the call.
    // One task result; the connections pass a pipe count of 1.
    virtual int32_t onResult(int32_t code, const Ref<IVorTep>& tep, uint32_t pipeCount, IOutput* output,
                             VorActionsInfo* decision) = 0;
    // The instance manager's allocation answer (code 0: ready); the decision
    // (null: none) is lent for the call.
    virtual void onReady(int32_t code, const Ref<IVorTep>& tep, const ACE_CString& serviceName,
                         VorActionsInfo* decision) = 0;
    // The lists are the caller's: the XML text of every Service element of
    // the profile, and its (packageName, version) pairs, in profile order.
    // getServiceInfo also marks the starting instance manager as answered.
    virtual int32_t getServiceInfo(const ACE_CString& tepId, TextList& services) = 0;
    virtual int32_t getServiceVersionList(TextPairVector& versions) = 0;
    // The outcome of binding the session on the instance manager.
    virtual int32_t onSetContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                                 VorActionsInfo* decision) = 0;
    // The outcome of unbinding the session.
    virtual int32_t onRemoveContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                                    const ACE_CString& serviceName, VorActionsInfo* decision) = 0;
    // One cancelled task of the instance manager, or none (empty reference).
    virtual int32_t OnCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task) = 0;
    // The connection to the instance manager is lost; once per connection.
    virtual void OnTepCommLost(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                               const ACE_CString& serviceName) = 0;
    // One suspended task with its session, or none.
    virtual int32_t OnSuspendTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                                  const Ref<ITask>& task) = 0;
    // The application name; empty once the manager has let its profile go.
    virtual const ACE_CString& getApplicationName() = 0;
    // A ready instance manager reported a new service instance: its tasks
    // take the new process id.
    virtual int32_t OnServiceIdChange(int32_t code, const Ref<IVorTep>& tep) = 0;
    // The channel of an instance manager that is being cleaned up has ended.
    virtual void OnTepCleanup(int32_t code, const Ref<IVorTep>& tep) = 0;
    // A request of an instance manager whose slot is being reclaimed was answered.
    virtual void onTepReclaim(const Ref<IVorTep>& tep, const Ref<ISSN>& session) = 0;
    // The outcome of one session update (code 0: applied) with the answered
    // update's number; with another code the thread's last error holds a
    // copy of the instance manager's error.
    virtual int32_t onSessionUpdate(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                                    uint32_t updateSeqNum) = 0;

    // The director's administration requests. A resource manager that does
    // not offer them refuses each with 0x81000001. A filter's "sessionId"
    // (compared for equality) names one session, which a control or query
    // then touches only when the rest of the filter holds for it too (else a
    // control answers 0x89007d26, a query nothing); otherwise the controls
    // and queries take the sessions the filter holds for, and a filter with
    // nothing compiled takes them all.
    // One result per task id is appended (0x89007d26 for an unknown session).
    virtual int32_t killTask(int32_t flag, uint32_t sessionId, const std::vector<uint32_t>& taskIds,
                             const ACE_CString& reason, std::vector<TaskKillResult*>& results);
    virtual int32_t killSession(IVorFilter* filter, const ACE_CString& reason);
    virtual int32_t suspendSession(IVorFilter* filter, const ACE_CString& reason);
    virtual int32_t resumeSession(IVorFilter* filter, const ACE_CString& reason);
    // The mode text holds "priority=<1..10000>".
    virtual int32_t modifySession(IVorFilter* filter, const ACE_CString& mode);
    virtual int32_t getAppInfo(AppOutput& info);
    // At most cap matching records are appended.
    virtual int32_t getSessionInfo(IVorFilter* filter, uint32_t cap, std::vector<SessionInfo>& records);
    // The tasks of the session the filter names (0x89007d14 for none).
    virtual int32_t getTaskInfo(IVorFilter* filter, uint32_t cap, TaskInfoList& records);
    // Sends the level to the application's instance managers.
    virtual int32_t setTepLogLevel(const ACE_CString& loggerName, int32_t level);

    // Raises when the manager has no profile.
    virtual Ref<IApplicationProfile> getApplicationProfile() = 0;
    // The session has pending work for the application's scheduling.
    virtual void onMoreWork(const Ref<ISSN>& session) = 0;
    // Whether an idle instance manager lingers with its session (the idle
    // linger, a departure for speed that is off by default).
    virtual bool lingersIdle() { return false; }
    // A cleaned-up session's totals: added to the application's failed and
    // done task counts (interlocked); raisePeak keeps the latest task-error
    // time (seconds) of the application.
    virtual void addErrorTasks(int32_t count) = 0;
    virtual void addDoneTasks(int32_t count) = 0;
    virtual void raisePeak(time_t lastErrorTime) = 0;
    // The session killed itself (it was in the given state before); the
    // manager forgets it.
    virtual void onSessionReadyToAbort(const Ref<ISSN>& session, int32_t previousState) = 0;
    // "PagingTasksInput" and "PagingTasksOutput" give the task-data paging
    // manager, "PagingCommonData" the common-data one, other names null.
    virtual Ref<IPERequestAcceptor> getPagingManager(const ACE_CString& storeName) = 0;
    virtual Ref<IJERequestAcceptor> getJournalingManager() = 0;
    virtual HistoryManager* getHistoryManager() = 0;

    // What the scheduling policy asks. current: the slots wanted (0 asks
    // for extra alone); extra: slots beyond them. Raises.
    virtual void adjustResourceRequest(uint32_t current, int32_t extra) = 0;
    // Free instance managers the policy gives back (consumed): their queued
    // tasks go back to their sessions and their slots are released. Raises.
    virtual void onReleaseResources(std::vector<Ref<IVorTep>>& teps) = 0;
    // Whether nothing but the manager's own collaborators and one caller
    // holds it. Raises.
    virtual bool isReadyToExpire() = 0;
};

#endif
