/*
 * Turns the calls that arrive on one session manager's channel into work on the registry, and
 * sends the registration replies back. An answer about an ork id passes arrivedWhole, then
 * speaksFor, and only then reaches the registry or the handle found there. Failures come back as
 * negative codes with the detail kept as a last error, which the caller here takes and owns. The
 * object itself remembers one ork id under a lock, while the table of which channel holds which id
 * lives in the registry. A registration sets that id, and complete reads it when the channel
 * fails, so that the right manager is restarted before the server is destroyed.
 */
#include "servers/lum/orks/LumOrkRegisterServer.h"

#include "servers/lum/registry/ConfigManager.h"
#include "common/logging/ErrorLog.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrkManager.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <string>

namespace {

VOR_LOGGER(lumOrkRegisterServerLogger, "lum.orkManager.LumOrkRegisterServer")

// The version a session manager that sends the old registration speaks.
const uint32_t OLD_REGISTRATION_VERSION = 1;
// Refused by the Starting state of a handle without a leased slot: expected
// while a restored handle waits, so not worth a warning.
const uint32_t NO_RESOURCE_LEASED_ID = 25261;

// Builds the prefix of the log lines: scopeOf("unregisterORK") gives
// "OrkRegisterServer::unregisterORK()".
std::string scopeOf(const char* method) { return std::string("OrkRegisterServer::") + method + "()"; }

// Gives an empty text for a null error, so log lines can call it without a check. The name is
// copied, so the result outlives the error.
std::string errorName(const IVorErrorInfo* error) { return error ? error->getName().c_str() : ""; }

// A profile as the session manager takes it: its text and one NUL.
ACE_Message_Block* profileBlock(const ACE_CString& profile) {
    // The extra byte is the closing NUL: a profile of 10 characters makes a block of 11 bytes, and
    // an empty profile still makes a block of 1.
    ACE_Message_Block* block = new ACE_Message_Block(profile.length() + 1);
    // copy also moves the block's write pointer, so the block's length covers the text and the
    // NUL. The caller owns the block and must release it.
    block->copy(profile.c_str(), profile.length() + 1);
    return block;
}

}  // namespace

OrkRegisterServer::OrkRegisterServer(tranzo::Stub* stub, OrkManager* manager)
    : IOrkRegisterServer(stub), manager_(manager) {}

// Returns a copy made under the lock, so the caller's text stays valid when another thread changes
// the id or destroy clears it.
ACE_CString OrkRegisterServer::getOrkId() {
    std::lock_guard<std::mutex> guard(orkIdLock_);
    return orkId_;
}

void OrkRegisterServer::setOrkId(const ACE_CString& orkId) {
    std::lock_guard<std::mutex> guard(orkIdLock_);
    orkId_ = orkId;
}

// Any state other than 0 means the arguments cannot be relied on, so callers run this check before
// they look at an ork id or touch the registry. No reply is sent for a dropped call.
bool OrkRegisterServer::arrivedWhole(const char* method) {
    if (getState() == 0) return true;
    LOG4CXX_WARN(lumOrkRegisterServerLogger(), scopeOf(method) << ": " << "The call did not arrive whole (state " << getState()
                                           << "); it is dropped.");
    return false;
}

// Asks the registry rather than comparing with orkId_, because orkId_ is set before a registration
// has succeeded and so proves nothing about who holds the id.
bool OrkRegisterServer::speaksFor(const char* method, const ACE_CString& orkId) {
    if (manager_->isRegisteredOn(orkId, this)) return true;
    LOG4CXX_WARN(lumOrkRegisterServerLogger(), scopeOf(method) << ": " << "ORK Id " << orkId.c_str()
                                           << " was not registered on this connection; the call is dropped.");
    return false;
}

// ---- registration --------------------------------------------------------

void OrkRegisterServer::registerORK(const ACE_CString& orkId, const ACE_CString& url,
                                    corvCDRMarshal::Owned<VorStringVector> attributes) {
    // The wholeness check and the replies are left to registerORKEx, so log lines of an old
    // registration carry that method's name too.
    registerORKEx(orkId, url, std::move(attributes), OLD_REGISTRATION_VERSION);
}

// The id is noted first, then the registry is asked, and the replies go out only after it
// accepted. A failure inside the guarded block ends as a negative result and is answered once, at
// the end of the method.
void OrkRegisterServer::registerORKEx(const ACE_CString& orkId, const ACE_CString& url,
                                      corvCDRMarshal::Owned<VorStringVector> attributes, uint32_t version) {
    const std::string scope = scopeOf("registerORKEx");
    if (!arrivedWhole("registerORKEx")) return;
    LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "Entered:");
    // Stands in for a null attribute list, so the code below can treat missing and empty
    // attributes alike.
    const VorStringVector noAttributes;
    const VorStringVector& attributeList = attributes ? *attributes : noAttributes;
    if (lumOrkRegisterServerLogger()->isDebugEnabled()) {
        LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "size: " << attributeList.size());
        for (const ACE_CString& attribute : attributeList)
            LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "attr: " << attribute.c_str());
    }
    // The first attribute is used here only as the process id in the log line; the registry gets
    // the full list. An empty list gives an empty text instead of reading past its end.
    const ACE_CString pid = attributeList.empty() ? ACE_CString() : attributeList[0];
    // Must be read before setOrkId overwrites it, since a refused registration may have to put it
    // back.
    const ACE_CString previousOrkId = getOrkId();
    // From now on a lost channel restarts this ork.
    setOrkId(orkId);
    // May be null. The registration is then still carried out, but no reply is sent for success or
    // failure.
    IOrkRegisterRespClient* sender = getClient();
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (manager_->addOrkUrl(orkId, url, static_cast<int32_t>(version), attributeList, this) < 0) {
            // Taking the last error makes this block its owner. It is logged here and then handed
            // on by rethrowError, so the code after the guarded block can take it again and send
            // it to the session manager.
            std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            if (error)
                vor::logError(lumOrkRegisterServerLogger(),
                              vor::messageId(error->getCode()) == NO_RESOURCE_LEASED_ID ? log4cxx::Level::getDebug()
                                                                                        : log4cxx::Level::getWarn(),
                              *error);
            vor::rethrowError(error.release());
        }
        // The manager hears that it is registered before it gets the clean-up list and the
        // profiles, which refer to that registration.
        if (sender) {
            sender->orkRegistered(orkId);
            sendCleanupList(*sender);
            sendProfiles(*sender, orkId);
        }
        LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "ORK registered. ORK Id: " << orkId.c_str() << ", ORK url: "
                                      << url.c_str() << ", ORK PID: " << pid.c_str());
        return 0;
    });
    if (result >= 0) return;
    // Owned until the method ends, as orkRegisterFailed below is given only a plain pointer to it.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    // The ork id another channel holds is not this channel's to restart.
    if (manager_->isRegisteredElsewhere(orkId, this)) setOrkId(previousOrkId);
    if (sender) sender->orkRegisterFailed(orkId, error.get());
    LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "Register failed. ORK Id: " << orkId.c_str() << ", ORK url: "
                                  << url.c_str());
}

void OrkRegisterServer::sendCleanupList(IOrkRegisterRespClient& sender) {
    const std::string scope = scopeOf("registerORKEx");
    VorMessageBlockVector profiles;
    // A list that cannot be built is logged and skipped. The method returns normally, so the
    // registration stands and the profiles are still sent.
    if (manager_->getConfig()->getAppProfileCleanupList("default", profiles) < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(lumOrkRegisterServerLogger(), log4cxx::Level::getWarn(), *error);
        return;
    }
    if (sender.cleanupApplications(profiles) != 0)
        LOG4CXX_WARN(lumOrkRegisterServerLogger(), scope << ": " << "The applications to clean up could not be sent.");
}

void OrkRegisterServer::sendProfiles(IOrkRegisterRespClient& sender, const ACE_CString& orkId) {
    // Walks the whole application map without stopping at a match, because the ork id is looked up
    // from the application's side through its handle.
    for (const auto& entry : manager_->getConfig()->getApplicationMap()) {
        const Ref<IApplication>& application = entry.second;
        Ref<IOrk> ork = application->getOrk();
        // An application that has no handle yet cannot match and is passed over.
        if (!ork) continue;
        ACE_CString handleOrkId;
        ork->getOrkId(handleOrkId);
        if (handleOrkId != orkId) continue;
        ACE_CString profile;
        application->getAppProfile(profile);
        // Message blocks are reference counted and must be given up with release, not delete,
        // hence the custom deleter. It runs at the end of each matching pass, also when a send
        // raises.
        std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> block(
            profileBlock(profile), [](ACE_Message_Block* b) { b->release(); });
        // The handle decides which request goes out: with a workload pending the manager is told
        // to restart the application, otherwise only to pre-start it.
        if (ork->isWorkloadPending())
            sender.restartApplication(orkId, block.get());
        else
            sender.prestartApplication(orkId, block.get());
    }
}

void OrkRegisterServer::unregisterORK(const ACE_CString& orkId) {
    const std::string scope = scopeOf("unregisterORK");
    if (!arrivedWhole("unregisterORK")) return;
    LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "Entering: ORK Id = " << orkId.c_str());
    // An ork id with a handle is this channel's to end only when it registered here.
    if (manager_->findOrk(orkId) && !speaksFor("unregisterORK", orkId)) return;
    const int32_t result = VOR_GUARDED([&]() -> int32_t { return manager_->unregisterOrk(orkId); });
    if (result >= 0) {
        // The confirmation is sent only after the registry let the manager go; on failure the
        // session manager gets no reply.
        if (IOrkRegisterRespClient* sender = getClient()) sender->orkUnregistered(orkId);
    } else {
        // The error is expected here and not reported, but it was handed over by takeLastError and
        // has to be freed.
        delete vor::takeLastError();
        LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "The ork was already removed or not found. ORK Id: " << orkId.c_str());
    }
    LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "ORK unregistered. ORK Id: " << orkId.c_str());
}

void OrkRegisterServer::orkStatus(const ACE_CString&, uint32_t) {}

// ---- answers to administration requests ------------------------------------

void OrkRegisterServer::answer(const char* method, const ACE_CString& clientId, const ACE_CString& orkId,
                               int32_t count, const void* payload, const IVorErrorInfo* error) {
    // Shared path of the administration answers. The payload and the error are plain pointers to
    // objects that the calling method still owns, so they are lent only for the length of this
    // call.
    if (!arrivedWhole(method)) return;
    if (error)
        LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scopeOf(method) << ": " << method << " Got parameters: " << clientId.c_str()
                                                << ", error: " << errorName(error));
    else
        LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scopeOf(method) << ": " << method << " Got parameters: " << clientId.c_str());
    if (!speaksFor(method, orkId)) return;
    // A failure to pass the answer on is not reported to the session manager; the error is only
    // freed.
    if (manager_->adminAnswer(clientId, orkId, count, payload, error) < 0) delete vor::takeLastError();
}

void OrkRegisterServer::refusal(const char* method, const ACE_CString& clientId, const ACE_CString& orkId,
                                const IVorErrorInfo* error) {
    // The waiting client gets its answer first, then the handle learns of the refusal.
    answer(method, clientId, orkId, 0, nullptr, error);
    // answer returns nothing, so its two checks are repeated here. isRegisteredOn is used instead
    // of speaksFor because answer has already written the WARN line for a dropped call.
    if (getState() != 0 || !manager_->isRegisteredOn(orkId, this)) return;
    // The handle may be gone from the registry by now; then there is nobody to tell.
    if (Ref<IOrk> ork = manager_->findOrk(orkId))
        if (ork->shutdownRefused() < 0) delete vor::takeLastError();
}

void OrkRegisterServer::getAppInfoResp(Callback, const ACE_CString& clientId, const ACE_CString& orkId,
                                       corvCDRMarshal::Owned<AppOutput> appOutput) {
    answer("getAppInfoResp", clientId, orkId, 0, appOutput.get(), nullptr);
}

void OrkRegisterServer::getSessionInfoResp(Callback, const ACE_CString& clientId, const ACE_CString& orkId,
                                           uint32_t count, const ACE_CString& result) {
    // The result text is passed by address as an untyped payload, so the receiver has to know its
    // type from the request. The count travels beside it.
    answer("getSessionInfoResp", clientId, orkId, static_cast<int32_t>(count), &result, nullptr);
}

void OrkRegisterServer::getTaskInfoResp(Callback, const ACE_CString& clientId, const ACE_CString& orkId,
                                        uint32_t count, const ACE_CString& result) {
    answer("getTaskInfoResp", clientId, orkId, static_cast<int32_t>(count), &result, nullptr);
}

void OrkRegisterServer::terminateTaskResp(Callback, const ACE_CString& clientId, const ACE_CString& orkId,
                                          corvCDRMarshal::Owned<TaskTerminateResultVector> results) {
    answer("terminateTaskResp", clientId, orkId, 0, results.get(), nullptr);
}

// The answers that carry no record: that the request was carried out, or
// its failure; each hands the session manager's word on to the registry.
#define ANSWER_WITHOUT_RECORD(Method)                                                                    \
    void OrkRegisterServer::Method(Callback, const ACE_CString& clientId, const ACE_CString& orkId) {   \
        answer(#Method, clientId, orkId, 0, nullptr, nullptr);                                            \
    }
// The method name is turned into text with #Method, so log lines and the channel check name the
// real call. errorInfo keeps the error alive until the answer has been passed on.
#define FAILURE_ANSWER(Method)                                                                            \
    void OrkRegisterServer::Method(Callback, const ACE_CString& clientId, const ACE_CString& orkId,       \
                                   Error errorInfo) {                                                     \
        answer(#Method, clientId, orkId, 0, nullptr, errorInfo.get());                                    \
    }

// The failure answers for disabling and shutting down an application are missing from this list on
// purpose: they go through refusal, since the handle must hear of them too.
FAILURE_ANSWER(getAppInfoRespFailed)
FAILURE_ANSWER(getSessionInfoRespFailed)
FAILURE_ANSWER(getTaskInfoRespFailed)
FAILURE_ANSWER(terminateTaskRespFail)
ANSWER_WITHOUT_RECORD(terminateSessionResp)
FAILURE_ANSWER(terminateSessionRespFailed)
ANSWER_WITHOUT_RECORD(stopSessionResp)
FAILURE_ANSWER(stopSessionRespFailed)
ANSWER_WITHOUT_RECORD(resumeSessionResp)
FAILURE_ANSWER(resumeSessionRespFailed)
ANSWER_WITHOUT_RECORD(modSessionResp)
FAILURE_ANSWER(modSessionRespFailed)
ANSWER_WITHOUT_RECORD(setLogLevelResp)
FAILURE_ANSWER(setLogLevelRespFailed)
ANSWER_WITHOUT_RECORD(disableAppResp)
ANSWER_WITHOUT_RECORD(shutdownAppResp)
#undef ANSWER_WITHOUT_RECORD
#undef FAILURE_ANSWER

void OrkRegisterServer::disableAppRespFailed(Callback, const ACE_CString& clientId, const ACE_CString& orkId,
                                             Error errorInfo) {
    refusal("disableAppRespFailed", clientId, orkId, errorInfo.get());
}

void OrkRegisterServer::shutdownAppRespFailed(Callback, const ACE_CString& clientId, const ACE_CString& orkId,
                                              Error errorInfo) {
    // The one failure answer that nobody waits for without a client id.
    if (getState() == 0 && clientId.length() == 0) {
        // Only logged: neither the administration service nor the handle is told. A call that did
        // not arrive whole skips this branch and is dropped with a WARN line through refusal.
        LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scopeOf("shutdownAppRespFailed") << ": " << "shutdownAppRespFailed"
                                                                 << " Got parameters: " << clientId.c_str()
                                                                 << ", error: " << errorName(errorInfo.get()));
        return;
    }
    refusal("shutdownAppRespFailed", clientId, orkId, errorInfo.get());
}

// ---- application answers ---------------------------------------------------

void OrkRegisterServer::prestartApplicationResp(const ACE_CString& orkId, Error) {
    if (!arrivedWhole("prestartApplicationResp")) return;
    LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scopeOf("prestartApplicationResp") << ": " << "ORK Id: " << orkId.c_str());
    if (!speaksFor("prestartApplicationResp", orkId)) return;
    // The handle is looked up again for every answer, and an id whose handle is gone is ignored.
    if (Ref<IOrk> ork = manager_->findOrk(orkId))
        if (ork->profileAccepted() < 0) delete vor::takeLastError();
}

void OrkRegisterServer::restartApplicationResp(const ACE_CString& orkId, Error) {
    if (!arrivedWhole("restartApplicationResp")) return;
    LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scopeOf("restartApplicationResp") << ": " << "ORK Id: " << orkId.c_str());
    if (!speaksFor("restartApplicationResp", orkId)) return;
    if (Ref<IOrk> ork = manager_->findOrk(orkId))
        if (ork->profileAccepted() < 0) delete vor::takeLastError();
}

void OrkRegisterServer::cleanupApplicationsResp(VorMessageBlockVector& applications) {
    const std::string scope = scopeOf("cleanupApplicationsResp");
    if (!arrivedWhole("cleanupApplicationsResp")) return;
    // This call carries no ork id to check, so a registration of any id on this channel is enough.
    if (!manager_->hasRegistration(this)) {
        LOG4CXX_WARN(lumOrkRegisterServerLogger(), scope << ": " << "No ORK registered on this connection; the call is dropped.");
        return;
    }
    // Marks the reported applications in the configuration. A failure is logged and goes no
    // further, as this call has no reply.
    if (manager_->getConfig()->markAppsCleaned(applications) < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(lumOrkRegisterServerLogger(), log4cxx::Level::getWarn(), *error);
    }
}

// ---- the channel -------------------------------------------------------------

void OrkRegisterServer::complete(int32_t error, tranzo::Call* call) {
    // Without an error the base class dispatches the received call and is given the call object.
    // Otherwise the channel has ended, and the rest of the method tears it down.
    if (error == 0) {
        IOrkRegisterServer::complete(error, call);
        return;
    }
    const char* scope = "OrkRegisterServer::retrieve_CB()";
    // A copy taken before destroy empties the id; the restart and the log lines depend on it.
    const ACE_CString orkId = getOrkId();
    LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "LUM lost connection with ORK. Unregister ORK Id: " << orkId.c_str());
    // The id is free before the restart: the restart starts the new session
    // manager, which may register before the restart returns.
    manager_->forgetRegistrations(this);
    restartORK(orkId);
    // The call was not passed to the base class on this path, so it is freed here.
    delete call;
    LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "Destroying server object");
    // Must stay the last step, as no member may be touched once the server has been destroyed.
    destroy();
}

// Reports nothing to its caller, so complete goes on to destroy the server whether or not the
// restart worked.
void OrkRegisterServer::restartORK(const ACE_CString& orkId) {
    const char* scope = "OrkRegisterServer::restartORK()";
    const int32_t result = VOR_GUARDED([&]() -> int32_t { return manager_->restartORK(orkId); });
    if (result >= 0) {
        LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "ORK restart. ORK Id: " << orkId.c_str());
        return;
    }
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    // Falls back to the bare result when no error object was left behind.
    const int32_t code = error ? error->getCode() : result;
    // Compares message numbers rather than full codes. An unknown id is an ordinary outcome, for
    // instance when the manager unregistered before its channel ended.
    if (vor::messageId(code) == vor::messageId(lum::ORK_ID_UNKNOWN))
        LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "No ork found with ork Id: " << orkId.c_str());
    else
        LOG4CXX_DEBUG(lumOrkRegisterServerLogger(), scope << ": " << "ORK restart failed. ORK Id: " << orkId.c_str());
}

int OrkRegisterServer::destroy() {
    setOrkId(ACE_CString());
    // The registry's channel table holds plain pointers to servers. Without this step it would
    // keep one to a destroyed server, and the id would stay refused to other channels. After
    // complete this is a repeat that finds nothing left to drop.
    manager_->forgetRegistrations(this);
    return IOrkRegisterServer::destroy();
}
