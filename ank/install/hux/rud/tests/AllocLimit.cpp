// Allocations of the linked libraries above 1 MiB are refused and counted,
// so that a test sees a decoder that would trust a peer's count.
#include <cstddef>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);

size_t g_refusedAllocations = 0;

void* __wrap_malloc(size_t size) {
    if (size > (size_t{1} << 20)) {
        ++g_refusedAllocations;
        return nullptr;
    }
    return __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size) {
    if (size && count > (size_t{1} << 20) / size) {
        ++g_refusedAllocations;
        return nullptr;
    }
    return __real_calloc(count, size);
}
}
