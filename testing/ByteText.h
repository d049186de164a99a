#ifndef TESTING_BYTETEXT_H
#define TESTING_BYTETEXT_H

// Bytes for tests that compare what was written, sent or received byte for
// byte: the bytes of a chain of message blocks, a chain made of given
// pieces, and bytes as lower-case hexadecimal text.

#include <ace/Message_Block.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/HexText.h"

namespace testing_util {

// Every readable byte over the whole chain.
inline std::string bytesOf(const ACE_Message_Block* chain) {
    std::string bytes;
    for (const ACE_Message_Block* block = chain; block; block = block->cont())
        bytes.append(block->rd_ptr(), block->length());
    return bytes;
}

struct ReleasedChain {
    void operator()(ACE_Message_Block* block) const {
        if (block) block->release();
    }
};
// A chain the test owns.
typedef std::unique_ptr<ACE_Message_Block, ReleasedChain> Chain;

// A chain of blocks holding the given pieces, in order, one block a piece.
inline Chain chainOf(const std::vector<std::string>& pieces) {
    ACE_Message_Block* head = nullptr;
    ACE_Message_Block* tail = nullptr;
    for (const std::string& piece : pieces) {
        ACE_Message_Block* block = new ACE_Message_Block(piece.size() + 1);
        block->copy(piece.data(), piece.size());
        if (tail)
            tail->cont(block);
        else
            head = block;
        tail = block;
    }
    return Chain(head);
}

}  // namespace testing_util

#endif
