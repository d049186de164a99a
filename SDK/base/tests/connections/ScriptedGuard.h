#ifndef SDK_BASE_TESTS_SCRIPTEDGUARD_H
#define SDK_BASE_TESTS_SCRIPTEDGUARD_H

#include "platform/guard/guard.h"

#include <atomic>
#include <vector>

// A scripted client side of the security library, linked into a test
// program in place of the library's own sec_client_ functions (the
// program's definitions take precedence). sec_client_start asks the
// registered functions for kinds 1, 3 and 4 as the library does, answers 10
// when one fails, and otherwise the scripted result with the token
// "scripted-token", a block of its own that sec_client_finalize wipes.
namespace scripted_guard {

extern std::atomic<int> startResult;
extern std::atomic<int> initializeCalls;
extern std::atomic<int> startCalls;
extern std::atomic<int> finalizeCalls;
// The ids of the last table registered, in order.
std::vector<int32_t> registeredIds();

}  // namespace scripted_guard

#endif
