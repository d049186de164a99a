#include "SDK/base/driver/ContextMessage.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/streams/StreamAllocation.h"

#include <ace/Message_Block.h>

namespace kelo {

void openContextMessage(ACE_Message_Block* block, IInputStream** out, const ContextMessageTexts& texts,
                        const char* unit) {
    // The reader's name is made into an argument only for a failure's text.
    if (!block)
        raise(KELO_E_NULL_MESSAGE,
              catalogueText(messageIdOf(KELO_E_NULL_MESSAGE), vor::ArgList{ACE_CString(texts.reader)},
                            "Null message encountered."),
              unit, __LINE__);
    if (block->total_length() == 0)
        raise(KELO_E_EMPTY_MESSAGE,
              catalogueText(messageIdOf(KELO_E_EMPTY_MESSAGE), vor::ArgList{ACE_CString(texts.reader)},
                            "Empty message encountered."),
              unit, __LINE__);
    reportAssertion(out != nullptr, "KELO_NULL_PTR != message", unit, __LINE__);
    if (!out) raise(KELO_E_NULL_ARGUMENT, "message", unit, __LINE__);
    *out = nullptr;
    InterfaceSmartPtr<IInputStream> stream;
    const int32_t allocated = ikeloAllocateInputStream(&stream);
    if (allocated < 0) raiseLastOr(allocated, texts.allocation, unit, __LINE__);
    // The stream reads the context's block in place; the context keeps it.
    static_cast<BaseInputStream*>(stream.get())->setMessageBlock(block);
    *out = stream.detach();
}

}  // namespace kelo
