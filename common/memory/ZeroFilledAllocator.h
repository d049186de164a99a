#ifndef COMMON_ZEROFILLEDALLOCATOR_H
#define COMMON_ZEROFILLEDALLOCATOR_H

#include "common/memory/RecyclingAllocator.h"

// Buffer allocator for CDR output streams whose bytes go to a peer: CDR
// skips bytes for alignment without writing them, and with this allocator
// those bytes are zeros instead of leftover process memory. Its blocks are
// recycled like RecyclingAllocator's.
class ZeroFilledAllocator : public RecyclingAllocator {
public:
    void* malloc(size_t bytes) override;
    // One process-wide instance, never deleted.
    static ZeroFilledAllocator* instance();
};

#endif
