#ifndef MESSAGING_TESTS_CDRTESTUTIL_H
#define MESSAGING_TESTS_CDRTESTUTIL_H

#include "testing/ByteText.h"
#include "common/memory/ZeroFilledAllocator.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <memory>
#include <string>

namespace cdr_test {

// A little-endian output stream whose alignment bytes are zeros, so that
// encodings can be compared byte for byte.
inline std::unique_ptr<ACE_OutputCDR> newOutput() {
    return std::make_unique<ACE_OutputCDR>(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN,
                                           ZeroFilledAllocator::instance(), nullptr, nullptr, 256, 1, 2);
}

using testing_util::bytesOf;
using testing_util::hexOf;

// Every byte written, over all blocks of the stream.
inline std::string bytesOf(const ACE_OutputCDR& out) { return bytesOf(out.begin()); }

// A new block holding a copy of the bytes, exactly their size.
inline ACE_Message_Block* blockOf(const std::string& bytes) {
    ACE_Message_Block* block = new ACE_Message_Block(bytes.size());
    block->copy(bytes.data(), bytes.size());
    return block;
}

// An input stream over a copy of the bytes in a buffer of exactly their
// size (so a read past the end is caught by a memory checker), aligned as
// a received body is.
class Input {
public:
    explicit Input(const std::string& bytes) : buffer_(new char[bytes.size() ? bytes.size() : 1]) {
        bytes.copy(buffer_.get(), bytes.size());
        in_ = std::make_unique<ACE_InputCDR>(buffer_.get(), bytes.size(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
    }
    ACE_InputCDR& operator*() { return *in_; }
    ACE_InputCDR* operator->() { return in_.get(); }

private:
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<ACE_InputCDR> in_;
};

}  // namespace cdr_test

#endif
