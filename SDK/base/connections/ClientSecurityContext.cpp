/*
 * Stands between the user's credential callback and the process-wide security manager for one
 * connection. bind and unbind register the context there, getToken has a token made, during which
 * delegateSecurityCallback may ask the user, and invalidateCallback ends that use. The handle and
 * the callback pointer are shared between threads under the object lock. Where the manager is
 * needed, it is fetched before the lock is taken and the condition is tested again under it.
 */
#include "SDK/base/connections/ClientSecurityContext.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/connections/SecurityManager.h"
#include "base/VorLogger.h"

#include <cstring>
#include <new>

namespace kelo {

namespace {
const char CLIENT_SECURITY_CONTEXT_UNIT[] = "KeloClientSecurityContext";
const int32_t KELO_E_CALLBACK_FAILED = static_cast<int32_t>(0x86004E80);
const int32_t KELO_E_CALLBACK_THREW = static_cast<int32_t>(0x86004E81);

VOR_LOGGER_REF(clientSecurityContextLogger, "api.base.ClientSecurityContext")
}  // namespace

// The callback is held as a plain pointer and not counted, so its owner must keep it alive until
// invalidateCallback has returned.
ClientSecurityContext::ClientSecurityContext(IConnectionSecurityCallback* callback, const std::string& applicationName,
                                             IApiManagers& managers)
    : applicationName_(applicationName), securityCallback_(callback), managers_(managers) {
    ApiTraceScope trace("ClientSecurityContext::ClientSecurityContext", clientSecurityContextLogger(), this);
}

ClientSecurityContext::~ClientSecurityContext() {
    ApiTraceScope trace("ClientSecurityContext::~ClientSecurityContext", clientSecurityContextLogger(), this);
}

int32_t ClientSecurityContext::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IClientSecurityContext, static_cast<IClientSecurityContext*>(this)}}, CLIENT_SECURITY_CONTEXT_UNIT);
}

uint32_t ClientSecurityContext::getInternalContext() {
    ObjectLock lock(objectLock(), CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    return internalContext_;
}

void ClientSecurityContext::setInternalContext(uint32_t handle) {
    ObjectLock lock(objectLock(), CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    internalContext_ = handle;
}

SecurityManager* ClientSecurityContext::securityManagerIf(bool needed) {
    // Asked for outside the context's lock: the library's components are
    // made under the API's lock, under which an ending connection unbinds
    // its context. Without a user callback the library is never asked.
    return needed ? managers_.securityManager() : nullptr;
}

void ClientSecurityContext::bind() {
    ApiTraceScope trace("ClientSecurityContext::bind", clientSecurityContextLogger(), this);
    // hasCallback takes the lock and lets it go again, so its answer may be out of date by the
    // next line. It decides only whether to fetch the manager; the test under the lock decides
    // whether to bind.
    SecurityManager* manager = securityManagerIf(hasCallback());
    ObjectLock lock(objectLock(), CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    if (manager && securityCallback_) manager->bindNewContext(this);
}

void ClientSecurityContext::unbind() {
    ApiTraceScope trace("ClientSecurityContext::unbind", clientSecurityContextLogger(), this);
    // Depends on the handle and not on the callback: a context with handle 0 is not bound, and
    // unbinding it does nothing.
    SecurityManager* manager = securityManagerIf(getInternalContext() != 0);
    ObjectLock lock(objectLock(), CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    if (manager && internalContext_ != 0) manager->unbindContext(this);
}

bool ClientSecurityContext::hasCallback() {
    ObjectLock lock(objectLock(), CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    return securityCallback_ != nullptr;
}

void ClientSecurityContext::invalidateCallback() {
    ApiTraceScope trace("ClientSecurityContext::invalidateCallback", clientSecurityContextLogger(), this);
    // Unbinding comes first and uses its own hold of the lock. Taking the lock again then waits
    // for a getToken or a user callback running on another thread, so after the return no call
    // reaches the old pointer.
    unbind();
    ObjectLock lock(objectLock(), CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    securityCallback_ = nullptr;
}

void ClientSecurityContext::getToken(void** token, int32_t* length) {
    ApiTraceScope trace("ClientSecurityContext::getToken", clientSecurityContextLogger(), this);
    SecurityManager* manager = securityManagerIf(hasCallback());
    // The library's calls back to the user run under the context's lock, so
    // that none comes after invalidateCallback.
    ObjectLock lock(objectLock(), CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    // Leaves both outputs untouched, so a caller who wants to recognise "no token" has to set them
    // beforehand.
    if (!manager || !securityCallback_) return;
    void* made = nullptr;
    int32_t madeLength = 0;
    manager->generateToken(this, &made, &madeLength);
    // The library's token goes with its handle, which a connection's close
    // gives back while a reconnection may still be marshalling the token:
    // the caller gets a copy, taken before the lock lets a close in.
    char* copy = nullptr;
    // A null token or a length of 0 or less gives a null copy, and both outputs are then written
    // as null and 0.
    if (made && madeLength > 0) {
        copy = new (std::nothrow) char[static_cast<size_t>(madeLength)];
        if (!copy) raise(KELO_E_ALLOCATION, "ClientSecurityContext::getToken.copy", CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
        // The token is raw bytes without a terminator; its length must travel with it.
        std::memcpy(copy, made, static_cast<size_t>(madeLength));
    }
    *token = copy;
    *length = copy ? madeLength : 0;
}

void ClientSecurityContext::freeToken(void** token, int32_t length) {
    ApiTraceScope trace("ClientSecurityContext::freeToken", clientSecurityContextLogger(), this);
    if (!token) return;
    // Remembered before the manager is called, because that call receives the token pointer and
    // the copy must still be deleted afterwards. The copy comes from new[] in getToken, so only
    // tokens obtained there belong here.
    char* copy = static_cast<char*>(*token);
    managers_.securityManager()->freeToken(*token, length);
    delete[] copy;
}

void ClientSecurityContext::delegateSecurityCallback(int32_t kind, void** buffer, int32_t* length) {
    ApiTraceScope trace("ClientSecurityContext::delegateSecurityCallback", clientSecurityContextLogger(), this);
    ObjectLock lock(objectLock(), CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    // After invalidateCallback the request is ignored: the buffer and the length stay as they were
    // and nothing is raised.
    if (!securityCallback_) return;
    int32_t result = 0;
    // The user's code may throw anything. It is caught here and raised again under an error code
    // of this API, so no foreign exception type travels on through the library's call.
    try {
        result = securityCallback_->supplyCredential(kind, buffer, length);
    } catch (...) {
        raiseLogged(clientSecurityContextLogger(), KELO_E_CALLBACK_THREW,
                    catalogueText(messageIdOf(KELO_E_CALLBACK_THREW),
                                  vor::ArgList{"delegateSecurityCallback", applicationName_.c_str()},
                                  "ClientSecurityContext::delegate - deref callback pointer"),
                    CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    }
    if (result < 0) {
        // The kind is printed as unsigned: 1 gives "delegateSecurityCallback(1)", while -1 would
        // give "delegateSecurityCallback(4294967295)". The user's answer is printed with its sign.
        const std::string step = "delegateSecurityCallback(" + std::to_string(static_cast<uint32_t>(kind)) + ")";
        raiseLogged(clientSecurityContextLogger(), KELO_E_CALLBACK_FAILED,
                    catalogueText(messageIdOf(KELO_E_CALLBACK_FAILED),
                                  vor::ArgList{step.c_str(), std::to_string(result).c_str()},
                                  "ClientSecurityContext::delegate - failed"),
                    CLIENT_SECURITY_CONTEXT_UNIT, __LINE__);
    }
}

}  // namespace kelo
