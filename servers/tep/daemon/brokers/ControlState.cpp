#include "servers/tep/daemon/brokers/ControlState.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <log4cxx/logger.h>

namespace {

VOR_LOGGER_REF(controlStateLogger, "tep.backend.ControlState")

}  // namespace

namespace tep {

int32_t ControlState::setTaskState(int32_t state) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, -1);
    LOG4CXX_DEBUG(controlStateLogger(), "ControlState::setTaskState(): " << state_ << " -> " << state);
    state_ = state;
    return 0;
}

int32_t ControlState::setStateIfState(int32_t expected, int32_t next) {
    // A refused lock must not read as a won transition.
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, -1);
    if (state_ != expected) return -1;
    LOG4CXX_DEBUG(controlStateLogger(), "ControlState::setStateIfState(): " << state_ << " -> " << next);
    state_ = next;
    return 0;
}

int32_t ControlState::getTaskState() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, -1);
    return state_;
}

}  // namespace tep
