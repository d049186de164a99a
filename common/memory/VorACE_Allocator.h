#ifndef COMMON_VORACE_ALLOCATOR_H
#define COMMON_VORACE_ALLOCATOR_H

#include <ace/Malloc_Allocator.h>
#include <ace/Recursive_Thread_Mutex.h>

#include <cstddef>
#include <cstdint>

// The daemons' allocator for ACE's memory requests (message blocks, data
// blocks, queues). It keeps a running total of the bytes held in large blocks
// (524280 bytes or more), which the boundary manager reads to estimate the
// address space large allocations take. Blocks carry a small size header, so
// freeing subtracts exactly what allocating added; small ones come from the
// recycling allocator's blocks, the rest from the C heap.
class VorACE_Allocator : public ACE_New_Allocator {
public:
    static const size_t LARGE_BLOCK_THRESHOLD = 0x7FFF8;

    // Both flags choose between heaps that the C library does not have
    // (a private heap of 16 MiB initial size, or the process heap): every
    // instance allocates from the one C heap, which grows on demand.
    VorACE_Allocator(bool initialSize, bool useProcessHeap);
    ~VorACE_Allocator() override;

    // 0 bytes give null and allocate nothing.
    void* malloc(size_t bytes) override;
    void* calloc(size_t bytes, char fill = '\0') override;
    void* calloc(size_t count, size_t elementSize, char fill = '\0') override;
    void free(void* block) override;

    size_t getLargeBlockBytes();

private:
    void* allocate(size_t bytes, bool zeroed);
    void count(size_t bytes, bool add);

    size_t largeBlockThreshold_;
    ACE_Recursive_Thread_Mutex largeBlockLock_;
    size_t largeBlockBytes_;
};

#endif
