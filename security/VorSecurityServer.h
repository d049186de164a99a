#ifndef SECURITY_VORSECURITYSERVER_H
#define SECURITY_VORSECURITYSERVER_H

#include "security/VorSecurity.h"

// The server side of the security library: checks the token a caller sends
// and answers with the library's reply and the caller's user name. One
// object serves one thread at a time (its owner holds a lock around start).
class VorSecurityServer : public VorSecurity {
public:
    ~VorSecurityServer() override = default;

    // The remote user's name: 0, or 0x91015f9e.
    int32_t getUserName(std::string& name) override;
    // The library, then the server context: 0, the base's codes, or 0x91015f93.
    int32_t initialize() override;
    // The server context, then the library: 0.
    int32_t finalize() override;

    // Checks the token: 0 when accepted, 0x91015f98 when the library refuses
    // it (11), 0x91015f99 for any other answer. The library's reply replaces
    // the reply buffer only when it holds at least one byte; the user name is
    // filled whatever the answer (a failure to get it leaves the name as it
    // was and 0x91015f9e as the last error, unless the check failed too).
    int32_t start(const VorData& token, VorData& reply, std::string& userName);
};

#endif
