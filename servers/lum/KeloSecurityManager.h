#ifndef SERVERS_LUM_KELOSECURITYMANAGER_H
#define SERVERS_LUM_KELOSECURITYMANAGER_H

#include "ILumInternalInterface.h"
#include "VorData.h"

#include <ace/Null_Mutex.h>
#include <ace/SString.h>
#include <ace/Singleton.h>

#include <cstdint>
#include <mutex>
#include <vector>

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
// by the stack's security library, platform/guard) and whether that user
// holds a role on a consumer (asked of the orchestration layer, whose roles
// come from the same users file). Results are 0, or a negative code with the
// error as the calling thread's last error.
//
// The credential a client sends is the security library's token (guard.h):
// "kg1:<user>:<issued>:<nonce>:<mac>", an HMAC-SHA256 keyed from the user's
// password over the first four fields, so the password never travels; it is
// refused when older than KELO_GUARD_TOKEN_MAX_AGE seconds (default 300).
// A client takes its user's credential (user name and password) from
// $HOME/.kelo.credential, else $KELO_HOME/conf/<name>.credential (mode 0600).
// (Stand-in of the security manager; the default security plug-in's token
// replaces the form later, not this interface.)
class KeloSecurityManager : public ILumInternalInterface {
public:
    static KeloSecurityManager* instance();
    KeloSecurityManager() = default;
    virtual ~KeloSecurityManager() = default;

    int32_t init() override { return 0; }
    int32_t startUp() override { return 0; }
    int32_t shutDown() override { return 0; }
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
    // 0 when the user may perform the action on the consumer: the role check
    // with the action's level, under the manager's lock (0x88015f9c when the
    // lock cannot be taken).
    virtual int32_t checkPermission(const ACE_CString& userName, const ACE_CString& consumerId,
                                    const SecurityAction& action, const ACE_CString& owner);
    // Appends the consumers on which the user holds a role meeting the
    // action's level; 0x890080f6 for a user without roles.
    virtual int32_t getUserConsumers(std::vector<ACE_CString>& consumers, const ACE_CString& userName,
                                     const SecurityAction& action);

private:
    // Serialises the checks of the administration workers and client connects.
    std::recursive_mutex lock_;
};

typedef ACE_Singleton<KeloSecurityManager, ACE_Null_Mutex> KeloSecurityManagerSingleton;

#endif
