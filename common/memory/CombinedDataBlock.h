#ifndef COMMON_COMBINEDDATABLOCK_H
#define COMMON_COMBINEDDATABLOCK_H

#include <cstddef>

class ACE_Data_Block;
class ACE_Message_Block;

// A buffer and its ACE data block in one recycled allocation, for the blocks
// made once per message (a call's body): one block from the pools instead of
// two. It is released like any data block; the memory goes back with the
// last reference. Its references are counted under the process's lock for
// block counts, so holders on different threads may duplicate and release
// it. A buffer that grows from it (a CDR stream's next block) comes
// zero-filled from the recycled blocks. With zeroFill the buffer's
// bytes are zeros; without, they are whatever the memory held, for a writer
// that writes every byte it sends. Null when memory ran out.
ACE_Data_Block* newCombinedDataBlock(size_t capacity, bool zeroFill);

// A message block over a new combined data block of capacity bytes (not
// zero-filled: for a reader that fills what it uses), the message block
// itself recycled too: a block made once per received message costs two
// recycled blocks instead of three allocations from the C heap. Released
// like any message block. Null when memory ran out.
ACE_Message_Block* newCombinedMessageBlock(size_t capacity);

// True for a block newCombinedDataBlock made: its bytes live as long as the
// block does, and any thread may count its references, so a part of them
// may be handed on without a copy.
bool isCombinedDataBlock(const ACE_Data_Block* data);

// A recycled message block over another reference of `data` (a combined
// block, or any whose count its holders may change), its octets the
// `length` from `start`: a part of a block without a copy. Released like any
// message block. Null when memory ran out.
ACE_Message_Block* newSharingMessageBlock(ACE_Data_Block* data, const char* start, size_t length);

#endif
