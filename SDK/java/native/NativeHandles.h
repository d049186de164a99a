#ifndef SDK_JAVA_NATIVE_NATIVEHANDLES_H
#define SDK_JAVA_NATIVE_NATIVEHANDLES_H

// The handles the Java objects keep: the address of a kelobase interface in
// a Java long, standing for one counted reference the Java object owns.
#include "SDK/cpp/KeloInterfaceSmartPtr.h"
#include "SDK/java/native/JavaErrors.h"

#include <jni.h>

#include <cstdint>

namespace kelojni {

template <class I>
I* pointerOf(jlong handle) {
    return reinterpret_cast<I*>(static_cast<intptr_t>(handle));
}

template <class I>
jlong handleOf(I* pointer) {
    return static_cast<jlong>(reinterpret_cast<intptr_t>(pointer));
}

// The handle's interface with a reference of the call's own; a handle of 0
// fails with 0x86004E35 naming the argument.
template <class I>
kelo::InterfaceSmartPtr<I> referenceOf(jlong handle, const char* argument, const char* module, int line) {
    if (handle == 0) raiseError(E_NULL_ARGUMENT, argument, module, line);
    return kelo::InterfaceSmartPtr<I>(pointerOf<I>(handle));
}

// Gives back the reference the Java object owns; 0 gives back nothing.
template <class I>
void releaseHandle(jlong handle) {
    if (handle) static_cast<kelo::IObjectUnknown*>(pointerOf<I>(handle))->Release();
}

// The object as the interface of the id, with a new reference; a refusal is
// thrown as the thread's last exception.
template <class I>
kelo::InterfaceSmartPtr<I> queryAs(kelo::IObjectUnknown* object, const char* iid) {
    kelo::InterfaceSmartPtr<I> typed;
    raiseIfFailed(object->QueryInterface(iid, reinterpret_cast<void**>(&typed)));
    return typed;
}

}  // namespace kelojni

#endif
