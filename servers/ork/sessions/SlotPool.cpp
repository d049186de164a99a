#include "servers/ork/sessions/SlotPool.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace {

// Aligned to its own size, so a slot finds its block by masking its address.
constexpr std::size_t BLOCK_SIZE = 64 * 1024;
constexpr std::size_t ALIGNMENT = alignof(std::max_align_t);

constexpr std::size_t roundUp(std::size_t size) { return (size + ALIGNMENT - 1) & ~(ALIGNMENT - 1); }

void* mapped(void* start, std::size_t length) {
    void* memory = mmap(start, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

// A block at a multiple of its size. A mapping of one block size mostly
// lands aligned, right below the last one (the kernel then keeps the two as
// one area); otherwise twice the size is mapped and the ends are cut off.
void* mapBlock() {
    void* memory = mapped(nullptr, BLOCK_SIZE);
    if (!memory) throw std::bad_alloc();
    if (reinterpret_cast<std::uintptr_t>(memory) % BLOCK_SIZE == 0) return memory;
    munmap(memory, BLOCK_SIZE);
    char* wide = static_cast<char*>(mapped(nullptr, 2 * BLOCK_SIZE));
    if (!wide) throw std::bad_alloc();
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(wide) + BLOCK_SIZE - 1) &
                                            ~(BLOCK_SIZE - 1));
    if (aligned > wide) munmap(wide, static_cast<std::size_t>(aligned - wide));
    char* end = wide + 2 * BLOCK_SIZE;
    if (aligned + BLOCK_SIZE < end) munmap(aligned + BLOCK_SIZE, static_cast<std::size_t>(end - aligned - BLOCK_SIZE));
    return aligned;
}

}  // namespace

struct SlotPool::FreeSlot {
    FreeSlot* next;
};

struct SlotPool::Block {
    Block* previous;
    Block* next;
    FreeSlot* freeSlots;
    // Slots never handed out start here; the block is full when both run out.
    char* unused;
    std::size_t used;
};

const std::size_t SlotPool::HEADER = roundUp(sizeof(Block));

SlotPool::SlotPool(std::size_t slotSize) : requested_(slotSize), slotSize_(roundUp(slotSize)) {}

bool SlotPool::full(const Block* block) const {
    return !block->freeSlots && block->unused + slotSize_ > reinterpret_cast<const char*>(block) + BLOCK_SIZE;
}

void SlotPool::link(Block* block) {
    block->previous = nullptr;
    block->next = withRoom_;
    if (withRoom_) withRoom_->previous = block;
    withRoom_ = block;
}

void SlotPool::unlink(Block* block) {
    if (block->previous)
        block->previous->next = block->next;
    else
        withRoom_ = block->next;
    if (block->next) block->next->previous = block->previous;
}

void* SlotPool::allocate(std::size_t size) {
    if (size != requested_) return ::operator new(size);
    std::lock_guard<tranzo::FutexMutex> guard(lock_);
    if (!withRoom_) {
        void* memory = mapBlock();
        Block* block = static_cast<Block*>(memory);
        block->freeSlots = nullptr;
        block->unused = static_cast<char*>(memory) + HEADER;
        block->used = 0;
        link(block);
        ++held_;
    }
    Block* block = withRoom_;
    void* slot = nullptr;
    if (block->freeSlots) {
        slot = block->freeSlots;
        block->freeSlots = block->freeSlots->next;
    } else {
        slot = block->unused;
        block->unused += slotSize_;
    }
    ++block->used;
    if (full(block)) unlink(block);
    return slot;
}

void SlotPool::release(void* memory, std::size_t size) {
    if (!memory) return;
    if (size != requested_) {
        ::operator delete(memory);
        return;
    }
    Block* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(memory) & ~(BLOCK_SIZE - 1));
    std::lock_guard<tranzo::FutexMutex> guard(lock_);
    const bool wasFull = full(block);
    FreeSlot* slot = static_cast<FreeSlot*>(memory);
    slot->next = block->freeSlots;
    block->freeSlots = slot;
    --block->used;
    if (wasFull) link(block);
    // An empty block goes unless it is the only one with room.
    if (block->used == 0 && (block->previous || block->next)) {
        unlink(block);
        munmap(block, BLOCK_SIZE);
        --held_;
    }
}

std::size_t SlotPool::blocksHeld() {
    std::lock_guard<tranzo::FutexMutex> guard(lock_);
    return held_;
}
