#ifndef SDK_BASE_SESSIONREFUSAL_H
#define SDK_BASE_SESSIONREFUSAL_H

#include "ErrorCodes.h"
#include "VorErrorInfo.h"

#include <cstdint>

namespace kelo {

// The session manager's refusals that hold an action until it resumes the
// connection or the session, recognised by their message id under any
// component and severity bits.
constexpr uint32_t NO_SYSTEM_RESOURCES = 31012;
constexpr uint32_t NO_SESSION_TASK_RESOURCES = 31023;

inline bool hasMessageId(const IVorErrorInfo* error, uint32_t id) {
    return error && vor::messageId(error->getCode()) == id;
}

}  // namespace kelo

#endif
