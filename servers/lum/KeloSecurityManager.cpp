#include "KeloSecurityManager.h"

#include "VorException.h"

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

int32_t KeloSecurityManager::init() { return 0; }

int32_t KeloSecurityManager::shutDown() { return 0; }

// Interim: every credential is refused until the security library lands.
int32_t KeloSecurityManager::authenticate(const VorData&, VorData&, ACE_CString& userName) {
    userName = "";
    return VOR_GUARDED([]() -> int32_t {
        vor::throwError(static_cast<int32_t>(0x91015FF8u), "", VOR_LOCATION);
    });
}

int32_t KeloSecurityManager::checkUserRole(const ACE_CString&, const ACE_CString&, int32_t, const ACE_CString&) {
    return 0;
}
