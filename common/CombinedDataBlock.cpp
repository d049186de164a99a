#include "common/CombinedDataBlock.h"

#include "common/BlockCountLock.h"
#include "common/BriefSpinLock.h"
#include "common/RecyclingAllocator.h"
#include "common/ZeroFilledAllocator.h"

#include <ace/Message_Block.h>

#include <cstring>
#include <limits>
#include <new>

namespace {

// A data block with the lock of its reference count in the same allocation:
// its holders release it on whatever thread they are (a sent body on the
// writer's), and ACE counts without a lock unless a block has one.
class CombinedDataBlock final : public ACE_Data_Block {
public:
    CombinedDataBlock(size_t capacity, char* buffer, ACE_Allocator* growth, ACE_Allocator* allocation)
        : ACE_Data_Block(capacity, ACE_Message_Block::MB_DATA, buffer, growth, nullptr,
                         ACE_Message_Block::DONT_DELETE, allocation) {
        locking_strategy(&countLock_);
    }
    // ACE deletes a block outside its lock, so the lock may die with it; but
    // a copy (a grown CDR stream's next block, a clone) would keep pointing at
    // it, so a copy counts under the process's shared lock instead.
    ACE_Data_Block* clone_nocopy(ACE_Message_Block::Message_Flags mask, size_t max_size) const override {
        ACE_Data_Block* copy = ACE_Data_Block::clone_nocopy(mask, max_size);
        if (copy != nullptr) {
            copy->locking_strategy(nullptr);
            tranzo::lockBlockCount(copy);
        }
        return copy;
    }

private:
    tranzo::BriefSpinLock countLock_;
};

// The buffer starts 16-byte aligned right behind the data block.
const size_t BUFFER_OFFSET = (sizeof(CombinedDataBlock) + 15) & ~static_cast<size_t>(15);

}  // namespace

ACE_Data_Block* newCombinedDataBlock(size_t capacity, bool zeroFill) {
    if (capacity > std::numeric_limits<size_t>::max() - BUFFER_OFFSET) return nullptr;
    RecyclingAllocator* allocator = RecyclingAllocator::instance();
    void* memory = allocator->malloc(BUFFER_OFFSET + capacity);
    if (!memory) return nullptr;
    char* buffer = static_cast<char*>(memory) + BUFFER_OFFSET;
    if (zeroFill) std::memset(buffer, 0, capacity);
    // The buffer is not the data block's to free (DONT_DELETE): the last
    // release destroys the block and gives the whole allocation back through
    // the data block allocator.
    return new (memory) CombinedDataBlock(capacity, buffer, ZeroFilledAllocator::instance(), allocator);
}

ACE_Message_Block* newCombinedMessageBlock(size_t capacity) {
    ACE_Data_Block* data = newCombinedDataBlock(capacity, false);
    if (!data) return nullptr;
    RecyclingAllocator* allocator = RecyclingAllocator::instance();
    void* memory = allocator->malloc(sizeof(ACE_Message_Block));
    if (!memory) {
        data->release();
        return nullptr;
    }
    // release() gives the message block back to the allocator it names.
    return new (memory) ACE_Message_Block(data, 0, allocator);
}
