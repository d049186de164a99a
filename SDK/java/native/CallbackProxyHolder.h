#ifndef SDK_JAVA_NATIVE_CALLBACKPROXYHOLDER_H
#define SDK_JAVA_NATIVE_CALLBACKPROXYHOLDER_H

#include "SDK/java/native/ClientNativeSupport.h"
#include "SDK/java/native/NativeHandles.h"

#include <jni.h>

namespace kelojni {

// The callback proxy a connect or session native makes for a Java callback,
// until it is handed to the new Java object. One never handed over is
// deleted with its global reference: the native that made it has by then
// closed whatever kelobase object could still call it.
template <class Proxy>
class CallbackProxyHolder {
public:
    // No proxy when the Java callback is null.
    CallbackProxyHolder(JNIEnv* env, jobject javaCallback, const char* module, int line) : env(env) {
        if (javaCallback) proxy = new Proxy(newGlobalRef(env, javaCallback, module, line));
    }
    ~CallbackProxyHolder() {
        if (!proxy) return;
        proxy->release(env);
        delete proxy;
    }
    CallbackProxyHolder(const CallbackProxyHolder&) = delete;
    CallbackProxyHolder& operator=(const CallbackProxyHolder&) = delete;

    Proxy* get() const { return proxy; }
    jlong handle() const { return handleOf(proxy); }
    // The Java object owns it now.
    void handOver() { proxy = nullptr; }

private:
    JNIEnv* env;
    Proxy* proxy = nullptr;
};

// Deletes a proxy the Java object owned (nativeFreeCallback); 0 does nothing.
template <class Proxy>
void freeCallbackProxy(JNIEnv* env, jlong handle) {
    Proxy* proxy = pointerOf<Proxy>(handle);
    if (!proxy) return;
    proxy->release(env);
    delete proxy;
}

}  // namespace kelojni

#endif
