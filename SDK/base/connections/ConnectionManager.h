#ifndef SDK_BASE_CONNECTIONMANAGER_H
#define SDK_BASE_CONNECTIONMANAGER_H

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/contracts/IAction.h"
#include "SDK/base/core/IApiComponent.h"
#include "SDK/base/connections/IConnectionRouter.h"
#include "SDK/base/contracts/IPhysicalConnection.h"
#include "SDK/base/contracts/IReconnect.h"
#include "interfaces/client/IVorAPIConnectResp.h"
#include "interfaces/client/IVorORK2APIConnectionManager.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/core/WaitHandle.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kelo {

class IApiManagers;

class BaseConnection;

// The API component that binds a client's logical connection, first to the
// director and then to the application's session manager, over physical
// connections it keeps for sharing (one per peer URL) on routers it keeps
// per transport triple; runs the connection-level actions and routes the
// peers' answers to them; and re-establishes lost connections on the
// process's timer thread. Internal operations raise their failures; the
// IApiComponent operations return codes.
//
// Locks: connectLock serialises the making of physical connections; inside
// it only connectionMapLock, inProgressLock and (briefly) the object lock
// are taken. No lock is held while an action executes or is waited for.
//
// Where each topic's code lives: ConnectionManager.cpp (binding, routers and
// physical connections, actions, the routing of answers),
// ConnectionManagerLifecycle.cpp (the API component's life),
// ConnectionManagerReconnect.cpp (losses and the reconnection attempts).
class ConnectionManager : public BaseObjectRoot,
                          public IActionHandler,
                          public IApiComponent,
                          public IReconnectHost,
                          public IReconnectSync {
public:
    // The managers reached through the entry points' floor (not owned).
    explicit ConnectionManager(IApiManagers& managers);

    int32_t QueryInterface(const char* iid, void** out) override;

    // ---- lifecycle
    // 0x86004E3C "ConnectionManager.Already Init" the second time.
    int32_t initializeComponent(int32_t argument) override;
    // Refuses new work from now on; cancels the reconnection timers, the
    // connection being made and the shared connections; fails every pending
    // action (no answer can reach one any more); then waits for the
    // reconnection attempts already running.
    int32_t shutdownComponent() override;
    // Lets go of the shared physical connections.
    int32_t uninitializeComponent() override;
    bool shutdownHasStarted();
    void setShutdownHasStarted(bool started);
    // 0x86004E90 (message 20112 naming the caller) once shut down.
    void checkForShutdown(const char* caller);

    // ---- binding
    // The router of the transport triple, made on first use.
    InterfaceSmartPtr<IConnectionRouter> getARouter(const std::string& transport, const std::string& argument,
                                                    const std::string& options);
    // A connected physical connection to the URL (kind 1 director, 2 session
    // manager): the shared one, or a new one, shared when share is set.
    InterfaceSmartPtr<IPhysicalConnection> getAConnection(const std::string& url, int32_t kind, bool share);
    // Binds the logical connection: the director's answer (or the debug
    // bypass), then the session manager's; a failure closes the connection.
    // A reconnection attempt (closeOnFailure false) leaves the connection
    // open when it fails: the connection gives up only when its attempts are
    // used up, and stays valid then.
    void refreshLogicalConnection(BaseConnection* connection, bool closeOnFailure = true);

    // ---- actions
    IWaitHandle* submit(IAction* action, bool handlerIsSet) override;
    void cancel(IAction* action) override;
    // The pending action of the context (not counted for the caller);
    // 0x86004E45 "ConnectionManager::getAction.Action Time Out" when none.
    IAction* getAction(const std::string& context);
    // The contexts of the pending actions, in key order.
    std::vector<std::string> pendingContexts();

    // ---- loss and reconnection
    // A physical connection's channel broke: the actions waiting on that
    // connection fail with 0x86004E70 and it is no longer shared.
    void disconnectSensed(IPhysicalConnection* connection);
    void discardConnection(IPhysicalConnection* connection);
    void registerForReconnect(IReconnectDescriptor* descriptor) override;
    // One attempt, on the timer thread.
    void reEstablishConnection(InterfaceSmartPtr<IReconnectDescriptor> descriptor);
    void rejoinSessionManager(BaseConnection* connection, IReconnectDescriptor* descriptor);
    void reconnectToORK(BaseConnection* connection);
    void refreshPhysicalConnection(IPhysicalConnection* connection);
    // Not supported: reported and raised as an assertion failure.
    void reconnectSuccessful(IReconnectHost* host, IReconnectDescriptor* descriptor) override;
    // The host is a physical connection whose reconnection failed: its
    // pending actions are cancelled and fail with 0x86004E70.
    void reconnectFailed(IReconnectHost* host, IReconnectDescriptor* descriptor) override;

    // ---- the peers' answers, handed over by the physical connections
    IVorAPIConnectResp::CallCompletionImp& directorAnswerRouter() { return directorAnswers_; }
    IVorORK2APIConnectionManager::CallCompletionImp& managerAnswerRouter() { return managerAnswers_; }

protected:
    ~ConnectionManager() override;

private:
    // Finds the action of an answer and hands the answer to it; an answer
    // whose action is no longer pending is dropped.
    class DirectorAnswerRouter : public IVorAPIConnectResp::CallCompletionImp {
    public:
        explicit DirectorAnswerRouter(ConnectionManager& owner) : owner_(owner) {}
        ~DirectorAnswerRouter() override = default;
        tranzo::CallCompletion* reference() override;
        int release() override;
        void connectionEstablished(const ACE_CString& contextId, const ACE_CString& connectionId,
                                   corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                                   corvCDRMarshal::Owned<ACE_Message_Block> token,
                                   corvCDRMarshal::Owned<ACE_Message_Block> appProfile) override;
        void connectionFailed(const ACE_CString& contextId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
        void reconnectionEstablished(const ACE_CString& connectionId,
                                     corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                                     corvCDRMarshal::Owned<ACE_Message_Block> token) override;
        void reconnectionFailed(const ACE_CString& connectionId,
                                corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;

    private:
        ConnectionManager& owner_;
    };

    class ManagerAnswerRouter : public IVorORK2APIConnectionManager::CallCompletionImp {
    public:
        explicit ManagerAnswerRouter(ConnectionManager& owner) : owner_(owner) {}
        ~ManagerAnswerRouter() override = default;
        tranzo::CallCompletion* reference() override;
        int release() override;
        void connectionEstablished(corvCDRMarshal::Owned<ACE_CString> conID, const ACE_CString& connectionName) override;
        void connectionFailed(corvCDRMarshal::Owned<ACE_CString> conID,
                              corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;

    private:
        ConnectionManager& owner_;
    };

    // What one binding step learnt from the director.
    struct DirectorAnswer;

    void askDirector(BaseConnection* connection, const std::string& directorUrl, DirectorAnswer& answer);
    void bypassDirector(DirectorAnswer& answer);
    void bindLogicalConnection(BaseConnection* connection);
    // The director's answer for the connection (the debug stand-in's when the
    // director is bypassed), and the binding to the session manager it names.
    void askForManager(BaseConnection* connection, DirectorAnswer& answer);
    void bindToManager(BaseConnection* connection, DirectorAnswer& answer);
    // Binds the connection anew when the director names a session manager at
    // another address than the connection's; false, and the connection left
    // as it was, when it names the same one.
    bool bindIfManagerMoved(BaseConnection* connection);
    // Submits the action, waits its time-out and raises its failure; a wait
    // that runs out is 0x86004E7C with message 20092 and the step's name.
    void runAction(IAction* action, const char* missingHandleText, const char* stepName, const char* timeoutText);
    // The pending actions on the connection (all of them for null).
    std::vector<InterfaceSmartPtr<IAction>> actionsOn(IPhysicalConnection* connection);
    // Each action fails as a lost connection fails it (its own
    // reconnectFailed: 0x86004E70, waiter woken).
    void failLost(const std::vector<InterfaceSmartPtr<IAction>>& actions);
    void logRegistration(const ApiTraceScope& trace);
    // Under the object lock: registers the next attempt on the timer; when
    // the timer refuses, the ERROR line, the switch to the director kind and
    // the sync's reconnectFailed, and false.
    bool scheduleAttempt(IReconnectDescriptor* descriptor, bool enterPending, const ApiTraceScope& trace);
    void notifyFailed(IReconnectDescriptor* descriptor);
    // Removes the descriptor's first entry and signals its completion
    // unless a later run holds another entry.
    void completeRun(IReconnectDescriptor* descriptor);
    void holdForTimer();
    void releaseForTimer();

    std::map<std::string, InterfaceSmartPtr<IAction>> pendingActions_;
    std::map<std::string, InterfaceSmartPtr<IPhysicalConnection>> physicalConnections_;
    std::map<std::string, InterfaceSmartPtr<IConnectionRouter>> routers_;
    std::list<InterfaceSmartPtr<IReconnectDescriptor>> pendingReconnections_;
    bool shutdownStarted_ = false;
    InterfaceSmartPtr<IPhysicalConnection> connectionInProgress_;
    IApiManagers& managers_;
    ObjectMutex connectionMapLock_;
    ObjectMutex inProgressLock_;
    ObjectMutex connectLock_;
    std::chrono::steady_clock::time_point attemptStart_;
    // Milliseconds of the last failed attempt; written on the timer thread,
    // read by registrations on any thread.
    std::atomic<int64_t> lastAttemptDuration_{0};
    DirectorAnswerRouter directorAnswers_;
    ManagerAnswerRouter managerAnswers_;
};

}  // namespace kelo

#endif
