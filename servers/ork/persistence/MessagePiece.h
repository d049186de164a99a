#ifndef ORK_PERSISTENCE_MESSAGEPIECE_H
#define ORK_PERSISTENCE_MESSAGEPIECE_H

#include <ace/Message_Block.h>

#include <cstddef>

// A new block over the same buffer as the given one, holding bytes
// [from, from + count) of its data: nothing is copied.
inline ACE_Message_Block* pieceOf(const ACE_Message_Block* block, size_t from, size_t count) {
    ACE_Message_Block* piece = new ACE_Message_Block(block->data_block()->duplicate());
    piece->rd_ptr(block->rd_ptr() + from);
    piece->wr_ptr(piece->rd_ptr() + count);
    return piece;
}

#endif
