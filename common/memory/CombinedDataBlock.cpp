#include "common/memory/CombinedDataBlock.h"

#include "common/memory/BlockCountLock.h"
#include "common/memory/RecyclingAllocator.h"
#include "common/memory/ZeroFilledAllocator.h"

#include <ace/Message_Block.h>

#include <cstring>
#include <limits>
#include <new>

namespace {

// The buffer starts 16-byte aligned right behind the data block.
const size_t BUFFER_OFFSET = (sizeof(ACE_Data_Block) + 15) & ~static_cast<size_t>(15);

}  // namespace

ACE_Data_Block* newCombinedDataBlock(size_t capacity, bool zeroFill) {
    if (capacity > std::numeric_limits<size_t>::max() - BUFFER_OFFSET) return nullptr;
    void* memory = RecyclingAllocator::take(BUFFER_OFFSET + capacity);
    if (!memory) return nullptr;
    char* buffer = static_cast<char*>(memory) + BUFFER_OFFSET;
    if (zeroFill) std::memset(buffer, 0, capacity);
    // The buffer is not the data block's to free (DONT_DELETE): the last
    // release destroys the block and gives the whole allocation back through
    // the data block allocator.
    // Its holders release it on whatever thread they are (a sent body on the
    // writer's): its count takes the process's one lock for block counts, the
    // same as every block a send locks, so no two block locks can be taken in
    // opposite orders while a chain is released; its copies (a clone, a grown
    // CDR stream's next block) keep that lock, which never dies.
    return new (memory) ACE_Data_Block(capacity, ACE_Message_Block::MB_DATA, buffer, ZeroFilledAllocator::instance(),
                                       tranzo::blockCountLock(), ACE_Message_Block::DONT_DELETE,
                                       RecyclingAllocator::instance());
}

ACE_Message_Block* newCombinedMessageBlock(size_t capacity) {
    ACE_Data_Block* data = newCombinedDataBlock(capacity, false);
    if (!data) return nullptr;
    void* memory = RecyclingAllocator::take(sizeof(ACE_Message_Block));
    if (!memory) {
        data->release();
        return nullptr;
    }
    // release() gives the message block back to the allocator it names.
    return new (memory) ACE_Message_Block(data, 0, RecyclingAllocator::instance());
}

bool isCombinedDataBlock(const ACE_Data_Block* data) {
    return data && data->base() == reinterpret_cast<const char*>(data) + BUFFER_OFFSET &&
           const_cast<ACE_Data_Block*>(data)->locking_strategy() == tranzo::blockCountLock();
}

ACE_Message_Block* newSharingMessageBlock(ACE_Data_Block* data, const char* start, size_t length) {
    ACE_Data_Block* reference = data->duplicate();
    if (!reference) return nullptr;
    void* memory = RecyclingAllocator::take(sizeof(ACE_Message_Block));
    if (!memory) {
        reference->release();
        return nullptr;
    }
    auto* block = new (memory) ACE_Message_Block(reference, 0, RecyclingAllocator::instance());
    block->rd_ptr(const_cast<char*>(start));
    block->wr_ptr(const_cast<char*>(start) + length);
    return block;
}
