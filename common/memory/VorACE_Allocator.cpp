#include "common/memory/VorACE_Allocator.h"

#include "common/memory/RecyclingAllocator.h"

#include <ace/Guard_T.h>

#include <cstdlib>
#include <cstring>

namespace {
// The header keeps the block's size and keeps the caller's part aligned for any type.
constexpr size_t HEADER = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);
// Blocks up to this size (header included) are recycled: the daemon's texts
// and small records come and go by the dozen per task, often freed on
// another thread than the one that made them.
constexpr size_t LARGEST_RECYCLED = RecyclingAllocator::LARGEST_RECYCLED;
bool recycled(size_t bytes) { return bytes <= LARGEST_RECYCLED - HEADER; }
}  // namespace

VorACE_Allocator::VorACE_Allocator(bool, bool) : largeBlockThreshold_(LARGE_BLOCK_THRESHOLD), largeBlockBytes_(0) {}

VorACE_Allocator::~VorACE_Allocator() = default;

void* VorACE_Allocator::allocate(size_t bytes, bool zeroed) {
    if (bytes == 0 || bytes > SIZE_MAX - HEADER) return nullptr;
    char* raw;
    if (recycled(bytes)) {
        raw = static_cast<char*>(RecyclingAllocator::take(HEADER + bytes));
        if (raw && zeroed) std::memset(raw + HEADER, 0, bytes);
    } else {
        raw = static_cast<char*>(zeroed ? std::calloc(1, HEADER + bytes) : std::malloc(HEADER + bytes));
    }
    if (!raw) return nullptr;
    std::memcpy(raw, &bytes, sizeof bytes);
    if (bytes >= largeBlockThreshold_) count(bytes, true);
    return raw + HEADER;
}

void VorACE_Allocator::count(size_t bytes, bool add) {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, largeBlockLock_);
    if (add)
        largeBlockBytes_ += bytes;
    else
        largeBlockBytes_ -= bytes;
}

void* VorACE_Allocator::malloc(size_t bytes) { return allocate(bytes, false); }

void* VorACE_Allocator::calloc(size_t bytes, char fill) {
    if (fill == '\0') return allocate(bytes, true);
    void* block = allocate(bytes, false);
    if (block) std::memset(block, fill, bytes);
    return block;
}

void* VorACE_Allocator::calloc(size_t count, size_t elementSize, char fill) {
    if (elementSize != 0 && count > SIZE_MAX / elementSize) return nullptr;
    return calloc(count * elementSize, fill);
}

void VorACE_Allocator::free(void* block) {
    if (!block) return;
    char* raw = static_cast<char*>(block) - HEADER;
    size_t bytes = 0;
    std::memcpy(&bytes, raw, sizeof bytes);
    if (recycled(bytes))
        RecyclingAllocator::give(raw);
    else
        std::free(raw);
    if (bytes >= largeBlockThreshold_) count(bytes, false);
}

size_t VorACE_Allocator::getLargeBlockBytes() {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, largeBlockLock_, 0);
    return largeBlockBytes_;
}
