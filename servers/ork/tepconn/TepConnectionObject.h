#ifndef SERVERS_ORK_TEPCONNECTIONOBJECT_H
#define SERVERS_ORK_TEPCONNECTIONOBJECT_H

#include "servers/ork/contracts/IARM.h"
#include "servers/ork/contracts/ISSN.h"
#include "interfaces/tepsession/ITepSession.h"
#include "interfaces/tepsession/ITepSessionResp.h"
#include "servers/ork/contracts/IVorTep.h"
#include "servers/ork/tepconn/TepKeepAlive.h"
#include "servers/ork/tepconn/TepServiceBook.h"
#include "servers/ork/tepconn/TepSessionBond.h"
#include "servers/ork/tepconn/TepTaskBook.h"
#include "resource/IXrmRes.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <ace/SString.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

class TepConnectionManager;
class VorActionsInfo;
namespace tranzo {
class Stub;
}

// A connection's lock: recursive, and taken on every dispatch and result,
// so taking and letting go of it are in line while nobody waits.
using TepConnectionLock = tranzo::RecursiveFutexMutex;

// The session manager's image of one instance manager: one leased slot on
// which an instance manager runs (or is about to), registered with the
// connection manager under the instance-manager id, bound to the instance
// manager's channel when it connects back. The rest of the session manager
// uses it through IVorTep; the instance manager's answers arrive on its
// ITepSessionResp receiver, and it sends through its ITepSession sender.
// One reference count for all three roles; held through Ref<IVorTep>.
//
// An object binds one channel in its life: a second connection under its
// id is refused and the first stays bound.
//
// State, under m_lock: m_tasks (TepTaskBook.h) holds the tasks the instance
// manager has and not answered yet, m_services (TepServiceBook.h) the services
// allocated on it, m_bond (TepSessionBond.h) the bound session;
// m_channel, m_proxy and m_stub are set when the one channel binds, and
// the channel is dropped when it is lost. m_commLost, once set, stays set.
//
// Where its code lives (all in this folder):
//   TepConnectionObject.cpp    construction, registration, channel binding, cleanup, references
//   TepServiceAllocation.cpp   service allocation and readiness, service ids and process ids
//   TepSessionBinding.cpp      bind and unbind of a session's context, reclaim
//   TepSessionUpdates.cpp      session updates
//   TepTaskDispatch.cpp        tasks sent and dequeued, their results
//   TepTaskControl.cpp         task cancellation and suspension
//   TepLogLevels.cpp           the instance manager's log levels
//   TepConnectionLoss.cpp      a lost connection: its report, the errors it raises
//   TepConnectionDump.cpp      dump
//   TepKeepAlive.cpp           the keep-alive
class TepConnectionObject : public IVorTep,
                            public ITepSessionResp::CallCompletionImp,
                            public ITepSessionClient {
public:
    TepConnectionObject(const TepConnectionObject&) = delete;
    TepConnectionObject& operator=(const TepConnectionObject&) = delete;
    template <class T>
    using Owned = corvCDRMarshal::Owned<T>;

    // What a deferred loss report carries to the timer thread.
    struct TepCommLostInfo {
        Ref<ISSN> ssn;
        int32_t hr = 0;
    };

    // A submitted task's place in the table: task ids are unique only
    // within their session, and one instance manager serves one session
    // after another while answers of the earlier one may still arrive.
    // A new object held by the returned reference only. Raises 0x89007d19
    // without an application resource manager, 0x89007d1b without a slot.
    // The manager is the one it is registered with (null: the process's).
    static Ref<IVorTep> create(const Ref<IARM>& arm, const Ref<IXrmRes>& resource, const ACE_CString& tepId,
                               TepConnectionManager* manager = nullptr);

    // IVorTep, in its order.
    int32_t enqueueTaskRequest(uint32_t sessionId, const Ref<ITask>& task) override;
    int32_t cancelTaskRequest(uint32_t sessionId, int32_t gracePeriod) override;
    int32_t suspendTaskRequest(uint32_t sessionId, int32_t gracePeriod) override;
    int32_t setContext(const Ref<ISSN>& session, ACE_Message_Block* commonData) override;
    int32_t removeContext() override;
    const ACE_CString& getTepId() override { return m_tepToRepresent; }
    int32_t getServicePid(const ACE_CString& serviceName) override;
    int32_t getContextSeqNum() override;
    void setContextSeqNum(const int32_t& sequenceNumber) override;
    ACE_CString getTepPid() override;
    int32_t cleanUp() override;
    int32_t cleanUpOnceRegistered() override;
    int32_t getTaskById(VorTaskId taskId, Ref<ITask>& task) override;
    Ref<IXrmRes> getXrmRes() override { return m_xrmRes; }
    void getTaskList(std::vector<Ref<ITask>>& tasks) override;
    void dequeueTasks(std::vector<Ref<ITask>>& tasks) override;
    int32_t setLogLevel(const ACE_CString& loggerList, int32_t level) override;
    int32_t setReclaim(int32_t reclaimGracePeriod, bool* taskRunning) override;
    void init(tranzo::Channel* channel) override;
    bool isReclaimed() override;
    bool isAvailable() override;
    Ref<ISSN> getSsn() override;
    bool isServiceReady(const ACE_CString& serviceName) override;
    // Sends the update when its number is the next one for this instance
    // manager: 0 when sent; 0x890084ec (nothing sent) for any other number;
    // 0x890084db, with the loss handling scheduled, when the send failed.
    int32_t updateSession(const Ref<ISSN>& session, const Ref<IVorContext>& context) override;
    void dump(int32_t level) override;

    // The messaging layer's hooks of both remote roles.
    void notify(tranzo::Call* call, int32_t error) override;
    void complete(int32_t error, tranzo::Call* call) override;
    tranzo::CallCompletion* reference() override;
    int release() override;
    int destroy() override;

    // ITepSessionResp, as the instance manager calls it.
    void Register(Owned<ACE_CString> tepId, Owned<ACE_CString> tepInfo, Owned<VorVersion> version) override;
    void DeregisterResult(Owned<IVorErrorInfo> error) override;
    void AllocateServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, Owned<ACE_CString> serviceInfo,
                               Owned<VorActionsInfo> actions) override;
    void DeallocateServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId) override;
    void BindServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<VorActionsInfo> actions) override;
    void UnbindServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                             Owned<VorActionsInfo> actions) override;
    void EnqueueTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<TaskOutputVector> taskOutputs, Owned<VorActionsInfo> actions) override;
    void DequeueTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<TaskIdList> taskIds) override;
    void KillTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                        Owned<TaskIdList> taskIds) override;
    void SuspendTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<TaskIdList> taskIds) override;
    void GroupAllocateServiceResult(Owned<IVorErrorInfo> error, Owned<AllocResultVector> allocResultList,
                                    Owned<VorActionsInfo> actions) override;
    void UpdateSessionResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                             Owned<uint32_t> updateOutput) override;
    void KeepAliveResult(uint32_t number) override;

    // The keep-alive (TepKeepAlive.cpp): sends the next one, or, when nothing
    // was heard from the instance manager for the seconds, gives it up as
    // lost and closes its channel.
    void keepAlive(int seconds);

    // Life of the object.
    void removeObject();
    void setCleanUp();
    bool isCleanUp();
    // True for the first caller only: the gate of the one loss report.
    bool registerForCommLost();
    void notifyArmIfReclaimed(const Ref<ISSN>& session);

    // The answers as checked by their receivers. Each error (may be null)
    // is consumed: it ends as the thread's last error or is freed. A missing
    // decision reaches the resource manager as an all-zero one.
    // Hands every record of a task of the session that is still submitted
    // to the resource manager; the records handed on or discarded are taken
    // out of the list (their places become null).
    void notifyOnResult(IVorErrorInfo* error, const ACE_CString* serviceId, uint32_t sessionId,
                        TaskOutputVector& taskOutputs, VorActionsInfo* decision);
    void notifyOnCancelTask(IVorErrorInfo* error, const ACE_CString* serviceId, uint32_t sessionId,
                            const TaskIdList* taskIds);
    void notifyOnSuspendTask(IVorErrorInfo* error, const ACE_CString* serviceId, uint32_t sessionId,
                             const TaskIdList* taskIds);
    void notifyOnSetContext(IVorErrorInfo* error, const ACE_CString* serviceId, uint32_t sessionId,
                            VorActionsInfo* decision);
    void notifyOnRemoveContext(IVorErrorInfo* error, const ACE_CString* serviceId, uint32_t sessionId,
                               VorActionsInfo* decision);

    // Service allocation and readiness.
    int32_t allocateService();
    void getServiceInfo(TextList& services);
    // The error (may be null) passes in; serviceInfo, serviceId and actions are lent.
    void notifyOnReady(IVorErrorInfo* error, const ACE_CString* serviceInfo, const ACE_CString* serviceId,
                       VorActionsInfo* actions);
    void updateServicePid(const ACE_CString& serviceId, const ACE_CString* pid);
    void updateServiceReady(const ACE_CString& serviceName, bool ready);
    ACE_CString getServiceId(const ACE_CString& serviceName);

    // Connection loss and the error objects of the connection's reports.
    // The error (may be null) is consumed.
    void notifyOnTepCommLost(IVorErrorInfo* error);
    // Schedules the one-shot loss report with the failed request's code and session.
    void registerForCommLost(int32_t hr, const Ref<ISSN>& session);
    void commLost(TepCommLostInfo info);
    void brakeConnectionToTep(const IVorErrorInfo* error, uint32_t sessionId);
    // Both raise when sendResult is not 0 (0x890084dd, 0x890084db) and set hr to the code.
    void checkErrorCode(uint32_t sessionId, const Ref<ITask>& task, int32_t sendResult, int32_t& hr,
                        const ACE_CString& serviceId);
    void checkErrorCode(uint32_t sessionId, int32_t sendResult, int32_t& hr, const ACE_CString& serviceId);
    // New error objects; the caller owns them.
    IVorErrorInfo* getTaskFailedError(const IVorErrorInfo* error, uint32_t sessionId, VorTaskId taskId,
                                      const ACE_CString& serviceId);
    IVorErrorInfo* getCommunicationLostError(const IVorErrorInfo& error);
    IVorErrorInfo* createServiceIdErrorObject();
    IVorErrorInfo* createSessionIdErrorObject();
    IVorErrorInfo* createTaskIdListErrorObject();

    // Sends every stored log-level setting of the application, in logger-list order.
    void setLogLevel();

protected:
    TepConnectionObject(const Ref<IARM>& arm, const Ref<IXrmRes>& resource, const ACE_CString& tepId,
                        TepConnectionManager& manager);
    // Hands the tasks still submitted back to their sessions.
    ~TepConnectionObject() override;

private:
    friend class TepConnectionObjectTestAccess;

    // The references a deferred loss report holds while its timer is queued.
    void holdForTimer();
    void releaseFromTimer();
    // The bound session's service id and process id ("" and 0 when unbound).
    void boundService(ACE_CString& serviceId, int32_t& servicePid);
    ACE_CString hostName(const char* missing);
    ACE_CString applicationName(const char* missing);
    // The one WARN line of a lost instance manager, with why it was lost
    // (the first failure its channel reported).
    void logLoss();
    // The six arguments that name this instance manager and a service, in
    // the order of the connection's errors.
    vor::ArgList tepArguments(const ACE_CString& serviceId, int32_t servicePid);
    // Under m_lock: the first submitted task of the session (in table order)
    // with its service id and process id; null when the session has none.
    // Raises 0x89007d18 for a submitted task without session.
    Ref<ITask> firstTaskOf(uint32_t sessionId, ACE_CString& serviceId, int32_t& servicePid);
    // Takes the listed tasks of the session out of the table, each once, in
    // list order. Raises 0x89007d17 for an entry without task.
    std::vector<Ref<ITask>> takeListedTasks(uint32_t sessionId, const TaskIdList& taskIds);
    // The bound session's id, 0 when unbound.
    uint32_t boundSessionId();
    // Under m_lock: the id of the service allocated under the name, the
    // book's own text (valid while the lock is held); "" when none is.
    const ACE_CString& serviceIdLocked(const ACE_CString& serviceName);
    // Notes that the instance manager was heard from now.
    void heard();
    // Sends the deregistration; when it cannot go out the object leaves the
    // table and 0x890084e1 is raised.
    void sendDeregister(const char* scope);

    // The tasks sent and not yet answered.
    TepTaskBook m_tasks;
    // The one-item list an EnqueueTask request carries, under m_lock during
    // the send and empty otherwise: its room is kept from task to task.
    TaskInputVector m_requestInputs;
    TepConnectionLock m_lock;
    // The services allocated on the instance manager (TepServiceBook.h).
    TepServiceBook m_services;
    const ACE_CString m_tepToRepresent;
    // The manager it is registered with: it leaves it, and reads the log levels remembered there.
    TepConnectionManager& m_manager;
    Ref<IARM> m_arm;
    Ref<IXrmRes> m_xrmRes;
    // The session it serves (TepSessionBond.h).
    TepSessionBond m_bond;
    ACE_CString m_tepPid;
    bool m_cleanUp = false;
    // Its Register arrived: from then on the instance manager receives.
    bool m_registered = false;
    // Cleaned up before its instance manager registered: deregistered as it registers.
    bool m_deregisterOnRegister = false;
    // Set once, under m_lock, and never cleared: every result asks for it
    // without the lock.
    std::atomic<bool> m_reclaimed{false};
    bool m_suspended = false;
    bool m_ready = false;
    bool m_commLost = false;
    bool m_commLostPending = false;
    int32_t m_linkError = 0;  // the first failure the channel reported
    // When the instance manager was last heard from, and its keep-alives (TepKeepAlive.h).
    tepconn::KeepAliveWatch m_keepAlive;
    tranzo::Channel* m_channel = nullptr;
    ITepSessionProxy* m_proxy = nullptr;
    tranzo::Stub* m_stub = nullptr;
};

#endif
