#include "KeloSecurityWrapper.h"

#include "ApiRaise.h"
#include "ApiTraceScope.h"
#include "ErrorBoundary.h"
#include "guard.h"
#include "rud.h"

#include <string>

namespace kelo {

namespace {
const char UNIT[] = "KeloAnkSecurityWrapper";
const int32_t SEC_INITIALIZE_FAILED = static_cast<int32_t>(0x91015F9D);
const int32_t MSG_SEC_INITIALIZE_FAILED = 90013;

const log4cxx::LoggerPtr& logger() {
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
}  // namespace

int32_t KeloSecurityWrapper::init() {
    ApiTraceScope trace("KeloSecurityWrapper::init", logger(), nullptr);
    return runBoundary(UNIT, __LINE__, [&]() -> int32_t {
        const std::string library = orchestrationParameter("ANK_SEC_PLUGIN") + ".so";
        const std::string configuration = orchestrationParameter("ANK_SEC_CONF");
        const int result = sec_initialize(library.c_str(), configuration.c_str());
        if (result == 0) return 0;
        // The configuration text is an argument of the message, but the
        // catalogue's text does not show it: it is never logged.
        const std::string shownConfiguration = configuration.empty() ? "(no params provided)" : configuration;
        raiseLogged(logger(), SEC_INITIALIZE_FAILED,
                    catalogueText(MSG_SEC_INITIALIZE_FAILED, vor::ArgList{library.c_str(), shownConfiguration.c_str()},
                                  "KeloSecurityWrapper::init.sec_initialize - failed"),
                    UNIT, __LINE__);
    });
}

}  // namespace kelo
