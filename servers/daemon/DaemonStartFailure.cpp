#include "servers/daemon/DaemonStartFailure.h"
#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include <cstdio>

namespace vor {

void reportStartFailure(const log4cxx::LoggerPtr& logger, int32_t startFailedMessage, int32_t code) {
    IVorErrorInfo* error = vor::takeLastError();
    ACE_CString reason;
    if (error) {
        vor::logError(logger, log4cxx::Level::getError(), *error);
        reason = vor::formatMessageArgs(static_cast<int32_t>(vor::messageId(error->getCode())), error->getArguments());
    }
    std::fprintf(stderr, "%s\n%s\n", vor::messageText(startFailedMessage).c_str(), reason.c_str());
    std::fflush(stderr);
    throw new VorException(code, error);
}

}  // namespace vor
