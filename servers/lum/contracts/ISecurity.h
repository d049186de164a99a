#ifndef SERVERS_LUM_ISECURITY_H
#define SERVERS_LUM_ISECURITY_H

#include "servers/lum/contracts/ILumInternalInterface.h"
#include "common/memory/VorData.h"

#include <ace/SString.h>

#include <cstdint>
#include <string>
#include <vector>

class SecurityAction;

// The director's security authority: who a caller is, and what a user may
// do on a consumer. Every operation returns 0, or a negative code with the
// error as the calling thread's last error; none throws.
class ISecurity : public ILumInternalInterface {
public:
    // Appends the consumers on which the user holds a role meeting the
    // action's level (every role's consumer for level 0).
    virtual int32_t getUserConsumers(std::vector<ACE_CString>& consumers, const ACE_CString& userName,
                                     const SecurityAction& action) = 0;
    // 0 when the user may perform the action on the consumer; a non-empty
    // owner narrows a role of exactly the required level to the owner.
    virtual int32_t checkPermission(const ACE_CString& userName, const ACE_CString& consumerId,
                                    const SecurityAction& action, const ACE_CString& owner) = 0;
    // 0 when the user holds a role of the level, or a stronger one, on the
    // consumer (a level-1 role on any consumer); the owner narrows as above.
    virtual int32_t checkUserRole(const ACE_CString& userName, const ACE_CString& consumerId, int32_t level,
                                  const ACE_CString& owner) = 0;
    // Checks the caller's token: 0 with the caller's user name, the security
    // library's answer put into `credential`.
    virtual int32_t authenticate(const VorData& token, VorData& credential, ACE_CString& userName) = 0;
    // A token made from a stored credential; a credential that yields none
    // leaves `token` as it was.
    virtual int32_t generateToken(const VorData& credential, std::string& token) = 0;

protected:
    ~ISecurity() = default;
};

#endif
