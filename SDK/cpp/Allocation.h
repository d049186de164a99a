#ifndef SDK_CPP_ALLOCATION_H
#define SDK_CPP_ALLOCATION_H

// Inside the C++ API only: new kelobase objects, asked for the interface
// the API holds them by; failures throw KeloException from the source.
#include "SDK/base/public/IDataStreams.h"
#include "SDK/base/public/INamedAttributes.h"
#include "SDK/cpp/KeloInterfaceSmartPtr.h"

namespace kelo {
inline namespace cppapi {

InterfaceSmartPtr<IOutputStream> allocateOutputStream(const char* source);
InterfaceSmartPtr<INamedAttributes> allocateNamedAttributes(const char* source);

// The object asked for the interface (QueryInterface); the result holds its own reference.
template <class I>
InterfaceSmartPtr<I> queryAs(IObjectUnknown* object, const char* iid, const char* source, int line);

}  // namespace cppapi
}  // namespace kelo

#include "SDK/cpp/ApiErrors.h"

namespace kelo {
inline namespace cppapi {

template <class I>
InterfaceSmartPtr<I> queryAs(IObjectUnknown* object, const char* iid, const char* source, int line) {
    if (!object) raiseError(static_cast<int32_t>(0x86004E35u), "NULL object from the library", source, line);
    InterfaceSmartPtr<I> result;
    checked(object->QueryInterface(iid, reinterpret_cast<void**>(&result)), source, line);
    return result;
}

}  // namespace cppapi
}  // namespace kelo

#endif
