#ifndef COMMON_RECYCLINGALLOCATOR_H
#define COMMON_RECYCLINGALLOCATOR_H

#include <ace/Malloc_Allocator.h>

#include <cstddef>
#include <new>

// An ACE allocator for the blocks made and freed once per message (CDR
// buffers, data blocks, message blocks): small requests come from recycled
// blocks of a few sizes (powers of two, and quarter steps above 1 KiB), so a burst of messages does not pay
// the C heap per block, nor its locks when one thread allocates and another
// frees. Larger requests go to the C heap. Every block carries a small
// header saying where it goes back.
class RecyclingAllocator : public ACE_New_Allocator {
public:
    // The largest request served from recycled blocks.
    static const size_t LARGEST_RECYCLED = 16 * 1024 - 16;

    void* malloc(size_t bytes) override;
    void* calloc(size_t bytes, char fill = '\0') override;
    void* calloc(size_t count, size_t elementSize, char fill = '\0') override;
    void free(void* block) override;

    // malloc and free of this class without an instance or a virtual call,
    // for the callers that know where their blocks come from and go.
    static void* take(size_t bytes);
    static void give(void* block);

    // One process-wide instance, never deleted (blocks may come back during
    // static tear-down).
    static RecyclingAllocator* instance();
};

// The base of objects made and freed once per message or task, often on two
// threads: their memory comes from the recycling allocator instead of the C
// heap's locked paths.
class RecycledMemory {
public:
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, const std::nothrow_t&) noexcept;
    // A type aligned beyond 16 bytes (a member alone on its cache line)
    // gets its alignment from a recycled block too, up to 128 bytes; beyond
    // that from the runtime's aligned memory.
    static void* operator new(std::size_t bytes, std::align_val_t alignment);
    static void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory, std::align_val_t alignment) noexcept;
    static void operator delete(void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept;
};

#endif
