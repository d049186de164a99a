#include "common/memory/PointerEntry.h"

#include "common/memory/RecyclingAllocator.h"

#include <ace/Message_Block.h>

#include <new>

ACE_Message_Block* newPointerEntry(const void* pointer, unsigned long priority) {
    RecyclingAllocator* allocator = RecyclingAllocator::instance();
    void* memory = allocator->malloc(sizeof(ACE_Message_Block));
    if (!memory) return nullptr;
    // Data given and size 0: the data block only points at the object
    // (DONT_DELETE); release gives both blocks back to the allocator.
    ACE_Message_Block* entry = new (memory)
        ACE_Message_Block(0, ACE_Message_Block::MB_DATA, nullptr, static_cast<const char*>(pointer), nullptr, nullptr,
                          priority, ACE_Time_Value::zero, ACE_Time_Value::max_time, allocator, allocator);
    if (!entry->data_block()) {
        // The data block could not be made: the entry goes back as it came.
        entry->~ACE_Message_Block();
        allocator->free(memory);
        return nullptr;
    }
    return entry;
}

void* pointerOfEntry(const ACE_Message_Block* entry) { return entry->base(); }
