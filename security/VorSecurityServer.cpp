#include "security/VorSecurityServer.h"

#include "security/SecurityErrors.h"
#include "security/SecurityGuard.h"
#include "platform/guard/guard.h"

namespace {
const char VOR_SECURITY_SERVER_UNIT[] = "VorSecurityServer";
}

int32_t VorSecurityServer::getUserName(std::string& name) {
    return vor_security::guarded(VOR_SECURITY_SERVER_UNIT, __LINE__, [&]() -> int32_t {
        char* text = nullptr;
        if (sec_remote_username(handle, &text) != 0 || !text)
            vor_security::raise(vor_security::NO_USER_NAME, VOR_SECURITY_SERVER_UNIT, __LINE__);
        name = text;
        return 0;
    });
}

int32_t VorSecurityServer::initialize() {
    return vor_security::guarded(VOR_SECURITY_SERVER_UNIT, __LINE__, [&]() -> int32_t {
        vor_security::passOn(VorSecurity::initialize());
        if (sec_server_initialize(&handle, 0) != 0)
            vor_security::raise(vor_security::SERVER_INITIALIZE_FAILED, VOR_SECURITY_SERVER_UNIT, __LINE__);
        return 0;
    });
}

int32_t VorSecurityServer::finalize() {
    return vor_security::guarded(VOR_SECURITY_SERVER_UNIT, __LINE__, [&]() -> int32_t {
        sec_server_finalize(&handle);
        vor_security::passOn(VorSecurity::finalize());
        return 0;
    });
}

int32_t VorSecurityServer::start(const VorData& token, VorData& reply, std::string& userName) {
    return vor_security::guarded(VOR_SECURITY_SERVER_UNIT, __LINE__, [&]() -> int32_t {
        char* answer = nullptr;
        int32_t answerLength = 0;
        const int result =
            sec_server_start(handle, token.data(), static_cast<int32_t>(token.length()), &answer, &answerLength);
        if (answer && answerLength > 0) reply = VorData(answer, static_cast<uint32_t>(answerLength));
        getUserName(userName);  // a failure stays the last error; the name stays as it was
        if (result == SEC_DONE) return 0;
        vor_security::raise(result == SEC_REFUSED ? vor_security::TOKEN_REFUSED : vor_security::TOKEN_NOT_ACCEPTED,
                            VOR_SECURITY_SERVER_UNIT, __LINE__);
    });
}
