#include "common/memory/ZeroFilledAllocator.h"

#include <new>

void* ZeroFilledAllocator::malloc(size_t bytes) { return RecyclingAllocator::calloc(bytes, '\0'); }

ZeroFilledAllocator* ZeroFilledAllocator::instance() {
    // Never destroyed: streams may free their buffers during static tear-down.
    static ZeroFilledAllocator* allocator = new ZeroFilledAllocator();
    return allocator;
}
