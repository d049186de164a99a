#ifndef ORK_PERSISTENCE_TESTS_CHAINHELPERS_H
#define ORK_PERSISTENCE_TESTS_CHAINHELPERS_H

#include "testing/ByteText.h"

#include <ace/Message_Block.h>

#include <memory>
#include <string>
#include <vector>

namespace store_test {

struct Released {
    void operator()(ACE_Message_Block* block) const {
        if (block) block->release();
    }
};
// A chain the test owns.
typedef std::unique_ptr<ACE_Message_Block, Released> Chain;

// A chain of blocks holding the given pieces, in order.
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

// n bytes that differ from message to message: seed, then a counting pattern.
inline std::string patterned(size_t n, int seed) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 31) % 251);
    return bytes;
}

}  // namespace store_test

#endif
