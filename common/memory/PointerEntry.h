#ifndef COMMON_POINTERENTRY_H
#define COMMON_POINTERENTRY_H

class ACE_Message_Block;

// A queue entry that points at an object its consumer takes over (a
// command, a request) and carries a priority: the pointer is the entry's
// base, and nothing is copied. Entries are made on one thread and freed on
// another once per message, so the entry and its data block come from the
// recycling allocator rather than from the C heap. Released like any
// message block (the object pointed at is not touched). Null when memory
// ran out.
ACE_Message_Block* newPointerEntry(const void* pointer, unsigned long priority);

// The object an entry of newPointerEntry points at.
void* pointerOfEntry(const ACE_Message_Block* entry);

#endif
