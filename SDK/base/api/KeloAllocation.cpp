#include "SDK/base/core/KeloEntryPoints.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/core/BaseNamedAttributes.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/streams/StreamAllocation.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/driver/ServiceDriver.h"
#include "platform/guard/guard.h"

#include <log4cxx/logger.h>

#include <string>

// The entry points that hand out new objects, the service driver and
// security buffers.
using namespace kelo;

namespace {
const char KELO_ALLOCATION_UNIT[] = "KeloEntryPoints";

// Hands the object's IObjectUnknown to *out; a refused query raises the
// thread's last exception or the query's code with the text.
void handOutUnknown(IObjectUnknown* object, KeloObjectUnknown** out, const char* queryText) {
    const int32_t queried = object->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(out));
    if (queried < 0) raiseLastOr(queried, queryText, KELO_ALLOCATION_UNIT, __LINE__);
}

// A new object of class T through its creation function, as IObjectUnknown.
template <class T, class Interface>
int32_t allocate(KeloObjectUnknown** out, const char* iid, const char* nullText, const char* createText,
                 const char* queryText) {
    return runBoundary(KELO_ALLOCATION_UNIT, __LINE__, [&]() -> int32_t {
        if (!out) raise(KELO_E_NULL_ARGUMENT, nullText, KELO_ALLOCATION_UNIT, __LINE__);
        *out = nullptr;
        InterfaceSmartPtr<Interface> made;
        const int32_t created = CreateInstance<T>(iid, reinterpret_cast<void**>(&made));
        if (created < 0) raiseLastOr(created, createText, KELO_ALLOCATION_UNIT, __LINE__);
        handOutUnknown(made.get(), out, queryText);
        return 0;
    });
}

// An empty stream, reused or new, as IObjectUnknown: its one reference,
// the taker's, becomes the caller's.
template <class Take>
int32_t handOutStream(KeloObjectUnknown** out, const char* nullText, Take take) {
    return runBoundary(KELO_ALLOCATION_UNIT, __LINE__, [&]() -> int32_t {
        if (!out) raise(KELO_E_NULL_ARGUMENT, nullText, KELO_ALLOCATION_UNIT, __LINE__);
        *out = nullptr;
        *out = static_cast<IObjectUnknown*>(take());
        return 0;
    });
}
}  // namespace

extern "C" {

int32_t keloAllocateInputStream(KeloObjectUnknown** stream) {
    return handOutStream(stream, "keloAllocateInputStream.inStream", [] {
        return takeInputStream("keloAllocateInputStream.Create.Instance.newStream", KELO_ALLOCATION_UNIT);
    });
}

int32_t keloAllocateOutputStream(KeloObjectUnknown** stream) {
    return handOutStream(stream, "keloAllocateOutputStream.outStream", [] {
        return takeOutputStream("keloAllocateOutputStream.Create.Instance.newStream", KELO_ALLOCATION_UNIT);
    });
}

int32_t keloAllocateNamedAttributes(KeloObjectUnknown** attributes) {
    return allocate<BaseNamedAttributes, INamedAttributes>(
        attributes, IID_INamedAttributes, "keloAllocateNamedAttributes.attributes",
        "keloAllocateNamedAttributes.Create.Instance.newAttributes",
        "keloAllocateNamedAttributes.newAttributes.QI.IObjectUnknown");
}

int32_t keloGetServiceDriver(KeloObjectUnknown** serviceDriver) {
    return runBoundary(KELO_ALLOCATION_UNIT, __LINE__, [&]() -> int32_t {
        if (!serviceDriver) raise(KELO_E_NULL_ARGUMENT, "serviceDriver", KELO_ALLOCATION_UNIT, __LINE__);
        *serviceDriver = nullptr;
        handOutUnknown(ServiceDriver::instance(), serviceDriver,
                       "keloGetServiceDriver.serviceDriver.QI.IObjectUnknown");
        return 0;
    });
}

int32_t keloAllocateSecurityBuffer(uint32_t size, void** buffer) {
    return runBoundary(KELO_ALLOCATION_UNIT, __LINE__, [&]() -> int32_t {
        if (!buffer) raise(KELO_E_NULL_ARGUMENT, "buff", KELO_ALLOCATION_UNIT, __LINE__);
        *buffer = sec_malloc(size);
        if (!*buffer) {
            static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("api.base.KeloEntryPoints");
            raiseLogged(logger, KELO_E_BUFFER_ALLOCATION,
                        catalogueText(messageIdOf(KELO_E_BUFFER_ALLOCATION),
                                      vor::ArgList{ACE_CString(std::to_string(size).c_str())},
                                      "Buffer Allocation Failed"),
                        KELO_ALLOCATION_UNIT, __LINE__);
        }
        return 0;
    });
}

int32_t keloFreeSecurityBuffer(void* buffer) {
    return runBoundary(KELO_ALLOCATION_UNIT, __LINE__, [&]() -> int32_t {
        if (!buffer) raise(KELO_E_NULL_ARGUMENT, "buff", KELO_ALLOCATION_UNIT, __LINE__);
        sec_free(buffer);
        return 0;
    });
}

}  // extern "C"
