#include "common/memory/RecyclingAllocator.h"

#include "common/memory/RecyclingPool.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Just in front of the caller's bytes, which start 16 bytes or more into
// the block (more for a type aligned beyond 16 bytes).
struct alignas(16) BlockHeader {
    uint32_t sizeClass;
    uint32_t offset;  // of the caller's bytes from the block's start
};
const uint32_t FROM_HEAP = std::numeric_limits<uint32_t>::max();
const size_t RECYCLING_HEADER = sizeof(BlockHeader);
// What every block and heap request gives at least.
const size_t BASE_ALIGNMENT = 16;
// Types aligned up to a cache line or two are served from recycled blocks
// too; beyond that the runtime's aligned memory.
const size_t LARGEST_RECYCLED_ALIGNMENT = 128;

// Blocks waiting per size: a window of messages in flight, not more, so
// that a burst leaves little memory behind (a backlog that grows is served
// by the heap whatever waits here).
template <size_t SIZE>
using Pool = tranzo::RecyclingPool<SIZE, (SIZE <= 4096 ? 256 : 64)>;
template <size_t SIZE>
void* takeBlock() {
    return Pool<SIZE>::take();
}
template <size_t SIZE>
void giveBlock(void* block) {
    Pool<SIZE>::give(block);
}

struct SizeClass {
    size_t size;  // header included
    void* (*take)();
    void (*give)(void*);
};
#define SIZE_CLASS(size) {size, takeBlock<size>, giveBlock<size>}
// Powers of two up to 1 KiB; above, four classes a doubling. A data block's
// header puts a payload of a power of two (a 1 KiB task input) just past
// that power: with only powers of two it took a block twice its size, and a
// queue of such inputs held twice the memory it needed.
constexpr SizeClass CLASSES[] = {SIZE_CLASS(64),    SIZE_CLASS(128),   SIZE_CLASS(256),   SIZE_CLASS(512),
                             SIZE_CLASS(1024),  SIZE_CLASS(1280),  SIZE_CLASS(1536),  SIZE_CLASS(1792),
                             SIZE_CLASS(2048),  SIZE_CLASS(2560),  SIZE_CLASS(3072),  SIZE_CLASS(3584),
                             SIZE_CLASS(4096),  SIZE_CLASS(5120),  SIZE_CLASS(6144),  SIZE_CLASS(7168),
                             SIZE_CLASS(8192),  SIZE_CLASS(10240), SIZE_CLASS(12288), SIZE_CLASS(14336),
                             SIZE_CLASS(16384)};
#undef SIZE_CLASS
constexpr uint32_t CLASS_COUNT = sizeof(CLASSES) / sizeof(CLASSES[0]);
static_assert(RecyclingAllocator::LARGEST_RECYCLED + sizeof(BlockHeader) == 16384, "the largest class");
static_assert(RECYCLING_HEADER == BASE_ALIGNMENT, "the header keeps the caller's bytes aligned");

// The smallest class of at least `needed` bytes (1 up to the largest class),
// from the position of the highest bit instead of a walk over the classes:
// every recycled allocation asks, most of them for a class several steps up.
constexpr uint32_t classFor(size_t needed) {
    if (needed <= 64) return 0;
    const size_t below = needed - 1;
    const uint32_t log = 63 - static_cast<uint32_t>(__builtin_clzll(below));  // 2^log <= below
    if (log < 10) return log - 5;  // the powers of two, 128 to 1024
    // Above 1 KiB: the doubling that holds `below`, then its quarter.
    return 5 + (log - 10) * 4 + static_cast<uint32_t>((below >> (log - 2)) - 4);
}

constexpr bool classForMatchesTheTable() {
    uint32_t smallest = 0;
    for (size_t needed = 1; needed <= CLASSES[CLASS_COUNT - 1].size; ++needed) {
        while (CLASSES[smallest].size < needed) ++smallest;
        if (classFor(needed) != smallest) return false;
    }
    return true;
}
static_assert(classForMatchesTheTable(), "classFor gives the smallest class that holds each size");

// Every block, recycled or from the heap, starts 16-byte aligned.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= BASE_ALIGNMENT, "blocks start aligned for the header");

// bytes aligned to alignment (a power of two, at least 16), from the
// smallest class that holds them behind the header, else from the heap.
// Inlined, so that the usual 16 bytes' alignment folds into the callers.
inline __attribute__((always_inline)) void* allocate(size_t bytes, size_t alignment) {
    if (bytes == 0 || bytes > std::numeric_limits<size_t>::max() - alignment) return nullptr;
    // The header and, beyond 16 bytes, the slack to the aligned start.
    const size_t needed = bytes + RECYCLING_HEADER + (alignment - BASE_ALIGNMENT);
    void* memory = nullptr;
    uint32_t sizeClass = FROM_HEAP;
    if (needed <= CLASSES[CLASS_COUNT - 1].size) {
        sizeClass = classFor(needed);
        memory = CLASSES[sizeClass].take();
    } else {
        memory = ::operator new(needed, std::nothrow);
    }
    if (!memory) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    // At the usual alignment the caller's bytes start right behind the header.
    const uintptr_t caller = alignment == BASE_ALIGNMENT
                                 ? start + RECYCLING_HEADER
                                 : (start + RECYCLING_HEADER + alignment - 1) & ~(uintptr_t(alignment) - 1);
    BlockHeader* header = reinterpret_cast<BlockHeader*>(caller - RECYCLING_HEADER);
    header->sizeClass = sizeClass;
    header->offset = static_cast<uint32_t>(caller - start);
    return reinterpret_cast<void*>(caller);
}

}  // namespace

void* RecyclingAllocator::take(size_t bytes) { return allocate(bytes, BASE_ALIGNMENT); }

void* RecyclingAllocator::malloc(size_t bytes) { return take(bytes); }

void* RecyclingAllocator::calloc(size_t bytes, char fill) {
    // Not the virtual malloc: a subclass's malloc may come here.
    void* block = RecyclingAllocator::malloc(bytes);
    if (block) std::memset(block, fill, bytes);
    return block;
}

void* RecyclingAllocator::calloc(size_t count, size_t elementSize, char fill) {
    if (elementSize != 0 && count > std::numeric_limits<size_t>::max() / elementSize) return nullptr;
    return calloc(count * elementSize, fill);
}

void RecyclingAllocator::free(void* block) { give(block); }

void RecyclingAllocator::give(void* block) {
    if (!block) return;
    const BlockHeader* header = reinterpret_cast<const BlockHeader*>(static_cast<char*>(block) - RECYCLING_HEADER);
    const uint32_t sizeClass = header->sizeClass;
    void* memory = static_cast<char*>(block) - header->offset;
    if (sizeClass < CLASS_COUNT)
        CLASSES[sizeClass].give(memory);
    else
        ::operator delete(memory);
}

RecyclingAllocator* RecyclingAllocator::instance() {
    static RecyclingAllocator* allocator = new RecyclingAllocator();
    return allocator;
}

void* RecycledMemory::operator new(std::size_t bytes) {
    void* memory = RecyclingAllocator::take(bytes);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void* RecycledMemory::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return RecyclingAllocator::take(bytes);
}

void RecycledMemory::operator delete(void* memory) noexcept { RecyclingAllocator::give(memory); }

void RecycledMemory::operator delete(void* memory, const std::nothrow_t&) noexcept {
    RecyclingAllocator::give(memory);
}

namespace {
bool recycledAlignment(std::align_val_t alignment) {
    return static_cast<size_t>(alignment) <= LARGEST_RECYCLED_ALIGNMENT;
}

// Null when memory ran out.
void* allocateAligned(std::size_t bytes, std::align_val_t alignment) noexcept {
    if (!recycledAlignment(alignment)) return ::operator new(bytes, alignment, std::nothrow);
    return allocate(bytes, static_cast<size_t>(alignment));
}

void freeAligned(void* memory, std::align_val_t alignment) noexcept {
    if (recycledAlignment(alignment))
        RecyclingAllocator::give(memory);
    else
        ::operator delete(memory, alignment);
}
}  // namespace

void* RecycledMemory::operator new(std::size_t bytes, std::align_val_t alignment) {
    void* memory = allocateAligned(bytes, alignment);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void* RecycledMemory::operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(bytes, alignment);
}

void RecycledMemory::operator delete(void* memory, std::align_val_t alignment) noexcept {
    freeAligned(memory, alignment);
}

void RecycledMemory::operator delete(void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    freeAligned(memory, alignment);
}
