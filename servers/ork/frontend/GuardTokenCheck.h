#ifndef SERVERS_ORK_FRONTEND_GUARDTOKENCHECK_H
#define SERVERS_ORK_FRONTEND_GUARDTOKENCHECK_H

#include "servers/ork/frontend/TokenCheck.h"

namespace frontend {

// The token check of the stack's security library: a token is accepted when
// it is a credential token of a user of the stack's users file (denied by
// default); the refusal's error carries the library's code alone.
class GuardTokenCheck : public TokenCheck {
public:
    int32_t check(const ACE_Message_Block* token, ACE_CString& user) override;
};

}  // namespace frontend

#endif
