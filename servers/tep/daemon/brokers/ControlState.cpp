/*
 * Keeps the state in one atomic word: setTaskState overwrites it whatever it was, setStateIfState
 * only from the expected state.
 */
#include "servers/tep/daemon/brokers/ControlState.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {

VOR_LOGGER_REF(controlStateLogger, "tep.backend.ControlState")

}  // namespace

namespace tep {

int32_t ControlState::setTaskState(int32_t state) {
    const int32_t before = state_.exchange(state);
    LOG4CXX_DEBUG(controlStateLogger(), "ControlState::setTaskState(): " << before << " -> " << state);
    return 0;
}

int32_t ControlState::setStateIfState(int32_t expected, int32_t next) {
    // A copy, as a failed exchange overwrites it with the state found; the strong form has no
    // spurious failures, so -1 does mean another state.
    int32_t before = expected;
    if (!state_.compare_exchange_strong(before, next)) return -1;
    LOG4CXX_DEBUG(controlStateLogger(), "ControlState::setStateIfState(): " << before << " -> " << next);
    return 0;
}

int32_t ControlState::getTaskState() const {
    return state_.load();
}

}  // namespace tep
