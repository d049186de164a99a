#ifndef TESTING_EVENTUALLY_H
#define TESTING_EVENTUALLY_H

#include <functional>

namespace testing_util {

// True as soon as the condition holds, checked every few milliseconds; false
// when it still does not hold once timeoutMs have passed.
bool eventually(const std::function<bool()>& condition, int timeoutMs = 10000);

}  // namespace testing_util

#endif
