#ifndef SERVERS_LUM_KELOSECURITYMANAGER_H
#define SERVERS_LUM_KELOSECURITYMANAGER_H

#include "ILumInternalInterface.h"
#include "VorData.h"

#include <ace/Null_Mutex.h>
#include <ace/SString.h>
#include <ace/Singleton.h>

#include <cstdint>

// An action a user asks the director for, and the role level it requires on
// the consumer (a smaller level carries more rights; 1 is the cluster
// administrator).
struct SecurityAction {
    enum Kind : int32_t { CONNECT_CLIENT = 8 };
    explicit SecurityAction(int32_t kind) : kind(kind) {}
    // Kinds 1 and 11: 1; 2, 3, 4, 5 and 7: 2; 6, 8, 9, 10 and 12: 3; others 0.
    int32_t roleLevel() const;
    int32_t kind;
};

// The director's security authority: who a client is (its credential checked
// by the stack's security library) and whether that user holds a role on a
// consumer (asked of the orchestration layer). Results are 0, or a negative
// code with the error as the calling thread's last error.
class KeloSecurityManager : public ILumInternalInterface {
public:
    static KeloSecurityManager* instance();
    KeloSecurityManager() = default;
    virtual ~KeloSecurityManager() = default;

    int32_t init() override;
    int32_t startUp() override { return 0; }
    int32_t shutDown() override;
    int32_t recover() override { return 0; }

    // Checks the client's credential: 0 with the user name and the token the
    // security library answers (empty: the caller keeps the client's own
    // credential as the token). Denied by default: an empty, malformed,
    // stale or unknown credential is refused with the library's reason and
    // no user name.
    virtual int32_t authenticate(const VorData& credential, VorData& token, ACE_CString& userName);
    // 0 when the user holds a role of that level or a stronger one on the
    // consumer (owner: see RUDResManager::checkUserRole).
    virtual int32_t checkUserRole(const ACE_CString& userName, const ACE_CString& consumerId, int32_t requiredLevel,
                                  const ACE_CString& owner);
};

typedef ACE_Singleton<KeloSecurityManager, ACE_Null_Mutex> KeloSecurityManagerSingleton;

#endif
