/*
 * Sets up a little-endian CDR reader over a block's bytes, copying them first if they start
 * unaligned. When that copy cannot be allocated, in_ is left empty.
 */
#include "BlockInput.h"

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
    in_.emplace(bytes, block.length(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
}
