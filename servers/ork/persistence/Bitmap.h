#ifndef ORK_PERSISTENCE_BITMAP_H
#define ORK_PERSISTENCE_BITMAP_H

#include "base/Referable.h"

#include <cstdint>
#include <mutex>
#include <vector>

// Which blocks of one media element hold stored data, one bit per block in
// 64-bit units; in memory only. Allocation hands out the lowest free blocks
// at or above the search index, which freeing lowers again: every block
// below the search index is allocated. Every operation holds the map's lock.
// Callers pass indexes below the block count; an index beyond the units
// raises std::out_of_range.
class Bitmap : public Referable {
public:
    explicit Bitmap(uint32_t totalBlocks);

    // Allocates up to n free blocks and appends their indexes, ascending;
    // the vector tells how many were found. Never wraps to the start.
    void allocateBlock_n(uint32_t n, std::vector<uint32_t>& blocks);
    // Freeing a free block changes nothing.
    void deallocateBlock(uint32_t block);
    void deallocateBlock_n(const std::vector<uint32_t>& blocks);
    // Marks a block of a recovered message; the search index stays.
    void recoveryAllocate(uint32_t block);
    bool getAllocationStatus(uint32_t block) const;

    uint32_t getTotalBlocks() const { return totalBlocks_; }
    uint32_t getBlocksAllocated() const;
    uint32_t getBlocksAvailable() const;

private:
    void trace(const char* text) const;

    mutable std::recursive_mutex lock_;
    std::vector<uint64_t> units_;
    uint32_t totalBlocks_;
    uint32_t numUnits_;
    uint32_t usableBitsInLastUnit_;
    uint32_t searchIndex_ = 0;
    uint32_t blocksAllocated_ = 0;
};

#endif
