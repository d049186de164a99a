/*
 * Hands out memory from pools of fixed block sizes and goes to the heap for larger requests. A
 * header in front of each block records where it came from: malloc writes it and free reads it, so
 * a caller gives back nothing but the pointer. The operators of RecycledMemory send new and delete
 * through the one shared instance, except the aligned forms, which use the global operators.
 */
#include "common/RecyclingAllocator.h"

#include "common/RecyclingPool.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

// In front of every block; keeps the caller's bytes 16-byte aligned.
struct alignas(16) BlockHeader {
    uint32_t sizeClass;
};
// Lies above every index of CLASSES, so the range check in free() sends such a block to the heap.
const uint32_t FROM_HEAP = std::numeric_limits<uint32_t>::max();
const size_t HEADER = sizeof(BlockHeader);

// Blocks waiting per size: a window of messages in flight, not more, so
// that a burst leaves little memory behind.
template <size_t SIZE>
void* takeBlock() {
    return tranzo::RecyclingPool<SIZE, (SIZE <= 4096 ? 256 : 64)>::take();
}
template <size_t SIZE>
void giveBlock(void* block) {
    // The template arguments must match those in takeBlock(): other arguments name another pool
    // type, and blocks given there would not be found again.
    tranzo::RecyclingPool<SIZE, (SIZE <= 4096 ? 256 : 64)>::give(block);
}

struct SizeClass {
    size_t size;  // header included
    void* (*take)();
    void (*give)(void*);
};
// Ascending sizes are required, as malloc() takes the first class that is large enough.
const SizeClass CLASSES[] = {{64, takeBlock<64>, giveBlock<64>},          {128, takeBlock<128>, giveBlock<128>},
                             {256, takeBlock<256>, giveBlock<256>},       {512, takeBlock<512>, giveBlock<512>},
                             {1024, takeBlock<1024>, giveBlock<1024>},    {2048, takeBlock<2048>, giveBlock<2048>},
                             {4096, takeBlock<4096>, giveBlock<4096>},    {8192, takeBlock<8192>, giveBlock<8192>},
                             {16384, takeBlock<16384>, giveBlock<16384>}};
const uint32_t CLASS_COUNT = sizeof(CLASSES) / sizeof(CLASSES[0]);
// Also what ends the search in malloc(): the largest recycled request plus its header just fits
// the last class.
static_assert(RecyclingAllocator::LARGEST_RECYCLED + sizeof(BlockHeader) == 16384, "the largest class");

}  // namespace

void* RecyclingAllocator::malloc(size_t bytes) {
    if (bytes == 0) return nullptr;
    void* memory = nullptr;
    uint32_t sizeClass = FROM_HEAP;
    if (bytes <= LARGEST_RECYCLED) {
        // With the 16-byte header, 48 bytes fill class 0 (64) exactly, while 49 need 65 and move
        // to class 1 (128).
        sizeClass = 0;
        while (CLASSES[sizeClass].size < bytes + HEADER) ++sizeClass;
        memory = CLASSES[sizeClass].take();
    } else if (bytes <= std::numeric_limits<size_t>::max() - HEADER) {
        memory = ::operator new(bytes + HEADER, std::nothrow);
    }
    if (!memory) return nullptr;
    static_cast<BlockHeader*>(memory)->sizeClass = sizeClass;
    return static_cast<char*>(memory) + HEADER;
}

void* RecyclingAllocator::calloc(size_t bytes, char fill) {
    // Not the virtual malloc: a subclass's malloc may come here.
    void* block = RecyclingAllocator::malloc(bytes);
    if (block) std::memset(block, fill, bytes);
    return block;
}

void* RecyclingAllocator::calloc(size_t count, size_t elementSize, char fill) {
    // Dividing finds an overflow before the product can wrap to a small size; the zero test comes
    // first to keep the division valid.
    if (elementSize != 0 && count > std::numeric_limits<size_t>::max() / elementSize) return nullptr;
    return calloc(count * elementSize, fill);
}

void RecyclingAllocator::free(void* block) {
    if (!block) return;
    // Steps back to the header, so the pointer must be exactly the one malloc() returned.
    void* memory = static_cast<char*>(block) - HEADER;
    const uint32_t sizeClass = static_cast<BlockHeader*>(memory)->sizeClass;
    if (sizeClass < CLASS_COUNT)
        CLASSES[sizeClass].give(memory);
    else
        ::operator delete(memory);
}

RecyclingAllocator* RecyclingAllocator::instance() {
    // Never destroyed, so static objects can still give blocks back while the process ends.
    static RecyclingAllocator* allocator = new RecyclingAllocator();
    return allocator;
}

void* RecycledMemory::operator new(std::size_t bytes) {
    void* memory = RecyclingAllocator::instance()->malloc(bytes);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void* RecycledMemory::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return RecyclingAllocator::instance()->malloc(bytes);
}

void RecycledMemory::operator delete(void* memory) noexcept { RecyclingAllocator::instance()->free(memory); }

void RecycledMemory::operator delete(void* memory, const std::nothrow_t&) noexcept {
    RecyclingAllocator::instance()->free(memory);
}

// The header keeps only 16-byte alignment, so stricter types bypass it. Such memory must come back
// through the aligned deletes: free() would read a header that was never written.
void* RecycledMemory::operator new(std::size_t bytes, std::align_val_t alignment) {
    return ::operator new(bytes, alignment);
}

void* RecycledMemory::operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return ::operator new(bytes, alignment, std::nothrow);
}

void RecycledMemory::operator delete(void* memory, std::align_val_t alignment) noexcept {
    ::operator delete(memory, alignment);
}

void RecycledMemory::operator delete(void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    ::operator delete(memory, alignment, std::nothrow);
}
