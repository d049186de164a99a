#include "KeloSecurityWrapper.h"

#include "ApiRaise.h"
#include "ApiTraceScope.h"
#include "ErrorBoundary.h"
#include "GuardChecks.h"
#include "LibrarySuffix.h"
#include "rud.h"

#include <string>

namespace kelo {

namespace {
const char KELO_SECURITY_WRAPPER_UNIT[] = "KeloAnkSecurityWrapper";
const int32_t SEC_CLIENT_INITIALIZE_FAILED = static_cast<int32_t>(0x91015F92);
const int32_t SEC_INITIALIZE_FAILED = static_cast<int32_t>(0x91015F9D);
const int32_t SEC_CLIENT_START_FAILED = static_cast<int32_t>(0x91015F9F);
const int32_t MSG_SEC_CLIENT_INITIALIZE_FAILED = 90002;
const int32_t MSG_SEC_INITIALIZE_FAILED = 90013;
const int32_t MSG_SEC_CLIENT_START_FAILED = 90015;

const log4cxx::LoggerPtr& keloSecurityWrapperLogger() {
    static log4cxx::LoggerPtr wrapperLogger = log4cxx::Logger::getLogger("api.base.KeloSecurityWrapper");
    return wrapperLogger;
}

// The orchestration parameter's value; an absent one is the empty text.
std::string orchestrationParameter(const char* name) {
    char* value = rud_getconfparam(name, 0);
    std::string text = value ? value : "";
    rud_free_string(&value);
    return text;
}

[[noreturn]] void raiseLibraryFailure(int32_t code, int32_t messageId, int answer, const char* fallback, long line) {
    raiseLogged(keloSecurityWrapperLogger(), code,
                catalogueText(messageId, vor::ArgList{ACE_CString(std::to_string(answer).c_str())}, fallback), KELO_SECURITY_WRAPPER_UNIT,
                line);
}
}  // namespace

int32_t KeloSecurityWrapper::init() {
    ApiTraceScope trace("KeloSecurityWrapper::init", keloSecurityWrapperLogger(), nullptr);
    return runBoundary(KELO_SECURITY_WRAPPER_UNIT, __LINE__, [&]() -> int32_t {
        std::string library = orchestrationParameter("ANK_SEC_PLUGIN");
        vor::appendLibrarySuffix(library);
        // Unset, the stack's users folder (GuardChecks.h).
        const std::string configuration = guard::securityConfiguration(orchestrationParameter("ANK_SEC_CONF"));
        const int result = sec_initialize(library.c_str(), configuration.c_str());
        if (result == 0) return 0;
        // Whether a configuration was given, never its text: it may hold secrets.
        const char* shownConfiguration = configuration.empty() ? "(no params provided)" : "(params provided)";
        raiseLogged(keloSecurityWrapperLogger(), SEC_INITIALIZE_FAILED,
                    catalogueText(MSG_SEC_INITIALIZE_FAILED, vor::ArgList{library.c_str(), shownConfiguration},
                                  "KeloSecurityWrapper::init.sec_initialize - failed"),
                    KELO_SECURITY_WRAPPER_UNIT, __LINE__);
    });
}

int32_t KeloSecurityWrapper::clientInitialize(uint32_t* handle, const sec_callback_entry* callbacks) {
    ApiTraceScope trace("KeloSecurityWrapper::clientInitialize", keloSecurityWrapperLogger(), nullptr);
    return runBoundary(KELO_SECURITY_WRAPPER_UNIT, __LINE__, [&]() -> int32_t {
        const int result = sec_client_initialize(handle, callbacks);
        if (result != 0)
            raiseLibraryFailure(SEC_CLIENT_INITIALIZE_FAILED, MSG_SEC_CLIENT_INITIALIZE_FAILED, result,
                                "KeloSecurityWrapper::clientInitialize - failed", __LINE__);
        return 0;
    });
}

int32_t KeloSecurityWrapper::clientStart(uint32_t handle, void** token, int32_t* length) {
    ApiTraceScope trace("KeloSecurityWrapper::clientStart", keloSecurityWrapperLogger(), nullptr);
    return runBoundary(KELO_SECURITY_WRAPPER_UNIT, __LINE__, [&]() -> int32_t {
        const int result = sec_client_start(handle, reinterpret_cast<char**>(token), length);
        if (result == SEC_NO_CREDENTIAL || result == SEC_REFUSED)
            raiseLibraryFailure(SEC_CLIENT_START_FAILED, MSG_SEC_CLIENT_START_FAILED, result,
                                "KeloSecurityWrapper::clientStart - failed", __LINE__);
        return 0;
    });
}

int32_t KeloSecurityWrapper::clientFinalize(uint32_t* handle) {
    ApiTraceScope trace("KeloSecurityWrapper::clientFinalize", keloSecurityWrapperLogger(), nullptr);
    sec_client_finalize(handle);
    return 0;
}

int32_t KeloSecurityWrapper::fini() {
    ApiTraceScope trace("KeloSecurityWrapper::fini", keloSecurityWrapperLogger(), nullptr);
    sec_finalize();
    return 0;
}

}  // namespace kelo
