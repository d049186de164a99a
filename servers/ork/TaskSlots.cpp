#include "TaskSlots.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace task_slots {

namespace {

// Aligned to its own size, so a slot finds its block by masking its address.
constexpr std::size_t BLOCK_SIZE = 64 * 1024;

struct FreeSlot {
    FreeSlot* next;
};

struct Block {
    Block* previous;
    Block* next;
    FreeSlot* freeSlots;
    // Slots never handed out start here; the block is full when both run out.
    char* unused;
    std::size_t used;
};

// The first slot sits after the header, at the slot alignment.
constexpr std::size_t HEADER = (sizeof(Block) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

std::mutex lock;
// Blocks with a free slot; full blocks are on no list.
Block* withRoom = nullptr;
std::size_t held = 0;

bool full(const Block* block, std::size_t slotSize) {
    return !block->freeSlots &&
           block->unused + slotSize > reinterpret_cast<const char*>(block) + BLOCK_SIZE;
}

void link(Block* block) {
    block->previous = nullptr;
    block->next = withRoom;
    if (withRoom) withRoom->previous = block;
    withRoom = block;
}

void unlink(Block* block) {
    if (block->previous)
        block->previous->next = block->next;
    else
        withRoom = block->next;
    if (block->next) block->next->previous = block->previous;
}

}  // namespace

void* allocate(std::size_t size, std::size_t slotSize) {
    if (size != slotSize) return ::operator new(size);
    std::lock_guard<std::mutex> guard(lock);
    if (!withRoom) {
        void* memory = std::aligned_alloc(BLOCK_SIZE, BLOCK_SIZE);
        if (!memory) throw std::bad_alloc();
        Block* block = static_cast<Block*>(memory);
        block->freeSlots = nullptr;
        block->unused = static_cast<char*>(memory) + HEADER;
        block->used = 0;
        link(block);
        ++held;
    }
    Block* block = withRoom;
    void* slot = nullptr;
    if (block->freeSlots) {
        slot = block->freeSlots;
        block->freeSlots = block->freeSlots->next;
    } else {
        slot = block->unused;
        block->unused += slotSize;
    }
    ++block->used;
    if (full(block, slotSize)) unlink(block);
    return slot;
}

void release(void* memory, std::size_t size, std::size_t slotSize) {
    if (!memory) return;
    if (size != slotSize) {
        ::operator delete(memory);
        return;
    }
    Block* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(memory) & ~(BLOCK_SIZE - 1));
    std::lock_guard<std::mutex> guard(lock);
    const bool wasFull = full(block, slotSize);
    FreeSlot* slot = static_cast<FreeSlot*>(memory);
    slot->next = block->freeSlots;
    block->freeSlots = slot;
    --block->used;
    if (wasFull) link(block);
    // An empty block goes unless it is the only one with room.
    if (block->used == 0 && (block->previous || block->next)) {
        unlink(block);
        std::free(block);
        --held;
    }
}

std::size_t blocksHeld() {
    std::lock_guard<std::mutex> guard(lock);
    return held;
}

}  // namespace task_slots
