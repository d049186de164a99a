#ifndef COMMON_SYNCVORMESSAGEBLOCK_H
#define COMMON_SYNCVORMESSAGEBLOCK_H

#include <ace/Message_Block.h>

// A data block whose reference count is guarded by a recursive mutex of its
// own, so that one block of task data can be duplicated and released from
// several threads at once. The content itself is not guarded.
class SyncVorDataBlock : public ACE_Data_Block {
public:
    SyncVorDataBlock();
    SyncVorDataBlock(size_t size, ACE_Message_Block::ACE_Message_Type type, const char* data,
                     ACE_Allocator* allocator, ACE_Message_Block::Message_Flags flags,
                     ACE_Allocator* dataBlockAllocator);
    ~SyncVorDataBlock() override;

    // A copy gets a lock of its own (ACE's copy would share this block's lock,
    // which goes away with this block); null with errno ENOMEM when it cannot
    // be allocated.
    ACE_Data_Block* clone_nocopy(ACE_Message_Block::Message_Flags mask = 0, size_t maxSize = 0) const override;
};

// A message block over a SyncVorDataBlock.
class SyncVorMessageBlock : public ACE_Message_Block {
public:
    // An empty data block, allocated through ACE's process allocator.
    explicit SyncVorMessageBlock(ACE_Allocator* messageBlockAllocator = nullptr);
    // A block over the caller's memory, which the block never frees: the
    // caller keeps it alive while the block refers to it.
    SyncVorMessageBlock(const char* data, size_t size);
    // A block of that capacity; its memory and the data block come from the
    // process-wide private allocator. When either cannot be had, the
    // capacity is 0.
    explicit SyncVorMessageBlock(size_t size);
};

#endif
