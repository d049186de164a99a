// The library's programming checks.
#include "assertion.h"

#include <cstdio>
#include <cstdlib>

extern "C" void ankAssertFailed_(const char* expression, const char* module) {
    std::fprintf(stderr, "Assertion failed: %s, module %s\n", expression, module);
    std::fflush(stderr);
    std::abort();
}
