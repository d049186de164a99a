#ifndef TESTING_BYTETEXT_H
#define TESTING_BYTETEXT_H

// Bytes for tests that compare what was written, sent or received byte for
// byte: the bytes of a chain of message blocks, and bytes as lower-case
// hexadecimal text.

#include <ace/Message_Block.h>

#include <string>

#include "testing/HexText.h"

namespace testing_util {

// Every readable byte over the whole chain.
inline std::string bytesOf(const ACE_Message_Block* chain) {
    std::string bytes;
    for (const ACE_Message_Block* block = chain; block; block = block->cont())
        bytes.append(block->rd_ptr(), block->length());
    return bytes;
}

}  // namespace testing_util

#endif
