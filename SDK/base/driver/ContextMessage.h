#ifndef SDK_BASE_CONTEXTMESSAGE_H
#define SDK_BASE_CONTEXTMESSAGE_H

#include "SDK/base/public/IDataStreams.h"

class ACE_Message_Block;

namespace kelo {

// The texts of one context reader: the parameter of its catalogue messages
// ("SessionContext.getCommonData") and the description of its allocation.
struct ContextMessageTexts {
    const char* reader;
    const char* allocation;
};

// The one way a context hands out the message it holds (the caller holds
// its object lock): a new input stream over the block, which the context
// keeps. No block raises 0x86004E92, an empty one 0x86004E93, each with the
// reader's name; a null out pointer is reported and raises 0x86004E35.
void openContextMessage(ACE_Message_Block* block, IInputStream** out, const ContextMessageTexts& texts,
                        const char* unit);

}  // namespace kelo

#endif
