#ifndef SDK_BASE_BASECONNECTION_H
#define SDK_BASE_BASECONNECTION_H

#include "SDK/base/core/ReceiverObjectRoot.h"
#include "SDK/base/contracts/IAction.h"
#include "SDK/base/core/IApiShutdownClient.h"
#include "SDK/base/contracts/IClientSecurityContext.h"
#include "SDK/base/public/IConnection.h"
#include "SDK/base/public/IConnectionSecurityCallback.h"
#include "SDK/base/contracts/IPhysicalConnection.h"
#include "SDK/base/contracts/ISessionConnection.h"
#include "SDK/base/contracts/IReconnect.h"
#include "SDK/base/public/ISession.h"
#include "interfaces/client/IVorORK2APIConnection.h"
#include "SDK/base/core/InterfaceSmartPtr.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace tranzo {
class Channel;
class Proxy;
class Stub;
}  // namespace tranzo

namespace kelo {

class BaseSession;

// The client's connection to one application: what keloConnectToCluster
// makes, initialises and has the connection manager bind; then the user's
// IConnection. Every request it makes of its session manager is an action
// that it submits to itself (IActionHandler), keeps in its table of pending
// actions under the action's context and to which it routes the manager's
// answers (its receiving side of IVorORK2APIConnection).
//
// Internal operations raise their failures; the user-facing ones return
// codes. Every accessor runs under the object lock (0x86004E37 "Unexpected
// Sync Error in object {0}"). The lock is never held while the connection
// waits for an action, calls the API singleton or the connection manager, or
// binds or unbinds its stub (unbinding waits for a call being handed to it).
//
// Two counts: the API's (AddRef, Release) and the messaging layer's (its
// stub holds the receiving side while bound). The end of the API count
// frees the proxy and stub and gives up the messaging count's first
// reference; the object goes with the last of the messaging count.
//
// Where each topic's code lives: BaseConnection.cpp (the user's operations,
// the connection's steps, the action table, the receiving side, accessors),
// BaseConnectionSessions.cpp (creating, opening and removing its sessions),
// BaseConnectionReconnect.cpp (its reconnection and its sessions' reattach).
class BaseConnection : public ReceiverObjectRoot,
                       public IConnection3,
                       public ISessionConnection,
                       public IActionHandler,
                       public IReconnectHost,
                       public IReconnectSync,
                       public IApiShutdownClient,
                       public IVorORK2APIConnection::CallCompletionImp {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseConnection";
    // The fixed contexts of the answers that carry none.
    static constexpr const char* INIT_CONTEXT = "a1cfc533-b795-4691-9553-4753f8d0dcb1";
    static constexpr const char* CLOSE_CONTEXT = "457be7f8-858c-4b78-8436-0edbc28e4445";

    BaseConnection();

    // ---- IObjectUnknown: IObjectUnknown, IConnection, IConnection2,
    // IConnection3, IActionHandler, IReconnectHost, IReconnectSync and
    // IApiShutdownClient, in that order; 0x86004E39 for any other id.
    int32_t QueryInterface(const char* iid, void** out) override;

    // ---- the user's operations
    int32_t getId(const char** id) override;
    // The seven-argument form without attributes.
    int32_t createSession(const char* sessionName, const char* sessionType, uint32_t flags,
                          ISessionCallback* callback, IObjectUnknown* commonData, IObjectUnknown** session) override;
    // Checks the flags and the name's length (API_LIMIT_SESSION_NAME), asks
    // the manager for the session (CreateSession), brings the session to life
    // and keeps it in the table under its id.
    int32_t createSession(const char* sessionName, const char* sessionType, uint32_t flags,
                          ISessionCallback* callback, IObjectUnknown* commonData, IObjectUnknown* attributes,
                          IObjectUnknown** session) override;
    // Attaches the session of the decimal id (blanks around it allowed; at
    // most 4294967295, else 0x86004EA4 before anything is sent); an id
    // already in the table gives a second object and the table keeps the first.
    int32_t openSession(const char* sessionId, int32_t reserved, uint32_t flags, ISessionCallback* callback,
                        IObjectUnknown** session) override;
    // Ends the connection once (0x86004E9F "connection already closed by
    // the client" as its reason): the security callback is forgotten, the
    // manager told (CloseConnection) when the connection is connected and
    // valid, every pending action failed; then the proxy, stub and physical
    // connection go. Always 0.
    int32_t close(int32_t reserved1, int32_t reserved2) override;

    // ---- sessions
    // The flags completed with their defaults (0x1, 0x4, 0x400, then 0x100)
    // and checked against each other and the callback; raises 0x86004E71,
    // 0x86004E4D or 0x86004E76, each logged at ERROR first.
    uint32_t validateSessionFlags(uint32_t flags, ISessionCallback* callback);
    // Runs AttachSession for the id and gives the manager-side instance
    // name. Unless the user asked, any transport error fails it at once.
    std::string internalAttachSession(uint32_t sessionId, bool userRequest);
    // Erases the id's entry when it holds that session.
    void removeSession(uint32_t sessionId, ISession* session) override;
    IApiManagers& getApiManagers() override { return *managers_; }
    // Empties the table and closes each session outside the lock, in
    // ascending id order.
    void closeAllSessions();
    // The session of the id in the table, counted; null when none.
    InterfaceSmartPtr<ISession> findSession(uint32_t sessionId);

    // ---- binding
    // Keeps the names, makes and binds the security context for the
    // callback (null for none), registers as shutdown client. 0x86004E3C
    // "ConnectionObject.Already Init" the second time.
    // The managers (not owned) are the entry points' and reach the sessions
    // and the security context.
    void initialize(IApiManagers& managers, const std::string& clusterUrl, const std::string& applicationName,
                    IConnectionSecurityCallback* callback);
    // Binds the transport: the proxy named as the manager's connection, the
    // stub under the same name (a name taken on the channel is replaced by
    // a UUID text), and with sendInit the InitConnection action, which fails
    // on any error; then the connection is connected.
    void enable(IPhysicalConnection* connection, bool sendInit);
    // Tells the manager that the connection ends (CloseConnection) when it
    // is connected and valid; never fails.
    void terminate(IException* reason);
    // The proxy and stub on the channel, in place of any before. Both are
    // called without the object lock: they take it only around the fields.
    void allocProxyAndStub(tranzo::Channel* channel);
    void freeProxyAndStub();

    // ---- IApiShutdownClient: every pending action fails with 0x86004E90
    // and stays in the table; the connection ends with 0x86004EA0.
    void signalForShutdown() override;

    // ---- IActionHandler
    // Enters the action under its context (an occupied context keeps its
    // action), executes it and returns its wait handle, counted; a
    // disconnected connection tells it disconnectSensed.
    IWaitHandle* submit(IAction* action, bool keepHandler) override;
    // Erases the action's context from the table when the entry holds that
    // same action.
    void cancel(IAction* action) override;
    // The pending action of the context, counted; 0x86004E45 "Connection"
    // when none, or (checkFinished) when it completed or failed.
    InterfaceSmartPtr<IAction> getAction(const std::string& context, bool checkFinished);
    // Every pending action fails with the error; the table empties; the
    // connection ends with the error.
    void failPendingActions(IException* error);

    // ---- the receiving side (the manager's answers)
    // A received call, or with an error the loss of the transport: the
    // connection is disconnected and every pending action is told
    // disconnectSensed.
    void complete(int32_t error, tranzo::Call* call) override;
    void initFinished() override;
    void sessionCreated(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t sessionId,
                        const ACE_CString& sessionReceiverName, AttributeList& attributes) override;
    void createSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                             corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void sessionAttached(corvCDRMarshal::Owned<ACE_CString> contextID, const ACE_CString& sessionReceiverName) override;
    void attachSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                             corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void getSessionsResult(corvCDRMarshal::Owned<SessionArray> sessionArray) override;
    void getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void suspend() override;
    void resume() override;
    void closeReturn() override;

    // ---- accessors
    std::string getConnectionId();
    void setConnectionId(const std::string& id);
    void setRemoteConnectionName(const std::string& name);
    std::string getStubName() override;
    std::string getApplicationName() override;
    std::string getClusterUrl();
    std::string getManagerUrl();
    void setManagerUrl(const std::string& url);
    std::string getSubmissionUser() override;
    void setSubmissionUser(const std::string& user);
    bool getIsConnected();
    void setIsConnected(bool connected);
    bool getIsValid();
    void setIsValid(bool valid);
    bool getIsClosed();
    void setIsClosed(bool closed);
    bool getIsSuspended() override;
    // With a reference for the caller; null while none.
    void getLastException(IException** out);
    void setLastException(IException* exception);
    // Not counted for the caller.
    IClientSecurityContext* getSecurityContext() override;
    // Not counted for the caller; a null one is reported as an assertion.
    tranzo::Proxy* getProxy() override;
    IPhysicalConnection* getPhysicalConnection() override;
    // The contexts of the pending actions, in table order.
    std::vector<std::string> pendingContexts();

    // ---- reconnection: the connection hands one descriptor of its own to
    // the connection manager, first for the same session manager, then for
    // one found anew through the director; it is the host of its sessions'
    // reconnections and answers them once its own has ended.
    //
    // Starts a reconnection when the connection is neither closed,
    // connected nor reconnecting and has pending actions or queued
    // sessions; one at a time. A failure raises and leaves a later request
    // free to start one.
    void beginReconnect();
    // The wait limit (DisconnectedWaitLimit) counts from the loss of the
    // channel: once the same loss has held the connection that long, its
    // waiting requests end with 0x86004E70 and every later one fails with it
    // at once until the channel is back; the reconnection goes on.
    void watchLoss(uint32_t loss);
    void lossLastedTooLong(uint32_t loss);
    // Whether the current loss has outlasted the wait limit (object lock).
    bool lostTooLong() const { return !isConnected_ && losses_ != 0 && expiredLoss_ == losses_; }
    // A session's registration: failed at once on a closed connection (with
    // the closing reason), answered at once while the sessions are resolved
    // and the session can be attached, otherwise queued until the
    // connection's own reconnection ends. Sessions are told without the lock.
    void registerForReconnect(IReconnectDescriptor* descriptor) override;
    // The connection is bound again: learns the manager's sessions (first
    // kind) or attaches each queued session anew (second kind), answers the
    // queued sessions in arrival order and resends every pending action.
    void reconnectSuccessful(IReconnectHost* host, IReconnectDescriptor* descriptor) override;
    // The first kind failed: the same descriptor goes back to the host for
    // the second kind. The second failed too: queued sessions fail, pending
    // actions fail with 0x86004E70 and stay in the table; the connection
    // stays valid and disconnected.
    void reconnectFailed(IReconnectHost* host, IReconnectDescriptor* descriptor) override;
    // Attaches the session of the descriptor's "SID" (failing fast on a
    // broken transport); false with the failure as the thread's last
    // exception.
    bool internalAttachSession(IReconnectDescriptor* descriptor, std::string& instanceName);
    // Observers of the reconnection state, under the object lock.
    bool getIsReconnecting();
    bool getSessionsResolved();
    // The manager-side instance name learnt for the session id, "" when none.
    std::string knownSessionInstance(uint32_t sessionId);

protected:
    ~BaseConnection() override;
    void endOfApiReferences() override;

private:
    // Hands a session brought to life to the user: the table keeps it under
    // its id (an id already there keeps its entry), *out its IObjectUnknown.
    void handOver(BaseSession* session, IObjectUnknown** out, const char* queryText);
    // Frame steps of the user's operations: the API initialised, then the
    // connection not ended (its stored reason logged and raised).
    void checkUsable(bool requireInitialized);
    // Raises the stored reason when the connection has ended.
    void checkValid();
    // Runs a connection action to its end: submitted, waited for, failed
    // with its error when it failed; the cancel guard removes it.
    void runAction(IAction* action, const char* missingHandleText);
    // Whether the call being completed arrived whole; when not, every
    // pending action fails with 0x86004E8B, which is raised.
    void checkForMarshalError();
    // Called with the object lock held.
    void signalSuspendResume(bool suspend);
    // The pending actions in table order, for walks whose calls may change the table.
    std::vector<InterfaceSmartPtr<IAction>> pendingActionsCopy();
    // Reconnection steps: the manager's sessions learnt through GetSessions
    // (the table unchanged when it does not complete); the queued sessions
    // answered after a reconnection of either kind; the pending actions
    // re-targeted and resent; the final failure of a run.
    void learnSessionInstances();
    void answerQueuedSessions(std::list<InterfaceSmartPtr<IReconnectDescriptor>>& queued);
    void reattachQueuedSessions();
    void resendPendingActions(IReconnectDescriptor* descriptor);
    // A session whose reconnection could not be completed: logged at WARN,
    // and the session is told that its reconnection failed.
    void reportSyncFailure(IReconnectDescriptor* descriptor);
    // The queued sessions fail and the pending actions fail with the lost
    // connection's error, or with the refusal of the client's credentials
    // that ended the connection's reconnection.
    void giveUpReconnection(IReconnectDescriptor* descriptor);
    // The session's sync told of the outcome; a success carries the
    // instance name and the physical connection.
    void answerSession(IReconnectDescriptor* descriptor, bool successful, const std::string& instanceName);
    // The action's receiving side of the manager's answers, or null.
    static IVorORK2APIConnection::CallCompletionImp* answersOf(IAction* action);
    // Frame of a typed handler: marshal check, required arguments, the
    // pending action of the context; null when the answer is dropped.
    IVorORK2APIConnection::CallCompletionImp* routeTarget(const char* handler, const std::string& context,
                                                          std::initializer_list<std::pair<const char*, bool>> required);

    std::string connectionId_;
    std::string applicationName_;
    std::string clusterUrl_;
    std::string managerUrl_;
    std::string submissionUser_;
    std::string remoteConnectionName_;
    std::string stubName_;
    tranzo::Proxy* proxy_ = nullptr;
    tranzo::Stub* stub_ = nullptr;
    InterfaceSmartPtr<IPhysicalConnection> physicalConnection_;
    InterfaceSmartPtr<IClientSecurityContext> securityContext_;
    // Set once in initialize; read without a lock.
    IApiManagers* managers_ = nullptr;
    int32_t shutdownClientId_ = 0;
    bool isConnected_ = false;
    // The losses of the channel so far, and the last one that outlasted the
    // wait limit.
    uint32_t losses_ = 0;
    uint32_t expiredLoss_ = 0;
    bool isValid_ = false;
    InterfaceSmartPtr<IException> exception_;
    bool isClosed_ = false;
    bool isSuspended_ = false;
    std::map<std::string, InterfaceSmartPtr<IAction>> pendingActions_;
    std::map<uint32_t, InterfaceSmartPtr<ISession>> sessions_;
    std::map<std::string, std::string> sessionInstances_;
    // A connection never broken can answer a registering session at once.
    bool sessionsResolved_ = true;
    bool isReconnecting_ = false;
    std::list<InterfaceSmartPtr<IReconnectDescriptor>> pendingReconnects_;
};

}  // namespace kelo

#endif
