#ifndef SERVERS_LUM_KELOSECURITYMANAGER_H
#define SERVERS_LUM_KELOSECURITYMANAGER_H

#include "servers/lum/contracts/ISecurity.h"
#include "servers/lum/security/SecurityAction.h"
#include "security/VorSecurityServer.h"

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

#include <mutex>

namespace SESSIONDIRECTOR {

// The director's one security authority. Tokens are checked by the server
// side of the security library (the plug-in named by ANK_SEC_PLUGIN); roles
// come from the orchestration layer (RUDResManager::checkUserRole).
// authenticate and checkPermission run one at a time under the manager's
// lock; getUserConsumers and generateToken take no lock. Tokens and
// credentials never reach a log.
//
// One instance per process, made by the daemon's initApp on the main thread
// before any listener opens; init must succeed before the first check.
class KeloSecurityManager : public ISecurity {
public:
    static KeloSecurityManager* instance();

    // The server side of the security library: initialise and finalise.
    int32_t init() override;
    int32_t startUp() override { return 0; }
    int32_t shutDown() override;
    int32_t recover() override { return 0; }

    int32_t getUserConsumers(std::vector<ACE_CString>& consumers, const ACE_CString& userName,
                             const SecurityAction& action) override;
    // 0x88015f9c when the lock cannot be taken; 0x890080f6 when no role
    // allows the action, 0x890080f7 when the roles cannot be read.
    int32_t checkPermission(const ACE_CString& userName, const ACE_CString& consumerId, const SecurityAction& action,
                            const ACE_CString& owner) override;
    // checkPermission with the level itself instead of an action's; the same
    // lock and codes.
    int32_t checkUserRole(const ACE_CString& userName, const ACE_CString& consumerId, int32_t level,
                          const ACE_CString& owner) override;
    // 0x88015f9c when the lock cannot be taken; the security server's code
    // when the token is refused. Every token is checked, an empty one too.
    int32_t authenticate(const VorData& token, VorData& credential, ACE_CString& userName) override;
    // Always 0: a credential that yields no token leaves the token as it
    // was, its error the thread's last error.
    int32_t generateToken(const VorData& credential, std::string& token) override;

    KeloSecurityManager() = default;
    virtual ~KeloSecurityManager() = default;
    KeloSecurityManager(const KeloSecurityManager&) = delete;
    KeloSecurityManager& operator=(const KeloSecurityManager&) = delete;

protected:
    // Serialises token checks and role queries across the administration
    // workers and the client connects.
    std::recursive_mutex m_lock;

private:
    VorSecurityServer m_server;
};

typedef ACE_Singleton<KeloSecurityManager, ACE_Null_Mutex> KeloSecurityManagerSingleton;

}  // namespace SESSIONDIRECTOR

using SESSIONDIRECTOR::KeloSecurityManager;

#endif
