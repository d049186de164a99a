#ifndef SDK_BASE_CONTEXTMESSAGE_H
#define SDK_BASE_CONTEXTMESSAGE_H

#include "SDK/base/public/IDataStreams.h"

class ACE_Message_Block;

namespace kelo {

class BaseInputStream;
class ReusedInputStream;

// The texts of one context reader: the parameter of its catalogue messages
// ("SessionContext.getCommonData") and the description of its allocation.
struct ContextMessageTexts {
    const char* reader;
    const char* allocation;
};

// One input stream a context hands out for every message it holds, instead
// of a new one each time: once its holder lets the last reference go, the
// stream lets its block go and waits to be handed out again. While a holder
// still has it, the context makes a new stream as before. Taken under the
// context's lock; the last reference may go on any thread.
class ContextStreamSlot {
public:
    ContextStreamSlot() = default;
    // A waiting stream goes with the slot; one still held goes with its last reference.
    ~ContextStreamSlot();
    ContextStreamSlot(const ContextStreamSlot&) = delete;
    ContextStreamSlot& operator=(const ContextStreamSlot&) = delete;

    // The slot's stream, counted once for the caller, or null while it is
    // held (or memory ran out).
    BaseInputStream* take();

private:
    ReusedInputStream* stream_ = nullptr;
};

// The one way a context hands out the message it holds (the caller holds
// its object lock): an input stream over the block, which the context
// keeps; the slot's stream when it is free, else a new one. No block raises
// 0x86004E92, an empty one 0x86004E93, each with the reader's name; a null
// out pointer is reported and raises 0x86004E35.
void openContextMessage(ACE_Message_Block* block, IInputStream** out, const ContextMessageTexts& texts,
                        const char* unit, ContextStreamSlot* slot = nullptr);

}  // namespace kelo

#endif
