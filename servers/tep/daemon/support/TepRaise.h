#ifndef SERVERS_TEP_DAEMON_TEPRAISE_H
#define SERVERS_TEP_DAEMON_TEPRAISE_H

#include "base/VorException.h"

#include <cstdint>

// How the instance manager's requests and link raise an error: a
// VorException with an empty name, located at the raising source line.
namespace tep {

[[noreturn]] inline void raiseError(int32_t code, const char* file, long line, const vor::ArgList& arguments) {
    vor::throwError(code, "", vor::location(file, line), arguments);
}

}  // namespace tep

#define TEP_RAISE(code, ...) tep::raiseError(code, __FILE__, __LINE__, vor::ArgList{__VA_ARGS__})

#endif
