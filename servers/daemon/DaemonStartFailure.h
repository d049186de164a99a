// How a daemon's failed initApp or startup is reported: ERROR in the common
// form, then the daemon's own start-failure message and the error's text on
// standard error, each on its own line; the error is thrown again.
#pragma once

#include "base/VorException.h"
#include <log4cxx/logger.h>
#include <cstdint>

namespace vor {

[[noreturn]] void reportStartFailure(const log4cxx::LoggerPtr& logger, int32_t startFailedMessage, int32_t code);

// Runs the steps in the common guard; a failure is reported and thrown.
template <class Steps>
void runStartReported(const log4cxx::LoggerPtr& logger, int32_t startFailedMessage, Steps&& steps) {
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        steps();
        return 0;
    });
    if (code < 0) reportStartFailure(logger, startFailedMessage, code);
}

}  // namespace vor
