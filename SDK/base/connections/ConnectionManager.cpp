/*
 * Connects a logical connection to its session manager and pairs remote answers with the actions
 * waiting for them. Binding first obtains a manager URL, from the director or from the
 * configuration, then opens or reuses a physical connection to it and runs a CreateConnection
 * action there. runAction submits an action, which enters it in the pending table under its
 * context, and waits; the two answer routers look that context up and pass the answer on. Routers
 * and pending actions are shared under the object lock, while physical connections and the connect
 * in progress have locks of their own.
 */
#include "SDK/base/connections/ConnectionManager.h"

#include "SDK/base/connections/BaseConnection.h"
#include "SDK/base/actions/ConnectLum.h"
#include "SDK/base/connections/ConnectionRouter.h"
#include "SDK/base/actions/CreateConnection.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloConfigManager.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "messaging/core/MessagingUrl.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/actions/PendingActions.h"
#include "SDK/base/connections/PhysicalConnection.h"
#include "interfaces/client/ReceiverNames.h"
#include "base/VorLogger.h"

#include <cstdio>
#include <memory>
#include <new>

// Binding logical connections, physical connections and routers, actions
// and the routing of the peers' answers.
namespace kelo {

namespace {
const char CONNECTION_MANAGER_UNIT[] = "ConnectionManager";
// Pieces in which the debug profile file is read (fgets with 100 bytes).
const int PROFILE_PIECE = 100;

VOR_LOGGER_REF(connectionManagerLogger, "api.base.ConnectionManager")

// The object of a new API class, asked for one of its interfaces.
void releaseBlock(ACE_Message_Block*& block) {
    // ACE message blocks are counted, so this gives up one reference and other holders keep
    // theirs. Clearing the pointer makes a second call do nothing.
    if (block) block->release();
    block = nullptr;
}

// A message block holding the text's bytes.
ACE_Message_Block* blockOf(const std::string& bytes, const char* failureText) {
    ACE_Message_Block* block = new (std::nothrow) ACE_Message_Block(bytes.size());
    // Two failures are told apart from an empty text: the block itself was not allocated, or it
    // has no buffer although bytes are needed. For zero bytes a missing buffer is accepted and an
    // empty block results.
    if (!block || (bytes.size() && !block->base())) {
        delete block;
        raise(KELO_E_ALLOCATION, failureText, CONNECTION_MANAGER_UNIT, __LINE__);
    }
    // copy also moves the block's write position, so its length becomes the number of bytes
    // copied.
    block->copy(bytes.data(), bytes.size());
    return block;
}

// The debug profile: the file's lines in pieces of at most 99 characters,
// then one zero byte; a file that cannot be opened gives the zero byte alone.
std::string debugProfileText(const std::string& path) {
    std::string text;
    // The "e" asks for close-on-exec, so a process started meanwhile does not inherit the file.
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        char piece[PROFILE_PIECE];
        while (std::fgets(piece, sizeof piece, file)) text += piece;
        std::fclose(file);
    }
    // The zero byte becomes part of the string's size and so of the block made from it: a file
    // holding "ab" and a newline gives 4 bytes.
    text.push_back('\0');
    return text;
}
}  // namespace

// What is learnt about the manager, by either way of asking. It owns one reference to each block
// and gives it back even when binding raises. It is passed by reference throughout; a copy would
// release the same blocks twice.
struct ConnectionManager::DirectorAnswer {
    std::string connectionId;
    std::string orkUrl;
    std::string attribute;
    ACE_Message_Block* appProfile = nullptr;
    ACE_Message_Block* token = nullptr;
    ~DirectorAnswer() {
        releaseBlock(appProfile);
        releaseBlock(token);
    }
};

// The two answer routers are members that refer back to this object, so they live exactly as long
// as it does; see their reference and release.
ConnectionManager::ConnectionManager(IApiManagers& managers)
    : managers_(managers), directorAnswers_(*this), managerAnswers_(*this) {
    ApiTraceScope trace("ConnectionManager::ConnectionManager", connectionManagerLogger(), this);
}

ConnectionManager::~ConnectionManager() {
    ApiTraceScope trace("ConnectionManager::~ConnectionManager", connectionManagerLogger(), this);
}

int32_t ConnectionManager::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IActionHandler, static_cast<IActionHandler*>(this)},
                        {IID_IApiComponent, static_cast<IApiComponent*>(this)},
                        {IID_IReconnectHost, static_cast<IReconnectHost*>(this)},
                        {IID_IReconnectSync, static_cast<IReconnectSync*>(this)}},
                       CONNECTION_MANAGER_UNIT);
}

// ------------------------------------------------------- routers, connections

InterfaceSmartPtr<IConnectionRouter> ConnectionManager::getARouter(const std::string& transport,
                                                                   const std::string& argument,
                                                                   const std::string& options) {
    ApiTraceScope trace("ConnectionManager::getARouter", connectionManagerLogger(), this);
    checkForShutdown("ConnectionManager::getARouter");
    // Transport, argument and options together identify a router, so connections that differ only
    // in address share one. "a", "b" and "c" give the key "a-b-c".
    const std::string key = transport + "-" + argument + "-" + options;
    {
        // Held for the lookup only; the router is made without the lock. Two threads may therefore
        // both make one, which the emplace at the end settles.
        ObjectLock lock(objectLock(), CONNECTION_MANAGER_UNIT, __LINE__);
        auto found = routers_.find(key);
        if (found != routers_.end()) return found->second;
    }
    ConnectionRouter* made = new (std::nothrow) ConnectionRouter(transport, argument, options);
    if (!made) raise(KELO_E_ALLOCATION, "ConnectionManager.getARouter. new ConnectionRouter", CONNECTION_MANAGER_UNIT, __LINE__);
    InterfaceSmartPtr<IConnectionRouter> router =
        queryMade<IConnectionRouter>(made, IID_IConnectionRouter, "ConnectionRouter.QI.IConnectionRouter", CONNECTION_MANAGER_UNIT, __LINE__);
    // Both threads return the entry that is in the table. The loser's router is dropped with its
    // local pointer.
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_UNIT, __LINE__);
    // A router another thread entered meanwhile stays.
    return routers_.emplace(key, router).first->second;
}

InterfaceSmartPtr<IPhysicalConnection> ConnectionManager::getAConnection(const std::string& url, int32_t kind,
                                                                         bool share) {
    ApiTraceScope trace("ConnectionManager::getAConnection", connectionManagerLogger(), this);
    // Held until the method returns, waiting included, so connections are made one at a time. A
    // second thread asking for the same URL waits here and then finds the shared connection in the
    // map.
    ObjectLock serialised(connectLock_, CONNECTION_MANAGER_UNIT, __LINE__);
    checkForShutdown("ConnectionManager::getAConnection");
    {
        ObjectLock lock(connectionMapLock_, CONNECTION_MANAGER_UNIT, __LINE__);
        auto found = physicalConnections_.find(url);
        // A known URL is answered from the map whatever kind and share say; these two matter only
        // for a connection that is newly made.
        if (found != physicalConnections_.end()) return found->second;
    }
    LOG4CXX_DEBUG(connectionManagerLogger(), trace.prefix() << "attempting connection to " << url);
    ACE_CString address, transport, argument, options;
    // A text that is no URL is given to the connector as it is, which refuses it.
    if (tranzo::parseUrl(url.c_str(), address, transport, argument, options) != 0) address = url.c_str();
    InterfaceSmartPtr<IConnectionRouter> router =
        getARouter(transport.c_str(), argument.c_str(), options.c_str());
    PhysicalConnection* made =
        new (std::nothrow) PhysicalConnection(address.c_str(), kind, router.get(), this, managers_);
    if (!made) raise(KELO_E_ALLOCATION, "ConnectionManager.getAConnecton. new PhysicalConnection", CONNECTION_MANAGER_UNIT, __LINE__);
    InterfaceSmartPtr<IPhysicalConnection> connection =
        queryMade<IPhysicalConnection>(made, IID_IPhysicalConnection, "PhysicalConnection.QI.IPhysicalConnection", CONNECTION_MANAGER_UNIT, __LINE__);
    // Starting and waiting are separate steps so that the connection can be published in between,
    // which lets a shutdown on another thread cancel the attempt.
    connection->beginConnect();
    {
        ObjectLock lock(inProgressLock_, CONNECTION_MANAGER_UNIT, __LINE__);
        // Published before the shutdown check below. A shutdown starting later can find the
        // connection here, and one that started earlier is noticed by that check; in the opposite
        // order one could slip between the two.
        connectionInProgress_ = connection;
    }
    try {
        // A shutdown that looked for it a moment too early.
        if (shutdownHasStarted()) connection->cancelConnect("the connection manager is being unintialized");
        // Blocks until the attempt has ended and raises when it failed or was cancelled.
        connection->waitForConnect();
    } catch (...) {
        // A failed attempt is no longer offered for cancelling and was never entered in the map,
        // so the next call for this URL starts afresh.
        ObjectLock lock(inProgressLock_, CONNECTION_MANAGER_UNIT, __LINE__);
        connectionInProgress_.release();
        throw;
    }
    // Entered only after the connect succeeded, so no other caller is given a connection that is
    // still being made. Without share the caller alone receives it and later calls do not find it.
    if (share) {
        ObjectLock lock(connectionMapLock_, CONNECTION_MANAGER_UNIT, __LINE__);
        physicalConnections_.emplace(url, connection);
    }
    ObjectLock lock(inProgressLock_, CONNECTION_MANAGER_UNIT, __LINE__);
    connectionInProgress_.release();
    return connection;
}

// ------------------------------------------------------------------ binding

void ConnectionManager::refreshLogicalConnection(BaseConnection* connection, bool closeOnFailure) {
    ApiTraceScope trace("ConnectionManager::refreshLogicalConnection", connectionManagerLogger(), this);
    int32_t code = KELO_E_UNEXPECTED;
    // A working copy of the caller's wish, since one kind of failure below overrules it.
    bool close = closeOnFailure;
    try {
        // Success leaves from inside the try; everything after the handlers is the failure path,
        // which ends in a raise.
        bindLogicalConnection(connection);
        return;
    } catch (InterfaceSmartPtr<IException>& raised) {
        // Each handler brings its kind of throw into the common form and keeps the code, so that
        // closing and raising are written once below.
        code = keepRaised(raised, CONNECTION_MANAGER_UNIT, __LINE__);
    } catch (int32_t thrown) {
        code = keepRaisedCode(thrown, CONNECTION_MANAGER_UNIT, __LINE__);
    } catch (...) {
        keloSetException(createError(KELO_E_UNEXPECTED, "\"Unexpected Exception\" caught while attempting to connect.",
                                     CONNECTION_MANAGER_UNIT, __LINE__)
                             .detach());
        // After an exception of unknown type the connection is left open, even when the caller
        // asked for it to be closed on failure.
        close = false;
    }
    // The pointer may be null here, because bindLogicalConnection raises for a null connection and
    // that raise ends up in this path. What close throws is swallowed, so the failed binding and
    // not the failed close decides the code raised.
    if (close && connection) {
        try {
            connection->close(-1, -1);
        } catch (...) {
        }
    }
    raiseLastOr(code, "ConnectionManager::refreshLogicalConnection.unexpected exception", CONNECTION_MANAGER_UNIT, __LINE__);
}

void ConnectionManager::bindLogicalConnection(BaseConnection* connection) {
    reportAssertion(connection != nullptr, "connection != KELO_NULL_PTR [ConnectionManager::refreshLogicalConnection]",
                    CONNECTION_MANAGER_UNIT, __LINE__);
    if (!connection) raise(KELO_E_NULL_ARGUMENT, "connection", CONNECTION_MANAGER_UNIT, __LINE__);
    // Lives until the binding is over, so the profile and token blocks stay valid while the
    // CreateConnection action uses them.
    DirectorAnswer answer;
    askForManager(connection, answer);
    bindToManager(connection, answer);
}

bool ConnectionManager::bindIfManagerMoved(BaseConnection* connection) {
    DirectorAnswer answer;
    askForManager(connection, answer);
    // The same URL means that the manager has not moved: the fresh answer is dropped and nothing
    // is written to the connection. With a different URL the connection is bound again from this
    // answer, without asking a second time.
    if (answer.orkUrl == connection->getManagerUrl()) return false;
    bindToManager(connection, answer);
    return true;
}

void ConnectionManager::askForManager(BaseConnection* connection, DirectorAnswer& answer) {
    KeloConfigManager* config = managers_.configManager();
    // With this parameter set no director is contacted at all; the answer is put together locally.
    if (config->getParamAsBool("APIDEBUG_BYPASS_LUM")) {
        bypassDirector(answer);
        return;
    }
    std::string directorUrl;
    // The director's URL is looked up for the cluster of this connection, so connections to
    // different clusters may ask different directors.
    config->getLUM(connection->getClusterUrl(), directorUrl);
    askDirector(connection, directorUrl, answer);
}

void ConnectionManager::bindToManager(BaseConnection* connection, DirectorAnswer& answer) {
    // The identity is stored first, before the manager is contacted. The remote name and the
    // validity follow only once it has answered.
    connection->setConnectionId(answer.connectionId);
    connection->setManagerUrl(answer.orkUrl);
    connection->setSubmissionUser(answer.attribute);

    InterfaceSmartPtr<IPhysicalConnection> manager =
        getAConnection(answer.orkUrl, PhysicalConnection::PEER_SESSION_MANAGER, true);
    CreateConnection* made = new (std::nothrow) CreateConnection(
        answer.connectionId, manager.get(), connection->getApplicationName(), answer.appProfile, answer.token);
    if (!made)
        raise(KELO_E_ALLOCATION, "ConnectionManager::refreshLogicalConnection.create CreateConnectionAction", CONNECTION_MANAGER_UNIT,
              __LINE__);
    InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", CONNECTION_MANAGER_UNIT, __LINE__);
    // Set before the action is submitted; once it is executing, an error could arrive before the
    // setting.
    action->setShouldFailOnAnyError(true);
    runAction(action.get(), "ConnectionManager::refreshLogicalConnection.Submit.ConnectionManager WaitHandle.Missing",
              "ConnectToORK", "ConnectionManager::refreshLogicalConnection.ORK.Connect.Timeout");
    // Reached only when the action did not fail, since runAction raises otherwise. The results are
    // read through the class pointer while action keeps the object alive.
    connection->setIsConnected(made->getIsConnected());
    connection->setRemoteConnectionName(made->getInterfaceId());
    connection->enable(manager.get(), true);
    // Comes after enable, so a raise in an earlier step leaves the connection without this mark
    // from the present attempt.
    connection->setIsValid(true);
}

void ConnectionManager::bypassDirector(DirectorAnswer& answer) {
    KeloConfigManager* config = managers_.configManager();
    config->getORK(answer.orkUrl);
    // Normally the director gives out the connection id. Without it one is generated here, in the
    // form of a new receiver name.
    const ACE_CString id = corvCDRMarshal::newReceiverName();
    answer.connectionId.assign(id.c_str(), id.length());
    // A profile file that cannot be opened is no error: the block then holds the single zero byte.
    answer.appProfile = blockOf(debugProfileText(config->getParamAsString("APIDEBUG_FAKE_APP_PROFILE")),
                                "keloConnect.DEBUG.createAppProfileBlock");
    answer.token = blockOf(std::string(), "keloConnect.DEBUG.createTokenBlock");
}

void ConnectionManager::askDirector(BaseConnection* connection, const std::string& directorUrl,
                                    DirectorAnswer& answer) {
    // Asked with sharing, so repeated questions to the same director reuse one physical
    // connection.
    InterfaceSmartPtr<IPhysicalConnection> director =
        getAConnection(directorUrl, PhysicalConnection::PEER_DIRECTOR, true);
    ConnectLum* made = new (std::nothrow) ConnectLum(connection, director.get(), "");
    if (!made)
        raise(KELO_E_ALLOCATION, "ConnectionManager::bindLogicalConnection.create ConnectLUMAction", CONNECTION_MANAGER_UNIT, __LINE__);
    InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", CONNECTION_MANAGER_UNIT, __LINE__);
    action->setShouldFailOnAnyError(true);
    runAction(action.get(), "ConnectionManager::bindLogicalConnection.Submit.ConnectionManager WaitHandle.Missing",
              "ConnectToLUM", "ConnectionManager::refreshLogicalConnection.LUM.Connect.Timeout");
    // The answer is copied out of the action before it goes away at the end of this method.
    answer.orkUrl = made->getSessionManagerUrl();
    answer.attribute = made->getUserName();
    answer.connectionId = made->getConnectionId();
    // duplicate adds a reference to the same data and copies no bytes. The answer thus has a
    // reference of its own to release and the blocks outlive the action. A block that did not come
    // stays null.
    if (ACE_Message_Block* profile = made->getAppProfile()) answer.appProfile = profile->duplicate();
    if (ACE_Message_Block* token = made->getTokenBlock()) answer.token = token->duplicate();
}

void ConnectionManager::runAction(IAction* action, const char* missingHandleText, const char* stepName,
                                  const char* timeoutText) {
    // Made before submit, so it covers every way out of this method: a raise from submit, a wait
    // that fails, a failed action and a normal return.
    ActionCancelGuard guard(action, this);
    // submit hands out a reference that already belongs to its caller. Storing it through the
    // pointer's address takes it over, where an ordinary assignment would count it once more.
    InterfaceSmartPtr<IWaitHandle> waitHandle;
    *&waitHandle = submit(action, true);
    if (!waitHandle) raise(KELO_E_CREATE_QUERY, missingHandleText, CONNECTION_MANAGER_UNIT, __LINE__);
    try {
        waitHandle->wait(action->getTimeoutInSeconds());
    } catch (InterfaceSmartPtr<IException>& raised) {
        // The exception pointer itself may be null. The code then stays 0, which is not the
        // timeout, and the exception is thrown on without being logged.
        int32_t code = 0;
        if (raised) raised->getCode(&code);
        // A timeout is replaced by an error naming the step, such as "ConnectToLUM", because the
        // wait itself does not know what it was waiting for. Other exceptions are logged and
        // passed on unchanged.
        if (code == KELO_E_WAIT_TIMEOUT)
            raiseLogged(connectionManagerLogger(), KELO_E_WAIT_TIMEOUT,
                        catalogueText(messageIdOf(KELO_E_WAIT_TIMEOUT), vor::ArgList{ACE_CString(stepName)}, timeoutText),
                        CONNECTION_MANAGER_UNIT, __LINE__);
        if (raised) logException(connectionManagerLogger(), raised.get());
        throw;
    }
    // A wait that returns says only that the action has ended. The state tells whether it failed,
    // and its stored exception is then raised on the waiting thread.
    if (action->getState() == ACTION_FAILED) action->throwLastException();
}

// ------------------------------------------------------------------ actions

IWaitHandle* ConnectionManager::submit(IAction* action, bool handlerIsSet) {
    ApiTraceScope trace("ConnectionManager::submit", connectionManagerLogger(), this);
    reportAssertion(action != nullptr, "action != KELO_NULL_PTR [ConnectionManager::submit]", CONNECTION_MANAGER_UNIT, __LINE__);
    if (!action) raise(KELO_E_NULL_ARGUMENT, "action", CONNECTION_MANAGER_UNIT, __LINE__);
    // runAction passes true, so for its actions the handler is left as it is.
    if (!handlerIsSet) action->setHandler(this);
    // Attached before the action can be found or executed, so an answer that arrives at once
    // already has a handle to signal.
    InterfaceSmartPtr<IWaitHandle> waitHandle =
        attachWaitHandle(action, "ConnectionManager.submit.create wait handle", CONNECTION_MANAGER_UNIT, __LINE__);
    const std::string& context = action->getContext();
    {
        // The shutdown check and the entry share one hold of the lock, so a shutdown cannot begin
        // unseen between them if it takes the same lock.
        ObjectLock lock(objectLock(), CONNECTION_MANAGER_UNIT, __LINE__);
        checkForShutdown("ConnectionManager::submit()");
        checkInitialized();
        // An action already pending under the context stays.
        pendingActions_.emplace(context, action);
    }
    // Runs without the object lock, so answers can be routed and other actions submitted
    // meanwhile. If it raises, the entry is still in the table, and the caller has to pair submit
    // with cancel.
    action->execute();
    // The reference passes to the caller, who has to release it.
    return waitHandle.detach();
}

void ConnectionManager::cancel(IAction* action) {
    ApiTraceScope trace("ConnectionManager::cancel", connectionManagerLogger(), this);
    if (!action) return;
    const std::string& context = action->getContext();
    // Declared before the lock and so destroyed after it: if the table held the last reference,
    // the action is destroyed once the lock is free.
    InterfaceSmartPtr<IAction> removed;
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_UNIT, __LINE__);
    checkInitialized();
    auto found = pendingActions_.find(context);
    // Cancelling an action that is not pending, or cancelling twice, does nothing. The entry is
    // found by context alone.
    if (found == pendingActions_.end()) return;
    removed = found->second;
    pendingActions_.erase(found);
}

IAction* ConnectionManager::getAction(const std::string& context) {
    ApiTraceScope trace("ConnectionManager::getAction", connectionManagerLogger(), this);
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_UNIT, __LINE__);
    checkInitialized();
    checkForShutdown("ConnectionManager::getAction");
    auto found = pendingActions_.find(context);
    if (found == pendingActions_.end())
        raise(KELO_E_ACTION_NOT_PENDING, "ConnectionManager::getAction.Action Time Out", CONNECTION_MANAGER_UNIT, __LINE__);
    // The pointer is not counted. A caller has to hold the object lock across this call until it
    // has taken a reference, as pendingAction does; otherwise a cancel on another thread could
    // destroy the action.
    return found->second.get();
}

std::vector<std::string> ConnectionManager::pendingContexts() {
    // A copy of the keys at one moment; actions may come and go as soon as the lock is released.
    std::vector<std::string> contexts;
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_UNIT, __LINE__);
    for (const auto& entry : pendingActions_) contexts.push_back(entry.first);
    return contexts;
}

// ----------------------------------------------------------- answer routing

namespace {
// The pending action of the context, counted for the router; null (the
// answer is dropped) when none is pending.
InterfaceSmartPtr<IAction> pendingAction(ConnectionManager& manager, const std::string& context) {
    try {
        // Spans getAction and the taking of the reference. getAction takes the same lock again,
        // which works because the lock is recursive.
        ObjectLock lock(manager.objectLock(), CONNECTION_MANAGER_UNIT, __LINE__);
        return InterfaceSmartPtr<IAction>(manager.getAction(context));
    } catch (...) {
        // getAction also raises during a shutdown or before initialisation, so answers arriving
        // then are dropped here as well, not only late ones whose action has been cancelled.
        LOG4CXX_DEBUG(connectionManagerLogger(), "ConnectionManager : an answer for " << context << " found no pending action");
        return InterfaceSmartPtr<IAction>();
    }
}

// Hands an answer to the pending action of its context when that action receives answers of the
// kind (Receiver); an answer no such action waits for is dropped.
template <typename Receiver, typename Answer>
void routeAnswer(ConnectionManager& manager, const std::string& context, Answer answer) {
    // The counted pointer keeps the action alive while it handles the answer, even if its waiter
    // times out and cancels it meanwhile. The object lock is no longer held at that point.
    InterfaceSmartPtr<IAction> action = pendingAction(manager, context);
    // The cast of a null pointer gives null, so a missing action and one of the wrong kind end the
    // same way, without an error to the sender.
    if (auto* receiver = dynamic_cast<Receiver*>(action.get())) answer(*receiver);
}
using DirectorReceiver = IVorAPIConnectResp::CallCompletionImp;
using ManagerReceiver = IVorORK2APIConnectionManager::CallCompletionImp;
}  // namespace

tranzo::CallCompletion* ConnectionManager::DirectorAnswerRouter::reference() {
    // The router is a member and cannot outlive its manager, so references to it are counted on
    // the manager, which stays alive while a call still has its answer to deliver.
    owner_.AddRef();
    return this;
}

int ConnectionManager::DirectorAnswerRouter::release() {
    // This may destroy the manager and this router with it, so nothing of the object is touched
    // afterwards and a constant is returned in place of a count.
    owner_.Release();
    return 1;
}

void ConnectionManager::DirectorAnswerRouter::connectionEstablished(
    const ACE_CString& contextId, const ACE_CString& connectionId, corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
    corvCDRMarshal::Owned<ACE_Message_Block> token, corvCDRMarshal::Owned<ACE_Message_Block> appProfile) {
    // The owned arguments are moved only when a receiver is found. For a dropped answer they stay
    // in the parameters and are freed when this method returns.
    routeAnswer<DirectorReceiver>(owner_, contextId.c_str(), [&](auto& receiver) {
        receiver.connectionEstablished(contextId, connectionId, std::move(connectionAttrs), std::move(token), std::move(appProfile));
    });
}

void ConnectionManager::DirectorAnswerRouter::connectionFailed(const ACE_CString& contextId,
                                                               corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    // A failure without its error information is dropped before routing, so this answer does not
    // reach the waiting action.
    if (!errorInfo) return;
    routeAnswer<DirectorReceiver>(owner_, contextId.c_str(), [&](auto& receiver) {
        receiver.connectionFailed(contextId, std::move(errorInfo));
    });
}

void ConnectionManager::DirectorAnswerRouter::reconnectionEstablished(
    const ACE_CString& connectionId, corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
    corvCDRMarshal::Owned<ACE_Message_Block> token) {
    // These answers carry no separate context: the connection id serves as the key. A reconnecting
    // action is found only if it is pending under that id.
    routeAnswer<DirectorReceiver>(owner_, connectionId.c_str(), [&](auto& receiver) {
        receiver.reconnectionEstablished(connectionId, std::move(connectionAttrs), std::move(token));
    });
}

void ConnectionManager::DirectorAnswerRouter::reconnectionFailed(const ACE_CString& connectionId,
                                                                 corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    // As for connectionFailed, the receiver is not called without error information.
    if (!errorInfo) return;
    routeAnswer<DirectorReceiver>(owner_, connectionId.c_str(), [&](auto& receiver) {
        receiver.reconnectionFailed(connectionId, std::move(errorInfo));
    });
}

tranzo::CallCompletion* ConnectionManager::ManagerAnswerRouter::reference() {
    // Counted on the manager for the same reason as in the director's router.
    owner_.AddRef();
    return this;
}

int ConnectionManager::ManagerAnswerRouter::release() {
    // The last reference may go here; the constant below needs nothing of the object.
    owner_.Release();
    return 1;
}

void ConnectionManager::ManagerAnswerRouter::connectionEstablished(corvCDRMarshal::Owned<ACE_CString> conID,
                                                                   const ACE_CString& connectionName) {
    // The id is the key to the pending action and must be there before it is dereferenced.
    if (!conID) return;
    // The key is copied into a string before the lambda runs, so moving conID on to the receiver
    // inside it does not disturb the lookup.
    routeAnswer<ManagerReceiver>(owner_, conID->c_str(), [&](auto& receiver) {
        receiver.connectionEstablished(std::move(conID), connectionName);
    });
}

void ConnectionManager::ManagerAnswerRouter::connectionFailed(corvCDRMarshal::Owned<ACE_CString> conID,
                                                              corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    // Both parts are needed, the id to find the action and the error to pass on. If either is
    // missing, the answer is dropped.
    if (!conID || !errorInfo) return;
    routeAnswer<ManagerReceiver>(owner_, conID->c_str(), [&](auto& receiver) {
        receiver.connectionFailed(std::move(conID), std::move(errorInfo));
    });
}

}  // namespace kelo
