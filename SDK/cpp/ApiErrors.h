#ifndef SDK_CPP_APIERRORS_H
#define SDK_CPP_APIERRORS_H

// Inside the C++ API only: making kelobase error objects and raising them.
#include "SDK/cpp/KeloException.h"

namespace kelo {
inline namespace cppapi {

// A new error object (one reference, the caller's); null only when kelobase
// could not make one.
IException* newError(int32_t code, const char* description, const char* source, int line);

// Throws a KeloException over a new error object with the code and text.
[[noreturn]] void raiseError(int32_t code, const char* description, const char* source, int line);

// Makes the error object (taking over its reference) the thread's last exception.
void setLastError(IException* error);

// The result of a kelobase call: negative results go to throwLastError.
inline int32_t checked(int32_t result, const char* source, int line) {
    if (result < 0) throwLastError(result, source, line);
    return result;
}

}  // namespace cppapi
}  // namespace kelo

#endif
