#ifndef SDK_BASE_BASESESSION_H
#define SDK_BASE_BASESESSION_H

#include "SDK/base/contracts/IAction.h"
#include "SDK/base/contracts/IActionSession.h"
#include "SDK/base/contracts/ISessionConnection.h"
#include "SDK/base/core/IApiShutdownClient.h"
#include "SDK/base/public/IDataStreams.h"
#include "SDK/base/public/IEnumItems.h"
#include "SDK/base/sessions/IFetchRequest.h"
#include "SDK/base/contracts/IPhysicalConnection.h"
#include "SDK/base/contracts/IReconnect.h"
#include "SDK/base/public/ISession.h"
#include "interfaces/client/IVorORK2APISession.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/core/ReceiverObjectRoot.h"
#include "SDK/base/sessions/SessionActionTable.h"
#include "SDK/base/sessions/SessionCallbackSlot.h"
#include "SDK/base/sessions/SessionCounters.h"
#include "SDK/base/sessions/TaskIdRanges.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ACE_Message_Block;

namespace tranzo {
class Channel;
class Proxy;
class Stub;
}  // namespace tranzo

namespace kelo {

class IConnection;

// The client side of one session: what a connection makes (CreateInstance)
// when the user creates or opens a session, then the user's ISession3.
// Every request it makes of its session manager is an action that it
// submits to itself (IActionHandler), keeps in its table of pending actions
// under the action's context and to which it routes the manager's answers
// (its receiving side of IVorORK2APISession).
//
// Locks, in the order they may be taken: the object lock (identity, state,
// the task-id sets but the received one; held while an action is sent, so
// that a loss of the channel, a reconnection or the session's end sees a
// request sent or not yet sent, never half), then ResultsLock (the queued
// results); the five counters (`SessionCounters`) are atomics. The
// table lock (`SessionActionTable`) guards the action table and the received
// task ids alone, for a few pointer moves. CallbackLock
// (`SessionCallbackSlot`) guards the user callback alone and is never held
// around another lock or the callback. No session lock is held while the
// session calls its connection or waits for an action.
//
// Two counts, as for the connection: the API's (AddRef, Release) and the
// messaging layer's (its stub holds the receiving side while bound). The
// end of the API count frees the common data, the proxy and the stub and
// leaves the connection; the object goes with the last of the messaging
// count.
//
// Internal operations raise their failures; the user-facing ones return
// codes.
//
// The state below and in its three units is the session's only state; its
// invariants:
// - made valid by its connection once the manager has created or opened it;
//   an ended session is invalid for good and m_exception holds why.
// - m_table holds at most one action per context; an entry leaves on
//   cancel, or all at once when the session's actions fail. It holds every
//   task id received and not rolled back, so a repeat is refused;
//   m_deliveredTaskIds every one handed to the user;
//   m_tasksToConfirm the delivered ones the manager has not yet been told of
//   (a repeat of a delivered one joins them again); m_unpersistedTasks (recoverable sessions only) the
//   submission context of each task taken but not yet persisted.
// - m_queuedOutputHandles and m_queuedTaskIds list the same queued results
//   in the same order, oldest first.
// - m_connectionLosses only grows: the wait limit is tied to the loss it
//   counts from, and m_expiredLoss names a loss that outlasted it.
//
// Where each topic's code lives:
//   BaseSession.cpp          the user's operations, the connection's steps,
//                            the actions (IActionHandler, over m_table),
//                            accessors, the steps over the user callback and
//                            the counters (m_callback, m_counters)
//   BaseSessionRequests.cpp  attributes, common-data updates, the close at
//                            the manager
//   BaseSessionAnswers.cpp   the receiving side of IVorORK2APISession
//   BaseSessionDelivery.cpp  result receipt, the fetch queue and waiting
//                            fetches, direct fetch, confirmation, the
//                            task-id sets
//   BaseSessionBinding.cpp   proxy and stub, moves to a new physical
//                            connection, leaving the connection
//   BaseSessionEnd.cpp       the ways a session ends, loss of the channel,
//                            the reconnection and the fetch wait bound
class BaseSession : public ReceiverObjectRoot,
                    public ISession3,
                    public IActionSession,
                    public IActionHandler,
                    public IReconnectHost,
                    public IReconnectSync,
                    public IApiShutdownClient,
                    public IVorORK2APISession::CallCompletionImp {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseSession";
    // The fixed contexts of the answers that carry none.
    static constexpr const char* INIT_CONTEXT = "d3fb5851-ba72-49a7-a147-8a2806f63b87";
    static constexpr const char* CLOSE_CONTEXT = "4a104f4d-4ca3-4fa2-b72d-5c44daa132a3";
    static constexpr const char* ATTRIBUTES_CONTEXT = "4c599fd1-d638-4731-9402-a6dbc65abb4e";

    // Session flags the session reads.
    static constexpr uint32_t SEND_WAITS = 0x1;
    static constexpr uint32_t RECEIVE_SYNC = 0x4;
    static constexpr uint32_t RECEIVE_ASYNC = 0x8;
    static constexpr uint32_t QUEUE_RESULTS = 0x100;

    // An empty session: no id, no connection, nothing bound, not initialised.
    BaseSession();

    // IObjectUnknown, ISession, ISession2, ISession3, IActionHandler,
    // IReconnectSync and IApiShutdownClient, in that order; 0x86004E39 for
    // any other id (IReconnectHost included).
    int32_t QueryInterface(const char* iid, void** out) override;

    // ---- the user's operations
    // "%u" of the id, made once and kept: the same text every time.
    int32_t getId(const char** id) override;
    int32_t sendTaskInput(IObjectUnknown* message, IObjectUnknown** taskInputHandle) override;
    // Passes the priority on (no attributes).
    int32_t sendTaskInputWithPriority(IObjectUnknown* message, bool priority,
                                      IObjectUnknown** taskInputHandle) override;
    // Submits a SubmitTask action; with flag 0x1 it returns once the manager
    // has taken the task, without it once the request is sent.
    int32_t sendTaskInputWithPriority(IObjectUnknown* message, bool priority, IObjectUnknown* attributes,
                                      IObjectUnknown** taskInputHandle) override;
    int32_t signalEndOfInput() override;
    // The results as an enumerator of task output handles, in arrival order.
    // Time-out -1 or 0 to 31556926, else 0x86004E7E. Queued fetch (flags 0x4
    // and 0x100) takes queued results (time-out 0: only what is queued);
    // direct fetch (0x4 alone) asks the manager and waits for its answer
    // whatever the time-out; a callback session refuses with 0x86004E77.
    // Every fetch then confirms all pending ids in one call.
    int32_t fetchTaskOutput(uint32_t count, int32_t timeoutInSeconds, IObjectUnknown** outputs) override;
    // Sends new common data and waits for the manager's answer; the second
    // argument is not read. A session whose own common data is empty (one
    // opened by id) cannot be updated: 0x86004E36.
    int32_t update(IObjectUnknown* commonData, void* reserved) override;
    // Ends the session once (0x86004E89 as its reason): no callback is
    // handed out from then on (a callback that runs is waited for, unless
    // the close comes from inside it), the manager is told with the flag
    // when the session is valid and connected, pending actions and waiting
    // fetches fail. Then the shutdown registration, the transport and the
    // connection go. 0 also when a step failed (the thread's last
    // exception). A flag with neither 0x1 nor 0x2 changes nothing and
    // returns 0x86004EA1.
    int32_t close(int32_t closeFlags, int32_t reserved) override;

    // ---- the connection's steps
    // Binds the session to its connection, texts, flags and common data and
    // registers it as shutdown client. 0x86004E3C "SessionObject.Already
    // Init" the second time.
    void initialize(ISessionConnection* connection, const std::string& sessionName, const std::string& sessionType,
                    uint32_t flags, IOutputStream* commonData);
    // Binds the transport (proxy and stub), marks the session connected and,
    // with sendInit, registers it with the manager (InitSession, waited for).
    void enable(IPhysicalConnection* connection, bool sendInit);
    // Reads the session's attributes from the manager (GetSessionAttributes,
    // fail-fast) and keeps whether it is recoverable; raises on failure.
    void syncAttributes();
    // Closes the session at the manager with the flag and marks it ended
    // with the reason, only when it is valid and connected; the close's
    // outcome is not examined and nothing is raised.
    void terminate(IException* reason, int32_t closeFlag);
    // The one step of every end: stores the reason, marks the session
    // invalid, fails the pending actions and wakes the waiting fetches with
    // it and, unless told not to, tells a callback session (at the head of
    // the operation queue). Never raises.
    void terminateWithReason(IException* reason, bool queueSessionException = true);
    // Every pending action fails with the stored error; the table empties.
    void terminateActions();
    // When the call being completed did not arrive whole: closes the session
    // at the manager, ends it with 0x86004E8A, logs and raises that error.
    void checkForMarshalError();
    // The wait limit (DisconnectedWaitLimit) counts from the loss of the
    // channel, not from the start of each wait: once the same loss has held
    // the session that long, the waiting requests and fetches end with
    // 0x86004E70, a callback session is told the same, and every later
    // request or fetch fails with it at once until the channel is back; the
    // session and its reconnection go on.
    void watchLoss(uint32_t loss);
    void lossLastedTooLong(uint32_t loss);
    // Whether the current loss has outlasted the wait limit (object lock).
    bool lostTooLong() const { return !m_isConnected && m_connectionLosses != 0 && m_expiredLoss == m_connectionLosses; }
    // The request leaves the waiting list, if it is still there, with
    // 0x86004E70 and the limit named, and its waiter wakes.
    void failFetchOnLostConnection(const InterfaceSmartPtr<IFetchRequest>& request);
    // Fails the request with the lost connection's error and wakes it, listed or not.
    void failOnLostConnection(const InterfaceSmartPtr<IFetchRequest>& request);
    // Registers the session with its connection for reconnection, once at
    // a time; an ended session only fails its pending actions. Failures
    // raise (and leave a later request free to register).
    void beginReconnect();

    // ---- common-data updates (object lock)
    // The block kept under the update id, counted for the caller; false
    // when there is none.
    bool findUpdateData(uint32_t updateId, ACE_Message_Block** block) override;
    void releaseUpdateData(uint32_t updateId) override;

    // ---- result delivery
    // Queues a received result for fetch or for the callback (the record is
    // taken over); raises when it cannot, the record then freed.
    void deliverResult(corvCDRMarshal::Owned<TaskOutput>& record) override;
    // Hands queued results to the waiting fetches, oldest first, to the
    // oldest request only. A poll (time-out 0) that is not at the head is
    // finished empty, so a poll never waits behind another fetch.
    void stimulateDelivery();
    // Wakes every waiting fetch with the session's stored error; the queued
    // results stay.
    void terminateRequests();
    // What a fetch delivery does on whichever thread runs it: stimulateDelivery
    // while the session is valid, else terminateRequests.
    void serveFetchRequests();
    // serveFetchRequests on this thread (direct fetch delivery), its failure logged.
    void serveFetchRequestsHere();
    // A queued fetch delivery has begun (or was let go of unrun): the next
    // result or fetch queues a delivery of its own again.
    void fetchDeliveryUnqueued() { m_fetchDeliveryQueued = false; }
    // Forgets the receipt of a result dropped inside the API, so that the
    // manager's resend is taken.
    void rollbackTaskReceipt(uint32_t taskId) override;
    // Confirms every pending id, ascending, in one ConfirmTaskResults; waits
    // for it only when connected and valid ("Confirmation skipped"
    // otherwise). Never raises: a failure is the thread's last exception.
    void triggerConfirmationOfTasks();
    // The ids the manager took leave the ids to confirm.
    void deliveryConfirmed(const std::vector<uint32_t>* taskIds);

    // ---- IActionHandler
    // Enters the action under its context (an occupied context keeps its
    // action), executes it and returns its wait handle, counted; a
    // disconnected session tells it disconnectSensed.
    IWaitHandle* submit(IAction* action, bool keepHandler) override;
    // Erases the action's context from the table when the entry holds that
    // same action.
    void cancel(IAction* action) override;
    // The pending action of the context, counted; an empty exception when
    // there is none, or (requireActive) when it completed or failed.
    InterfaceSmartPtr<IAction> getAction(std::string_view context, bool requireActive);
    // The contexts of the pending actions, in table order.
    std::vector<std::string> pendingContexts();

    // ---- transport binding (called without the object lock: unbinding
    // waits for a manager's call being handed to the stub, and the call
    // takes the object lock)
    // The proxy named after the manager-side session, the stub under
    // m_stubName; a name taken on the channel becomes a fresh UUID text.
    void allocProxyAndStub(tranzo::Channel* channel);
    // Drops both; they are released after the lock.
    void freeProxyAndStub();
    // A session is never a reconnect host: 0x86004E38.
    void registerForReconnect(IReconnectDescriptor* descriptor) override;
    // Moves to the descriptor's physical connection under the instance name
    // "SINST", registers again, re-targets every pending action, then
    // confirms the results taken meanwhile.
    void reconnectSuccessful(IReconnectHost* host, IReconnectDescriptor* descriptor) override;
    // The reconnection failed for good: the session ends with 0x86004E73,
    // its pending actions and waiting fetches fail (0x86004E70) and a
    // callback session is told 0x86004E75.
    void reconnectFailed(IReconnectHost* host, IReconnectDescriptor* descriptor) override;
    // Leaves the connection's table and drops the connection; once.
    void detachFromConnection();
    // The API shuts down: the session ends with 0x86004E73 and a callback
    // session is told on this thread (the operation thread is stopping);
    // then the transport and the connection go.
    void signalForShutdown() override;

    // ---- callback (CallbackLock)
    // Kept only with flag 0x8 and a callback; a second one is reported.
    void setCallback(ISessionCallback* callback);
    // The callback, now in use by this thread, or null; never raises.
    ISessionCallback* acquireCallback();
    void releaseCallback();
    // No callback is handed out from now on; waits until the thread that
    // uses it releases it. On that thread itself it returns at once.
    void invalidateCallback();

    // ---- counters (atomics); the changes return the new value
    int32_t __counters_getTasksReceived();
    int32_t __counters_incrementTasksReceived();
    int32_t __counters_decrementTasksReceived();
    int32_t __counters_getTasksConfirmed();
    int32_t __counters_incrementTasksConfirmed();
    int32_t __counters_getTasksDelivered();
    int32_t __counters_incrementTasksDelivered() override;
    int32_t __counters_getTasksDeliveryFailed();
    int32_t __counters_incrementTasksDeliveryFailed();
    int32_t __counters_getTasksQueuedForDelivery();
    int32_t __counters_incrementTasksQueuedForDelivery();

    // ---- task-id sets (object lock)
    // Without a lock of their own: the callers hold the object lock.
    void confirmDelivery(uint32_t taskId);
    // The ids to confirm in ascending order; the set keeps them.
    void populateConfirmationList(std::vector<uint32_t>& list);
    // The ids still to confirm, ascending (a copy).
    std::vector<uint32_t> tasksToConfirm();
    // The queued results' ids, oldest first, and the waiting fetches (ResultsLock).
    std::vector<uint32_t> queuedTaskIds();
    size_t waitingFetches();
    // Records the result's task id; a repeated one frees the record (set to
    // null) and raises 0x86004E7F "duplicate task ID received from ORK".
    // A repeat of a result already delivered is confirmed again, with the
    // next confirmation: the manager sends one again when it lost the
    // confirmation (a restart), and holds its task until one reaches it.
    void preProcessResult(TaskOutput*& record);

    // ---- the receiving side (the manager's answers), routed by context
    void initFinished() override;
    void taskSubmitted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) override;
    void submitTaskFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                          corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void taskPersisted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) override;
    void returnTaskResult(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t count, uint32_t index,
                          corvCDRMarshal::Owned<TaskOutput> task) override;
    void askTaskResultsFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                              corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void askTaskResultsNotReady(corvCDRMarshal::Owned<ACE_CString> contextID) override;
    void taskResult(corvCDRMarshal::Owned<TaskOutput> task) override;
    // Ends the session with 0x86004E73 and the reason (message 20083, "session
    // invalid"); an exception the record carries is kept with that code and text.
    void terminate(corvCDRMarshal::Owned<ACE_CString> reason, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void returnAttributes(AttributeList& attributes) override;
    void suspend() override;
    void resume() override;
    void closeReturn() override;
    void updateResult(corvCDRMarshal::Owned<ACE_CString> contextID,
                      corvCDRMarshal::Owned<SessionUpdateResult> result) override;
    // A received call, or with an error the loss of the channel: the
    // session is disconnected, its pending actions told disconnectSensed,
    // and it registers for reconnection. Never raises.
    void complete(int32_t error, tranzo::Call* call) override;

    // ---- accessors (each under the object lock)
    uint32_t getSessionId() override;
    void setSessionId(uint32_t id);
    std::string getRemoteSessionName();
    void setRemoteSessionName(const std::string& name);
    std::string getStubName() override;
    bool getIsValid();
    void setIsValid(bool valid);
    bool getIsConnected();
    void setIsConnected(bool connected);
    bool getIsReconnecting();
    void setIsReconnecting(bool reconnecting);
    bool getIsRecoverable();
    void setIsRecoverable(bool recoverable);
    bool getIsClosed();
    bool getIsSuspended() override;
    // With a reference for the caller; null while none.
    void getException(IException** out);
    void setException(IException* exception);
    // Set once in initialize; read without a lock.
    uint32_t getFlags() const override { return m_flags; }
    std::string getSessionName() override;
    std::string getSessionType() override;
    // Not counted for the caller; null before initialize and after destroy.
    ACE_Message_Block* getCommonData() override;
    ISessionConnection* getConnection() override;
    // Not counted for the caller; a null one is reported as an assertion.
    tranzo::Proxy* getProxy() override;
    IPhysicalConnection* getPhysicalConnection() override;
    ActionSessionParts getActionParts() override;

protected:
    ~BaseSession() override;
    void endOfApiReferences() override;

private:
    // Frame steps of the user's operations: the API initialised, then the
    // session not ended (its stored reason logged and raised).
    void checkUsable();
    // checkUsable and getActionParts in one taking of the lock, for a
    // submission, which needs both.
    ActionSessionParts usableActionParts();
    ActionSessionParts actionPartsLocked();
    [[noreturn]] void raiseUnusable(const InterfaceSmartPtr<IException>& reason);
    // Submits the action, waits for it and raises its failure; the cancel
    // guard removes it.
    void runAction(IAction* action, const char* missingHandleText);
    // submit's steps after the wait handle: the table, the execution, and
    // what an ended or disconnected session does about it.
    void enterAndExecute(IAction* action);
    // Called with the object lock held.
    void signalSuspendResume(bool suspend);

    // Receipt: a repeated task id frees the record and raises 0x86004E7F;
    // otherwise the id is recorded and, in a recoverable session, the context
    // of the submission still awaiting persistence ("" when none) returned.
    std::string receiveResult(corvCDRMarshal::Owned<TaskOutput>& record);
    void depositForSyncRetrieval(corvCDRMarshal::Owned<TaskOutput>& record);
    // Queues an OperationServiceFetchRequest for this session, unless one is
    // queued that has not begun: that one serves everything queued and
    // waiting before it runs, so a second would find nothing to do.
    void scheduleFetchDelivery(const char* createText);
    // A repeat of a delivered result: its id joins the ids to confirm, which
    // the next fetch or callback sends (a messaging thread must not wait for
    // the confirmation to leave, nor the operation thread's deliveries).
    void confirmRedelivered(uint32_t taskId);
    // A repeated result in a direct fetch's answer counts as one of its
    // results, kept by nobody.
    void countRepeatedAnswer(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t count, uint32_t index);
    InterfaceSmartPtr<IFetchRequest> addFetchRequest(uint32_t count, IEnumItems* enumerator, int32_t timeoutInSeconds);
    int32_t fetchTaskOutputImpl2(uint32_t count, int32_t timeoutInSeconds, IObjectUnknown** outputs);
    int32_t fetchDirect(uint32_t count, IObjectUnknown** outputs);
    // A new enumerator with the items.
    InterfaceSmartPtr<IEnumItems> makeEnumerator();

    // Identity and binding (object lock).
    // Read without the lock where an answer is routed (its debug lines name it).
    std::atomic<uint32_t> m_sessionId{0};
    std::string m_sessionIdText;
    std::string m_sessionType;
    std::string m_sessionName;
    uint32_t m_flags = 0;
    // The managers of the connection, set once in initialize (not owned).
    IApiManagers* m_managers = nullptr;
    ACE_Message_Block* m_commonData = nullptr;
    InterfaceSmartPtr<ISessionConnection> m_connection;
    InterfaceSmartPtr<IConnection> m_connectionInterface;
    InterfaceSmartPtr<IPhysicalConnection> m_physicalConnection;
    tranzo::Proxy* m_proxy = nullptr;
    tranzo::Stub* m_stub = nullptr;
    std::string m_remoteSessionName;
    std::string m_stubName;
    int32_t m_shutdownClientId = 0;

    // State (object lock). Validity is written under it and read without
    // it where a stale answer only leaves the work to the writer: a
    // delivery that reads it per batch of results would otherwise wait for
    // a send that holds the lock.
    std::atomic<bool> m_isValid{false};
    InterfaceSmartPtr<IException> m_exception;
    bool m_isConnected = false;
    // The losses of the session's connection so far, and the last one that
    // outlasted the wait limit.
    uint32_t m_connectionLosses = 0;
    uint32_t m_expiredLoss = 0;
    bool m_isReconnecting = false;
    bool m_isClosed = false;
    bool m_isSuspended = false;
    // Read by a messaging thread per answer without the lock.
    std::atomic<bool> m_isRecoverable{false};

    // The user callback (CallbackLock).
    SessionCallbackSlot m_callback;

    // The pending actions and the received task ids (table lock).
    SessionActionTable m_table;

    // Requests and task bookkeeping (object lock).
    std::map<uint32_t, ACE_Message_Block*> m_pendingUpdates;
    uint32_t m_nextUpdateId = 0;
    TaskIdRanges m_tasksToConfirm;
    TaskIdRanges m_deliveredTaskIds;
    std::map<uint32_t, std::string> m_unpersistedTasks;

    // Waiting fetches and results queued for fetch (ResultsLock).
    ObjectMutex m_resultsLock;
    std::list<InterfaceSmartPtr<IFetchRequest>> m_fetchRequests;
    // Deques: a result queued and taken costs no allocation of its own (a
    // list node each), only a chunk now and then.
    std::deque<InterfaceSmartPtr<IObjectUnknown>> m_queuedOutputHandles;
    std::deque<uint32_t> m_queuedTaskIds;
    // A fetch delivery is queued on the operation thread and has not begun.
    std::atomic<bool> m_fetchDeliveryQueued{false};

    // The task counts, each an atomic.
    SessionCounters m_counters;

    // The end of the API count runs once.
    std::atomic<bool> m_destroyed{false};
};

}  // namespace kelo

#endif
