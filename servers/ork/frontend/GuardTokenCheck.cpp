#include "servers/ork/frontend/GuardTokenCheck.h"

#include "platform/guard/GuardChecks.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>

#include <string>

namespace frontend {

int32_t GuardTokenCheck::check(const ACE_Message_Block* token, ACE_CString& user) {
    std::string name;
    const int32_t result = token ? guard::verifyToken(token->rd_ptr(), token->length(), name)
                                 : guard::verifyToken(nullptr, 0, name);
    if (result == 0) {
        user = name.c_str();
        return 0;
    }
    // Neither the token nor any part of it goes into the error.
    vor::setLastError(new VorErrorInfo(result, VOR_LOCATION, "", "", {}));
    return result;
}

}  // namespace frontend
