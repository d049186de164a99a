#include "KeloSecurityManager.h"

#include "ErrorLog.h"
#include "GuardChecks.h"
#include "OrkRUDResManager.h"
#include "VorException.h"

#include <log4cxx/logger.h>

#include <string>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.security.KeloSecurityManager");
    return instance;
}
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
