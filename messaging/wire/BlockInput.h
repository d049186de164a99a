#ifndef MESSAGING_BLOCKINPUT_H
#define MESSAGING_BLOCKINPUT_H

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <memory>
#include <optional>

// A little-endian CDR input stream over the readable bytes of one message
// block (not its continuations). CDR alignment counts from the stream's
// first byte, so bytes that do not start on an 8-byte boundary are first
// copied to an aligned place; aligned bytes are read where they are.
class BlockInput {
public:
    explicit BlockInput(const ACE_Message_Block& block);
    BlockInput(const BlockInput&) = delete;
    BlockInput& operator=(const BlockInput&) = delete;

    // Null when memory ran out.
    ACE_InputCDR* stream() { return in_ ? &*in_ : nullptr; }

private:
    struct Release {
        void operator()(ACE_Message_Block* block) const { block->release(); }
    };
    std::unique_ptr<ACE_Message_Block, Release> aligned_;
    // In place: one made per received message, no heap block of its own.
    std::optional<ACE_InputCDR> in_;
};

#endif
