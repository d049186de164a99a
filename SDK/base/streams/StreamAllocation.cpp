#include "SDK/base/streams/StreamAllocation.h"

#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/core/InterfaceIds.h"

namespace kelo {

namespace {
const char STREAM_ALLOCATION_UNIT[] = "KeloInternalUtils";

template <class Stream, class Interface>
Stream* takeStream(const char* iid, const char* createText, const char* unit) {
    if (Stream* waiting = Stream::takeWaiting()) return waiting;
    Interface* made = nullptr;
    const int32_t result = CreateInstance<Stream>(iid, reinterpret_cast<void**>(&made));
    if (result < 0) raiseLastOr(result, createText, unit, __LINE__);
    return static_cast<Stream*>(made);
}

template <class Stream, class Interface>
int32_t allocate(Interface** out, const char* iid, const char* nullText, const char* createText) {
    return runBoundary(STREAM_ALLOCATION_UNIT, __LINE__, [&]() -> int32_t {
        if (!out) raise(KELO_E_NULL_ARGUMENT, nullText, STREAM_ALLOCATION_UNIT, __LINE__);
        *out = nullptr;
        *out = takeStream<Stream, Interface>(iid, createText, STREAM_ALLOCATION_UNIT);
        return 0;
    });
}
}  // namespace

int32_t ikeloAllocateInputStream(IInputStream** out) {
    return allocate<BaseInputStream>(out, IID_IInputStream, "ikeloAllocateInputStream.stream",
                                     "Create.Instance.Stream");
}

int32_t ikeloAllocateOutputStream(IOutputStream** out) {
    return allocate<BaseOutputStream>(out, IID_IOutputStream, "ikeloAllocateOutputStream.stream",
                                      "ikeloAllocateOutputStream.Create.Instance.Stream");
}

BaseInputStream* takeInputStream(const char* createText, const char* unit) {
    return takeStream<BaseInputStream, IInputStream>(IID_IInputStream, createText, unit);
}

BaseOutputStream* takeOutputStream(const char* createText, const char* unit) {
    return takeStream<BaseOutputStream, IOutputStream>(IID_IOutputStream, createText, unit);
}

}  // namespace kelo
