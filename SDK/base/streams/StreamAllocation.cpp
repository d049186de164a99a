#include "StreamAllocation.h"

#include "BaseInputStream.h"
#include "BaseOutputStream.h"
#include "InterfaceIds.h"

namespace kelo {

namespace {
const char STREAM_ALLOCATION_UNIT[] = "KeloInternalUtils";

template <class Stream, class Interface>
int32_t allocate(Interface** out, const char* iid, const char* nullText, const char* createText) {
    return runBoundary(STREAM_ALLOCATION_UNIT, __LINE__, [&]() -> int32_t {
        if (!out) raise(KELO_E_NULL_ARGUMENT, nullText, STREAM_ALLOCATION_UNIT, __LINE__);
        *out = nullptr;
        Interface* made = nullptr;
        int32_t result = CreateInstance<Stream>(iid, reinterpret_cast<void**>(&made));
        if (result < 0) raiseLastOr(result, createText, STREAM_ALLOCATION_UNIT, __LINE__);
        *out = made;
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

}  // namespace kelo
