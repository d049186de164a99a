#ifndef SDK_CPP_CALLBACKBOUNDARY_H
#define SDK_CPP_CALLBACKBOUNDARY_H

// Inside the C++ API only: the wall between kelobase and a user callback.
#include <cstdint>
#include <functional>

namespace kelo {
inline namespace cppapi {

// Runs the body and gives its result; whatever it throws becomes a result
// code and the thread's last exception (see Callbacks.h), located at the
// source and line given.
int32_t callbackBoundary(const std::function<int32_t()>& body, const char* source, int line);

}  // namespace cppapi
}  // namespace kelo

#endif
