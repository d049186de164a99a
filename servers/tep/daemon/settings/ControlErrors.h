#ifndef SERVERS_TEP_DAEMON_CONTROLERRORS_H
#define SERVERS_TEP_DAEMON_CONTROLERRORS_H

#include "TextUtil.h"
#include "VorException.h"

// How the error-handling configuration reports a bad setting: a VorException
// located at "TepServiceProperty:<line>", with an empty name.
namespace tep {

[[noreturn]] inline void raiseControlError(int32_t code, long line, const vor::ArgList& arguments) {
    vor::throwError(code, "", "TepServiceProperty:" + toString(line), arguments);
}

}  // namespace tep

#define TEP_RAISE_CONTROL_ERROR(code, ...) tep::raiseControlError(code, __LINE__, vor::ArgList{__VA_ARGS__})

#endif
