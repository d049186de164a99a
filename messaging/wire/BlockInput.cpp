#include "messaging/wire/BlockInput.h"

#include <cstdint>
#include <new>

BlockInput::BlockInput(const ACE_Message_Block& block) {
    const char* bytes = block.rd_ptr();
    if (reinterpret_cast<uintptr_t>(bytes) % ACE_CDR::MAX_ALIGNMENT != 0) {
        aligned_.reset(new (std::nothrow) ACE_Message_Block(block.length() + ACE_CDR::MAX_ALIGNMENT));
        if (!aligned_ || !aligned_->base()) return;
        ACE_CDR::mb_align(aligned_.get());
        aligned_->copy(bytes, block.length());
        bytes = aligned_->rd_ptr();
    }
    if (aligned_ || block.data_block() == nullptr) {
        in_.emplace(bytes, block.length(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
        return;
    }
    // Over the block's own data block, borrowed (DONT_DELETE: its reference
    // count, which other threads may change, is left alone), so that the
    // stream makes no data block of its own for each message.
    const size_t start = static_cast<size_t>(block.rd_ptr() - block.base());
    in_.emplace(block.data_block(), ACE_Message_Block::DONT_DELETE, start, start + block.length(),
                ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
}
