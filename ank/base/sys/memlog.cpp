// Allocations that log their failures with the caller's name.
#include "ank/base/sys/sysprims.h"

#include "ank/base/support/qrt_log.h"
#include "ank/base/support/rud_log.h"

#include <cstdlib>

extern "C" void* memAlloc_(size_t size, const char* caller) {
    void* block = std::malloc(size);
    if (!block) rud_logMessage(LOG_ERR, "%s:malloc() failed for size %d", caller, static_cast<int>(size));
    return block;
}

extern "C" void* memRealloc_(void* block, size_t size, const char* caller) {
    void* grown = std::realloc(block, size);
    if (!grown) rud_logMessage(LOG_ERR, "%s:realloc() failed for size %d", caller, static_cast<int>(size));
    return grown;
}

extern "C" void* memCalloc_(size_t count, size_t size, const char* caller) {
    void* block = std::calloc(count, size);
    if (!block)
        rud_logMessage(LOG_ERR, "%s:calloc() failed for count %d size %d", caller, static_cast<int>(count),
                       static_cast<int>(size));
    return block;
}
