#ifndef SERVERS_ORK_FRONTEND_TOKENCHECK_H
#define SERVERS_ORK_FRONTEND_TOKENCHECK_H

#include <ace/SString.h>

#include <cstdint>

class ACE_Message_Block;

namespace frontend {

// Authenticates the security token a client sends with connect and
// reconnect. check answers 0 and the name of the user the token stands for,
// or a negative code with the refusal as the thread's last error; a missing
// or empty token is refused. The token is never logged or kept.
class TokenCheck {
public:
    virtual ~TokenCheck() = default;
    virtual int32_t check(const ACE_Message_Block* token, ACE_CString& user) = 0;
};

}  // namespace frontend

#endif
