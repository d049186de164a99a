/*
 * Takes the director's calls off one channel and passes its requests to the connector, while
 * threads that registered or unregistered the manager wait here. After bind(), complete() runs
 * each received call with a reference held; the handler gets the connector under lock_ and calls
 * it with the lock released. answer_ and unregisterLeft_ are shared between the waiting and the
 * messaging threads, guarded by lock_ and signalled through changed_. destroy() clears the
 * connector, so handlers that run later reach nobody, and it ends both waits.
 */
#include "servers/ork/frontend/director/IOrkRegisterRespServer.h"

#include "messaging/core/Channel.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/frontend/director/OrkAdminTask.h"
#include "servers/ork/frontend/director/OrkLumConnector.h"
#include "messaging/calls/Stub.h"
#include "base/VorAssert.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstring>

using corvCDRMarshal::Owned;

namespace {

VOR_LOGGER_REF(iOrkRegisterRespServerLogger, "ork.IOrkRegisterRespServer")

ACE_CString textOf(const Owned<ACE_CString>& text) { return text ? *text : ACE_CString(); }

// The query record that takes over the request's handle and texts.
AdminTask* queryTask(Owned<IOrkCallBack>& callBack, const ACE_CString& clientId, const ACE_CString& orkId) {
    // The kind stays at its default KELO_GETAPPINFO here, and none of the three query handlers
    // sets another before handing the record on.
    AdminTask* task = new AdminTask();
    // The release empties the request's handle, which leaves the record as its single owner;
    // otherwise the handle would be freed when the handler returns, while the query still waits in
    // the queue.
    task->callBack.reset(callBack.release());
    task->clientId = clientId;
    task->orkId = orkId;
    return task;
}

}  // namespace

// Creates the stub but receives nothing yet: bind() must follow, and must come before the
// registration is sent. The proxy goes to the sending base class, the channel to the receiving
// stub.
IOrkRegisterRespServer::IOrkRegisterRespServer(tranzo::Channel* channel, OrkLumConnector* connector,
                                               IOrkRegisterProxy* proxy)
    : IOrkRegisterClient(proxy),
      stub_(new tranzo::Stub(IOrkRegisterResp::InterfaceNameTable[0], channel)),
      connector_(connector) {}

IOrkRegisterRespServer::~IOrkRegisterRespServer() {
    // A stub is left here only when destroy() has not run, because destroy() sets stub_ to null.
    if (stub_) stub_->destroy();
}

int IOrkRegisterRespServer::bind() {
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    IOrkRegisterResp::registerPrototypes(prototypes);
    // The class has two bases, one for received calls and one for sent ones; the cast gives the
    // stub the receiving one.
    return stub_->bind(prototypes, static_cast<IOrkRegisterResp::CallCompletionImp*>(this));
}

int IOrkRegisterRespServer::destroy() {
    tranzo::Stub* stub = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A second call finds both pointers null and stops here, so the creator's reference is
        // given up only once.
        if (connector_ == nullptr && stub_ == nullptr) return 0;
        connector_ = nullptr;
        stub = stub_;
        stub_ = nullptr;
        // Releases a thread in waitForAnswer() at once instead of after its full limit. An answer
        // that came earlier, such as REFUSED, is kept.
        if (answer_ == NO_ANSWER) answer_ = CHANNEL_LOST;
        unregisterLeft_ = true;
    }
    changed_.notify_all();
    // Called outside lock_, which is not recursive: if the stub called back into this object on
    // the same thread, taking the lock again would block it for good.
    if (stub) stub->destroy();
    // Must stay last, as the object may be gone once this reference is given up.
    return dropReference();
}

// The lock covers only the reading of the pointer. Handlers call the connector without it, which
// matters because the connector may drop this link from inside such a call, and destroy() then
// needs lock_ itself.
OrkLumConnector* IOrkRegisterRespServer::connector() {
    std::lock_guard<std::mutex> guard(lock_);
    return connector_;
}

void IOrkRegisterRespServer::answered(Answer answer) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The first answer stays, except that REGISTERED replaces whatever was there. REFUSED
        // followed by CHANNEL_LOST stays REFUSED; CHANNEL_LOST followed by REGISTERED becomes
        // REGISTERED; REGISTERED followed by CHANNEL_LOST stays REGISTERED.
        if (answer_ == NO_ANSWER || answer == REGISTERED) answer_ = answer;
    }
    changed_.notify_all();
}

// Returns at once when an answer is already in, and does not use it up, so a later wait gets the
// same one. A zero or negative limit only looks at the current state; startup() may pass one when
// its deadline has gone by.
IOrkRegisterRespServer::Answer IOrkRegisterRespServer::waitForAnswer(std::chrono::steady_clock::duration limit) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, limit, [this] { return answer_ != NO_ANSWER; });
    return answer_;
}

bool IOrkRegisterRespServer::isRegistered() {
    std::lock_guard<std::mutex> guard(lock_);
    // Tells that the director once confirmed the registration, not that the channel is still up:
    // the end of the channel does not overwrite REGISTERED.
    return answer_ == REGISTERED;
}

void IOrkRegisterRespServer::sendUnregisterORK(const ACE_CString& orkId, std::chrono::steady_clock::duration limit) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Reset before the send. notify() may run on another thread before unregisterORK() even
        // returns, and a reset after the send would wipe out its signal and cost the full limit.
        unregisterLeft_ = false;
    }
    const int result = unregisterORK(orkId);
    if (result != 0) {
        LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::sendUnregisterORK() : unregisterORK could not be sent: "
                                    << result);
        return;
    }
    std::unique_lock<std::mutex> guard(lock_);
    // Ends when notify() sees the call leave or when destroy() runs. It does not wait for the
    // director's orkUnregistered answer.
    if (!changed_.wait_for(guard, limit, [this] { return unregisterLeft_; }))
        LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::sendUnregisterORK() : unregisterORK has not left in time.");
}

void IOrkRegisterRespServer::notify(tranzo::Call* call, int32_t error) {
    // The name is read now because the call is deleted on the next line. A null call counts as
    // some other call and wakes nobody.
    const bool unregister = call && std::strcmp(call->getName().c_str(), IOrkRegister::unregisterORK_Call::methodName) == 0;
    // This server owns a sent call once it comes back, so nothing may use it after this point.
    delete call;
    if (error != 0) LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer : a call to the director ended with " << error);
    if (!unregister) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set whatever the error was: a call that failed to leave ends the wait just as well.
        unregisterLeft_ = true;
    }
    changed_.notify_all();
}

void IOrkRegisterRespServer::complete(int32_t error, tranzo::Call* call) {
    // Held while the call runs: a handler may end this server's link.
    addReference();
    if (error != 0) {
        LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::complete() : the director channel ended with " << error);
        // Ends a registration wait that is still open. When the director has answered before,
        // answered() keeps that answer.
        answered(CHANNEL_LOST);
        if (OrkLumConnector* owner = connector()) owner->onLinkLost();
    }
    // The base class gets the call in the error case too, with the error passed along.
    IOrkRegisterResp::CallCompletionImp::complete(error, call);
    // Nothing may follow this line: if a handler led to destroy(), this can be the last reference.
    dropReference();
}

// State 0 means that the current call was read completely. Handlers with arguments ask this first,
// since after a broken read the arguments cannot be relied on.
bool IOrkRegisterRespServer::whole(const char* method) {
    if (getState() == 0) return true;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::" << method << "() : the call arrived incomplete ("
                                                       << getState() << "); dropped.");
    return false;
}

// Has no arguments, so there is no whole() check. The connector answers the ping by sending the
// registration again over its current link.
void IOrkRegisterRespServer::ping() {
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::ping()");
    if (OrkLumConnector* owner = connector()) owner->notifyHeartbeatPing();
}

void IOrkRegisterRespServer::orkRegistered(const ACE_CString& orkId) {
    if (!whole("orkRegistered")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::orkRegistered() : " << orkId.c_str());
    // Wakes startup() if it waits on this server. The connector is not called, and the ID is only
    // logged.
    answered(REGISTERED);
}

void IOrkRegisterRespServer::orkRegisterFailed(const ACE_CString& orkId, Owned<IVorErrorInfo> error) {
    if (!whole("orkRegisterFailed")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::orkRegisterFailed() : "
                                << (error ? error->getName().c_str() : ""));
    // The answer must be set before the connector is told. The connector may drop this link in
    // that call, and destroy() would then record CHANNEL_LOST, which startup() treats differently
    // from a refusal.
    answered(REFUSED);
    if (OrkLumConnector* owner = connector()) owner->notifyOrkRegisteredFailed(orkId, error.get());
}

void IOrkRegisterRespServer::orkUnregistered(const ACE_CString& orkId) {
    if (!whole("orkUnregistered")) return;
    // This confirmation plays no part in sendUnregisterORK(), whose wait ends when the call has
    // left.
    if (OrkLumConnector* owner = connector()) owner->notifyorkUnregistered(orkId);
}

void IOrkRegisterRespServer::orkUnregisteredFailed(const ACE_CString& orkId, Owned<IVorErrorInfo> error) {
    if (!whole("orkUnregisteredFailed")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::orkUnregisteredFailed() : " << orkId.c_str() << " "
                                                                                 << (error ? error->getCode() : 0));
}

void IOrkRegisterRespServer::getAppInfo(Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                                        const ACE_CString& orkId, Owned<ACE_CString> appName) {
    if (!whole("getAppInfo")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::getAppInfo() : clientId='" << clientId.c_str() << "' appName='"
                                                                              << textOf(appName).c_str() << "'");
    // Asked before the record is built: without a connector, handle and texts stay with the
    // parameters and are freed on return.
    OrkLumConnector* owner = connector();
    if (owner == nullptr) return;
    AdminTask* task = queryTask(callBack, clientId, orkId);
    // Stays null when the director sent no name, so the query can tell a missing name from an
    // empty one; textOf() in the log line shows both as empty.
    task->appName.reset(appName.release());
    // The record is handed over together with its ownership, so it must not be touched here
    // afterwards.
    owner->notifyGetAppInfoQueue(task);
}

void IOrkRegisterRespServer::getSessionInfo(Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                                            const ACE_CString& orkId, Owned<ACE_CString> query, uint32_t cap) {
    if (!whole("getSessionInfo")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::getSessionInfo() : clientId='" << clientId.c_str()
                                                                                  << "' query='"
                                                                                  << textOf(query).c_str() << "'");
    OrkLumConnector* owner = connector();
    if (owner == nullptr) return;
    // Same path as getAppInfo, but the record carries query and cap and its appName stays null.
    AdminTask* task = queryTask(callBack, clientId, orkId);
    task->query.reset(query.release());
    task->cap = cap;
    owner->notifyGetSessionInfoQueue(task);
}

void IOrkRegisterRespServer::getTaskInfo(Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                                         const ACE_CString& orkId, Owned<ACE_CString> query, uint32_t cap) {
    if (!whole("getTaskInfo")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::getTaskInfo() : clientId='" << clientId.c_str() << "' query='"
                                                                               << textOf(query).c_str() << "'");
    OrkLumConnector* owner = connector();
    if (owner == nullptr) return;
    AdminTask* task = queryTask(callBack, clientId, orkId);
    // A missing query stays null in the record instead of turning into an empty text.
    task->query.reset(query.release());
    task->cap = cap;
    owner->notifyGetTaskInfoQueue(task);
}

void IOrkRegisterRespServer::terminateTask(Owned<ACE_CString> user, Owned<IOrkCallBack> callBack,
                                           const ACE_CString& clientId, const ACE_CString& orkId,
                                           Owned<ACE_CString> appName, uint32_t sessionId, Owned<TaskIdList> taskIds,
                                           Owned<ACE_CString> filter, Owned<ACE_CString> reason) {
    if (!whole("terminateTask")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::terminateTask() : user='" << textOf(user).c_str()
                                                                             << "' appName='" << textOf(appName).c_str()
                                                                             << "' sessionId=" << sessionId);
    std::vector<uint32_t> ids;
    // A missing ID list and an empty one both reach the connector as an empty vector.
    if (taskIds) ids.assign(taskIds->begin(), taskIds->end());
    // Unlike the three queries, this request runs on the calling thread. The connector only
    // borrows the callback handle, which this handler still owns and frees on return.
    if (OrkLumConnector* owner = connector())
        owner->notifyTerminateTask(textOf(user), callBack.get(), clientId, orkId, textOf(appName), sessionId, ids,
                                   textOf(filter), textOf(reason));
}

void IOrkRegisterRespServer::terminateSession(Owned<ACE_CString> user, Owned<IOrkCallBack> callBack,
                                              const ACE_CString& clientId, const ACE_CString& orkId,
                                              Owned<ACE_CString> appName, uint32_t sessionId, Owned<ACE_CString> query,
                                              Owned<ACE_CString> comment) {
    forwardSessionRequest(0, "terminateSession", user, callBack, clientId, orkId, appName, sessionId, query, comment);
}

void IOrkRegisterRespServer::stopSession(Owned<ACE_CString> user, Owned<IOrkCallBack> callBack,
                                         const ACE_CString& clientId, const ACE_CString& orkId,
                                         Owned<ACE_CString> appName, uint32_t sessionId, Owned<ACE_CString> query,
                                         Owned<ACE_CString> comment) {
    forwardSessionRequest(1, "stopSession", user, callBack, clientId, orkId, appName, sessionId, query, comment);
}

void IOrkRegisterRespServer::resumeSession(Owned<ACE_CString> user, Owned<IOrkCallBack> callBack,
                                           const ACE_CString& clientId, const ACE_CString& orkId,
                                           Owned<ACE_CString> appName, uint32_t sessionId, Owned<ACE_CString> query,
                                           Owned<ACE_CString> comment) {
    forwardSessionRequest(2, "resumeSession", user, callBack, clientId, orkId, appName, sessionId, query, comment);
}

void IOrkRegisterRespServer::modSession(Owned<ACE_CString> user, Owned<IOrkCallBack> callBack,
                                        const ACE_CString& clientId, const ACE_CString& orkId,
                                        Owned<ACE_CString> appName, uint32_t sessionId, Owned<ACE_CString> query,
                                        Owned<ACE_CString> modeStr) {
    // The last text is the mode string here, where the other three session requests pass a
    // comment.
    forwardSessionRequest(3, "modSession", user, callBack, clientId, orkId, appName, sessionId, query, modeStr);
}

// The common path of the four session requests. The handles come by const reference and stay with
// the calling handler, so they live until the connector returns. Missing texts are passed on as
// empty ones.
void IOrkRegisterRespServer::forwardSessionRequest(int kind, const char* method, const Owned<ACE_CString>& user,
                                                   const Owned<IOrkCallBack>& callBack, const ACE_CString& clientId,
                                                   const ACE_CString& orkId, const Owned<ACE_CString>& appName,
                                                   uint32_t sessionId, const Owned<ACE_CString>& query,
                                                   const Owned<ACE_CString>& last) {
    if (!whole(method)) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::" << method << "() : user='" << textOf(user).c_str()
                                                       << "' sessionId=" << sessionId);
    if (OrkLumConnector* owner = connector())
        owner->notifySessionRequest(kind, textOf(user), callBack.get(), clientId, orkId, textOf(appName), sessionId,
                                    textOf(query), textOf(last));
}

void IOrkRegisterRespServer::disableApp(Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                                        const ACE_CString& orkId, Owned<ACE_CString> appName) {
    if (!whole("disableApp")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::disableApp() : appName='" << textOf(appName).c_str() << "'");
    if (OrkLumConnector* owner = connector())
        owner->notifyDisableApp(callBack.get(), clientId, orkId, textOf(appName));
}

void IOrkRegisterRespServer::shutdownApp(Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                                         const ACE_CString& orkId, Owned<ACE_CString> appName) {
    if (!whole("shutdownApp")) return;
    // Unlike disableApp, which passes a null handle on, this request needs a callback and is
    // dropped without one.
    if (!callBack) {
        LOG4CXX_ERROR(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::shutdownApp() : "
                                    << "Internal error. ORK received callback parameter = 0. Call Corvane support.");
        VOR_ASSERT(callBack != 0);
        // Keeps the null handle from the connector where VOR_ASSERT returns.
        return;
    }
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::shutdownApp() : appName='" << textOf(appName).c_str() << "'");
    if (OrkLumConnector* owner = connector())
        owner->notifyShutdownApp(callBack.get(), clientId, orkId, textOf(appName));
}

void IOrkRegisterRespServer::setLogLevel(Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                                         const ACE_CString& orkId, Owned<ACE_CString> appName,
                                         Owned<ACE_CString> loggerName, int32_t level) {
    if (!whole("setLogLevel")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::setLogLevel() : logger='" << textOf(loggerName).c_str()
                                                                             << "' level=" << level);
    // Missing application or logger names arrive at the connector as empty texts; the level is
    // passed on unchanged.
    if (OrkLumConnector* owner = connector())
        owner->notifySetLogLevel(callBack.get(), clientId, orkId, textOf(appName), textOf(loggerName), level);
}

void IOrkRegisterRespServer::syncLogLevel(Owned<ACE_CString> appName, Owned<ACE_CString> loggerName, int32_t level) {
    if (!whole("syncLogLevel")) return;
    // Carries no callback handle and no client ID, unlike setLogLevel.
    if (OrkLumConnector* owner = connector()) owner->notifySyncLogLevel(textOf(appName), textOf(loggerName), level);
}

void IOrkRegisterRespServer::prestartApplication(const ACE_CString& orkId, Owned<ACE_Message_Block> appProfile) {
    if (!whole("prestartApplication")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::prestartApplication() : " << orkId.c_str());
    // Prestart and restart share one connector method; the last argument is false here and true
    // for a restart. The profile is only lent for the call.
    if (OrkLumConnector* owner = connector()) owner->notifyPrestartApplication(orkId, appProfile.get(), false);
}

void IOrkRegisterRespServer::restartApplication(const ACE_CString& orkId, Owned<ACE_Message_Block> appProfile) {
    if (!whole("restartApplication")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::restartApplication() : " << orkId.c_str());
    if (OrkLumConnector* owner = connector()) owner->notifyPrestartApplication(orkId, appProfile.get(), true);
}

void IOrkRegisterRespServer::cleanupApplications(VorMessageBlockVector& applications) {
    if (!whole("cleanupApplications")) return;
    LOG4CXX_DEBUG(iOrkRegisterRespServerLogger(), "IOrkRegisterRespServer::cleanupApplications() : " << applications.size()
                                                                             << " documents");
    // The documents come by reference and not in an owning handle, so they stay with the caller.
    if (OrkLumConnector* owner = connector()) owner->notifyCleanupApplications(applications);
}
