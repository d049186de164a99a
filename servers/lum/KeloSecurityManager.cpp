#include "KeloSecurityManager.h"

#include "ErrorLog.h"
#include "GuardChecks.h"
#include "OrkRUDResManager.h"
#include "VorException.h"

#include <log4cxx/logger.h>

#include <string>
#include <system_error>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.security.KeloSecurityManager");
    return instance;
}
// The manager's lock could not be taken.
const int32_t SECURITY_LOCK_FAILED = static_cast<int32_t>(0x88015F9Cu);
}  // namespace

int32_t SecurityAction::roleLevel() const {
    switch (kind) {
    case 1:
    case 11:
        return 1;
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        return 2;
    case 6:
    case 8:
    case 9:
    case 10:
    case 12:
        return 3;
    default:
        return 0;
    }
}

KeloSecurityManager* KeloSecurityManager::instance() { return KeloSecurityManagerSingleton::instance(); }

int32_t KeloSecurityManager::authenticate(const VorData& credential, VorData& token, ACE_CString& userName) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    userName = "";
    token = VorData();
    return VOR_GUARDED([&]() -> int32_t {
        std::string user;
        const int32_t refused = guard::verifyToken(credential.data(), credential.length(), user);
        if (refused != 0) {
            // The credential itself is never written anywhere: only its length.
            LOG4CXX_WARN(logger(), "KeloSecurityManager::authenticate()"
                                       << ": " << "Failed to authenticate client with token: <" << credential.length()
                                       << " bytes>");
            vor::throwError(refused, "", VOR_LOCATION);
        }
        userName = user.c_str();
        return 0;
    });
}

int32_t KeloSecurityManager::checkUserRole(const ACE_CString& userName, const ACE_CString& consumerId,
                                           int32_t requiredLevel, const ACE_CString& owner) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return RUDResManager::instance()->checkUserRole(userName, consumerId, requiredLevel, owner);
}

int32_t KeloSecurityManager::checkPermission(const ACE_CString& userName, const ACE_CString& consumerId,
                                             const SecurityAction& action, const ACE_CString& owner) {
    std::unique_lock<std::recursive_mutex> guard(lock_, std::defer_lock);
    try {
        guard.lock();
    } catch (const std::system_error&) {
        vor::setLastError(new VorErrorInfo(SECURITY_LOCK_FAILED, VOR_LOCATION, "", "", vor::ArgList()));
        return SECURITY_LOCK_FAILED;
    }
    return VOR_GUARDED([&]() -> int32_t {
        if (RUDResManager::instance()->checkUserRole(userName, consumerId, action.roleLevel(), owner) < 0)
            vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

int32_t KeloSecurityManager::getUserConsumers(std::vector<ACE_CString>& consumers, const ACE_CString& userName,
                                              const SecurityAction& action) {
    return VOR_GUARDED([&]() -> int32_t {
        if (RUDResManager::instance()->checkUserRole(consumers, userName, action.roleLevel()) < 0)
            vor::rethrowError(vor::takeLastError());
        return 0;
    });
}
