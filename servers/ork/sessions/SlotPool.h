#ifndef SERVERS_ORK_SLOTPOOL_H
#define SERVERS_ORK_SLOTPOOL_H

#include "common/sync/FutexMutex.h"

#include <cstddef>
#include <mutex>

// Memory in slots of one size, carved from blocks mapped outside the heap.
// What a queued task keeps for hours (the task, its queue entry) lives
// here, so the heap holds only what comes and goes, such as inputs waiting
// for their write: once those are freed the heap's pages are wholly free and
// can go back to the system, instead of being pinned by a few long-lived
// objects among them. No heap header per slot either. A block whose slots
// are all free is unmapped, but for one kept for the next slot.
// Thread-safe. A request of any other size goes to the heap.
class SlotPool {
public:
    // Slots are rounded up to the largest fundamental alignment.
    explicit SlotPool(std::size_t slotSize);
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // Throws std::bad_alloc when no memory is left.
    void* allocate(std::size_t size);
    void release(void* memory, std::size_t size);

    // Blocks held now, for tests.
    std::size_t blocksHeld();

private:
    struct Block;
    struct FreeSlot;
    // The first slot sits after the block's header, at the slot alignment.
    static const std::size_t HEADER;
    bool full(const Block* block) const;
    void link(Block* block);
    void unlink(Block* block);

    const std::size_t requested_;
    const std::size_t slotSize_;
    // Taken for every task made and freed: in line while nobody waits, and
    // a waiter sleeps at once (a block's mapping is a system call).
    tranzo::FutexMutex lock_;
    // Blocks with a free slot; full blocks are on no list.
    Block* withRoom_ = nullptr;
    std::size_t held_ = 0;
};

#endif
