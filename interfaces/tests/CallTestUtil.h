#ifndef INTERFACES_TESTS_CALLTESTUTIL_H
#define INTERFACES_TESTS_CALLTESTUTIL_H

#include "testing/ByteText.h"
#include "common/memory/RecyclingAllocator.h"
#include "messaging/calls/Call.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace interfacetest {

using testing_util::bytesOf;
using testing_util::hexOf;

// The body a call would send, over all its blocks.
inline std::string bodyOf(const tranzo::Call& call) { return bytesOf(call.getMessageBlock()); }

struct ReleaseBlock {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};
typedef std::unique_ptr<ACE_Message_Block, ReleaseBlock> BlockPtr;

// A received body as the frame reader delivers it: one aligned block;
// with an offset, its bytes start that far past an aligned address.
inline BlockPtr bodyBlock(const std::string& bytes, size_t offset = 0) {
    BlockPtr block(new ACE_Message_Block(bytes.size() + offset + 8));
    ACE_CDR::mb_align(block.get());
    block->rd_ptr(offset);
    block->wr_ptr(offset);
    block->copy(bytes.data(), bytes.size());
    return block;
}

// Leaves this thread's recycled blocks of every size full of the octet, so
// that the buffer a call takes next shows any byte its writers skipped.
inline void fillRecycledBlocks(unsigned char octet) {
    RecyclingAllocator* allocator = RecyclingAllocator::instance();
    for (size_t block = 64; block <= RecyclingAllocator::LARGEST_RECYCLED + 16; block *= 2) {
        std::vector<void*> taken;
        for (int i = 0; i < 4; ++i) {
            taken.push_back(allocator->malloc(block - 16));
            std::memset(taken.back(), octet, block - 16);
        }
        for (void* memory : taken) allocator->free(memory);
    }
}

}  // namespace interfacetest

#endif
