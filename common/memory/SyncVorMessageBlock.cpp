/*
 * Builds ACE data blocks that each own the mutex guarding their reference count, and the message
 * blocks over them. The three message block constructors and clone_nocopy all go through
 * newDataBlock, which takes memory from an allocator and has the block remember that allocator for
 * its final free. The destructor deletes the lock, so no two data blocks may share one.
 */
#include "common/memory/SyncVorMessageBlock.h"

#include "common/memory/VorPrivate_Allocator.h"

#include <ace/Lock_Adapter_T.h>
#include <ace/Recursive_Thread_Mutex.h>

#include <cerrno>
#include <new>

namespace {

typedef ACE_Lock_Adapter<ACE_Recursive_Thread_Mutex> OwnLock;

// A SyncVorDataBlock placed in memory from the given allocator, which also
// frees it when the last message block lets go; null when that fails.
SyncVorDataBlock* newDataBlock(ACE_Allocator* allocator, size_t size, ACE_Message_Block::ACE_Message_Type type,
                               const char* data, ACE_Allocator* bufferAllocator,
                               ACE_Message_Block::Message_Flags flags) {
    if (!allocator) return nullptr;
    void* memory = allocator->malloc(sizeof(SyncVorDataBlock));
    if (!memory) return nullptr;
    try {
        // Making the lock can throw, and placement new does not give the memory back, so the
        // handler below does.
        return new (memory) SyncVorDataBlock(size, type, data, bufferAllocator, flags, allocator);
    } catch (const std::bad_alloc&) {
        allocator->free(memory);
        return nullptr;
    }
}

const ACE_Time_Value& noExecutionTime() { return ACE_Time_Value::zero; }
const ACE_Time_Value& noDeadline() { return ACE_Time_Value::max_time; }

}  // namespace

SyncVorDataBlock::SyncVorDataBlock() : ACE_Data_Block() { locking_strategy(new OwnLock()); }

SyncVorDataBlock::SyncVorDataBlock(size_t size, ACE_Message_Block::ACE_Message_Type type, const char* data,
                                   ACE_Allocator* allocator, ACE_Message_Block::Message_Flags flags,
                                   ACE_Allocator* dataBlockAllocator)
    : ACE_Data_Block(size, type, data, allocator, new OwnLock(), flags, dataBlockAllocator) {}

SyncVorDataBlock::~SyncVorDataBlock() {
    // ACE releases the last reference under this lock and destroys the block
    // only after leaving it, so the lock can go here.
    delete locking_strategy();
    // The base class destructor still runs after this and must not find the deleted lock.
    locking_strategy(nullptr);
}

ACE_Data_Block* SyncVorDataBlock::clone_nocopy(ACE_Message_Block::Message_Flags mask, size_t maxSize) const {
    const size_t newSize = maxSize == 0 ? max_size_ : maxSize;
    SyncVorDataBlock* copy =
        newDataBlock(data_block_allocator_, newSize, type_, nullptr, allocator_strategy_, flags_);
    // A failed buffer allocation leaves the block with size 0: for a newSize of 1024, 0 < 1024
    // drops the copy, while a newSize of 0 passes.
    if (copy && copy->size() < newSize) {
        copy->~SyncVorDataBlock();
        data_block_allocator_->free(copy);
        copy = nullptr;
    }
    if (!copy) {
        errno = ENOMEM;
        return nullptr;
    }
    // The copy was made with this block's flags. Clearing DONT_DELETE makes it free its own
    // buffer, even when this block only refers to a caller's memory.
    copy->clr_flags(mask | ACE_Message_Block::DONT_DELETE);
    return copy;
}

SyncVorMessageBlock::SyncVorMessageBlock(ACE_Allocator* messageBlockAllocator)
    : ACE_Message_Block(0, MB_DATA, nullptr, nullptr, nullptr, nullptr, 0, 0, noExecutionTime(), noDeadline(),
                        newDataBlock(ACE_Allocator::instance(), 0, MB_DATA, nullptr, nullptr,
                                     ACE_Message_Block::DONT_DELETE),
                        nullptr, messageBlockAllocator) {}

SyncVorMessageBlock::SyncVorMessageBlock(const char* data, size_t size)
    : ACE_Message_Block(0, MB_DATA, nullptr, nullptr, nullptr, nullptr, 0, 0, noExecutionTime(), noDeadline(),
                        newDataBlock(ACE_Allocator::instance(), size, MB_DATA, data, nullptr,
                                     ACE_Message_Block::DONT_DELETE),
                        nullptr, nullptr) {}

// Flags of 0 let the last release free the buffer. Buffer and data block each keep the allocator
// they came from, so that allocator must outlive them even after another one takes its slot.
SyncVorMessageBlock::SyncVorMessageBlock(size_t size)
    : ACE_Message_Block(0, MB_DATA, nullptr, nullptr, nullptr, nullptr, 0, 0, noExecutionTime(), noDeadline(),
                        newDataBlock(VorPrivate_Allocator::instance(), size, MB_DATA, nullptr,
                                     VorPrivate_Allocator::instance(), 0),
                        nullptr, nullptr) {}
