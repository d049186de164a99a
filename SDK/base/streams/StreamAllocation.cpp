#include "SDK/base/streams/StreamAllocation.h"

#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/core/InterfaceIds.h"

namespace kelo {

namespace {
const char STREAM_ALLOCATION_UNIT[] = "KeloInternalUtils";
}  // namespace

int32_t ikeloAllocateInputStream(IInputStream** out) {
    return runBoundary(STREAM_ALLOCATION_UNIT, __LINE__, [&]() -> int32_t {
        if (!out) raise(KELO_E_NULL_ARGUMENT, "ikeloAllocateInputStream.stream", STREAM_ALLOCATION_UNIT, __LINE__);
        *out = nullptr;
        IInputStream* made = nullptr;
        const int32_t result = CreateInstance<BaseInputStream>(IID_IInputStream, reinterpret_cast<void**>(&made));
        if (result < 0) raiseLastOr(result, "Create.Instance.Stream", STREAM_ALLOCATION_UNIT, __LINE__);
        *out = made;
        return 0;
    });
}

int32_t ikeloAllocateOutputStream(IOutputStream** out) {
    return runBoundary(STREAM_ALLOCATION_UNIT, __LINE__, [&]() -> int32_t {
        if (!out) raise(KELO_E_NULL_ARGUMENT, "ikeloAllocateOutputStream.stream", STREAM_ALLOCATION_UNIT, __LINE__);
        *out = nullptr;
        *out = takeOutputStream("ikeloAllocateOutputStream.Create.Instance.Stream", STREAM_ALLOCATION_UNIT);
        return 0;
    });
}

BaseOutputStream* takeOutputStream(const char* createText, const char* unit) {
    if (BaseOutputStream* waiting = BaseOutputStream::takeWaiting()) return waiting;
    IOutputStream* made = nullptr;
    const int32_t result = CreateInstance<BaseOutputStream>(IID_IOutputStream, reinterpret_cast<void**>(&made));
    if (result < 0) raiseLastOr(result, createText, unit, __LINE__);
    return static_cast<BaseOutputStream*>(made);
}

}  // namespace kelo
