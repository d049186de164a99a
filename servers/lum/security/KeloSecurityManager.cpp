#include "KeloSecurityManager.h"

#include "OrkRUDResManager.h"
#include "VorException.h"
#include "VorSecurityClient.h"

#include <log4cxx/logger.h>

#include <system_error>

namespace SESSIONDIRECTOR {

namespace {
log4cxx::LoggerPtr keloSecurityManagerLogger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.security.KeloSecurityManager");
    return instance;
}

// The manager's lock could not be taken.
const int32_t SECURITY_LOCK_FAILED = static_cast<int32_t>(0x88015F9Cu);

// Runs the body under the lock; a lock that cannot be taken gives
// SECURITY_LOCK_FAILED with nothing stored.
template <class Body>
int32_t underLock(std::recursive_mutex& lock, Body&& body) {
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    try {
        held.lock();
    } catch (const std::system_error&) {
        return SECURITY_LOCK_FAILED;
    }
    return body();
}

// A failed call's error, taken out of the thread's slot and thrown, so the
// guard around it gives its code and keeps it as the last error again.
void throwIfFailed(int32_t result) {
    if (result < 0) vor::rethrowError(vor::takeLastError());
}
}  // namespace

KeloSecurityManager* KeloSecurityManager::instance() { return KeloSecurityManagerSingleton::instance(); }

int32_t KeloSecurityManager::init() { return m_server.initialize(); }

int32_t KeloSecurityManager::shutDown() { return m_server.finalize(); }

int32_t KeloSecurityManager::authenticate(const VorData& token, VorData& credential, ACE_CString& userName) {
    const int32_t result = underLock(m_lock, [&]() -> int32_t {
        return VOR_GUARDED([&]() -> int32_t {
            std::string user = userName.c_str();
            const int32_t started = m_server.start(token, credential, user);
            userName = user.c_str();
            throwIfFailed(started);
            return 0;
        });
    });
    // Only the outcome is logged, never the token or the credential.
    if (result < 0 && keloSecurityManagerLogger()->isDebugEnabled())
        LOG4CXX_DEBUG(keloSecurityManagerLogger(), "KeloSecurityManager::authenticate()"
                                    << ": " << "Client failed to authenticate, result " << result);
    return result;
}

int32_t KeloSecurityManager::checkPermission(const ACE_CString& userName, const ACE_CString& consumerId,
                                             const SecurityAction& action, const ACE_CString& owner) {
    return checkUserRole(userName, consumerId, action.roleLevel(), owner);
}

int32_t KeloSecurityManager::checkUserRole(const ACE_CString& userName, const ACE_CString& consumerId, int32_t level,
                                           const ACE_CString& owner) {
    return underLock(m_lock, [&]() -> int32_t {
        return VOR_GUARDED([&]() -> int32_t {
            throwIfFailed(RUDResManager::instance()->checkUserRole(userName, consumerId, level, owner));
            return 0;
        });
    });
}

int32_t KeloSecurityManager::getUserConsumers(std::vector<ACE_CString>& consumers, const ACE_CString& userName,
                                              const SecurityAction& action) {
    return VOR_GUARDED([&]() -> int32_t {
        throwIfFailed(RUDResManager::instance()->checkUserRole(consumers, userName, action.roleLevel()));
        return 0;
    });
}

int32_t KeloSecurityManager::generateToken(const VorData& credential, std::string& token) {
    // No lock: the temporary client is this call's own, and the library host
    // serialises loading the plug-in.
    return VorSecurityClient::generateToken(credential, token);
}

}  // namespace SESSIONDIRECTOR
