#include "SDK/base/driver/ContextMessage.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/streams/StreamAllocation.h"

#include <ace/Message_Block.h>

#include <atomic>
#include <new>

namespace kelo {

// A slot's stream: the Release that ends its count hands it back to the
// slot instead of deleting it, unless the slot has gone meanwhile.
class ReusedInputStream : public BaseInputStream {
public:
    enum State { WAITING, HELD, ORPHANED };

    // Made for a caller: held, counted once.
    ReusedInputStream() = default;

    // From waiting to held, counted once; false while a holder still has it.
    bool takeBack() {
        int expected = WAITING;
        if (!state_.compare_exchange_strong(expected, HELD, std::memory_order_acquire)) return false;
        AddRef();
        return true;
    }
    // The slot goes: a waiting stream goes now, a held one with its last reference.
    void orphan() {
        int expected = HELD;
        if (!state_.compare_exchange_strong(expected, ORPHANED, std::memory_order_acq_rel)) delete this;
    }

protected:
    void destroy() override {
        // Nothing of the last message stays while the stream waits.
        setMessageBlock(nullptr);
        int expected = HELD;
        if (!state_.compare_exchange_strong(expected, WAITING, std::memory_order_acq_rel)) delete this;
    }

private:
    std::atomic<int> state_{HELD};
};

ContextStreamSlot::~ContextStreamSlot() {
    if (stream_) stream_->orphan();
}

BaseInputStream* ContextStreamSlot::take() {
    if (!stream_) {
        stream_ = new (std::nothrow) ReusedInputStream();
        return stream_;
    }
    return stream_->takeBack() ? stream_ : nullptr;
}

void openContextMessage(ACE_Message_Block* block, IInputStream** out, const ContextMessageTexts& texts,
                        const char* unit, ContextStreamSlot* slot) {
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
    BaseInputStream* reused = slot ? slot->take() : nullptr;
    if (reused) {
        *&stream = reused;  // counted for the caller already
    } else {
        const int32_t allocated = ikeloAllocateInputStream(&stream);
        if (allocated < 0) raiseLastOr(allocated, texts.allocation, unit, __LINE__);
    }
    // The stream reads the context's block in place; the context keeps it.
    static_cast<BaseInputStream*>(stream.get())->setMessageBlock(block);
    *out = stream.detach();
}

}  // namespace kelo
