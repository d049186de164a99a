#include "servers/daemon/LargeBlocksReturned.h"

#include <malloc.h>

void returnLargeBlocksWhenFreed(size_t blockBytes, size_t trimBytes) {
    // Setting either turns the allocator's moving thresholds off.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(blockBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(trimBytes));
}
