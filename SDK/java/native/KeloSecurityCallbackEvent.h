#ifndef SDK_JAVA_NATIVE_KELOSECURITYCALLBACKEVENT_H
#define SDK_JAVA_NATIVE_KELOSECURITYCALLBACKEVENT_H

#include "SDK/java/native/KeloCallbackEvent.h"

#include <cstdint>

namespace kelojni {

// One credential item: a buffer from keloAllocateSecurityBuffer, which goes
// to kelobase, and its byte count. Deleting the package leaves the buffer.
class SecurityCallbackThreadPackage : public KeloCallbackPackage {
public:
    SecurityCallbackThreadPackage(void* buffer, int32_t length) : buffer(buffer), length(length) {}
    void* buffer;
    int32_t length;
};

// A credential request for the Java ConnectionSecurityCallback: kinds 1 to 4
// call onGetUsername, onGetAuthname, onGetPassword, onGetTtl; the answer, as
// UTF-8, is left as a package. A method that throws raises 0x86005117.
class KeloSecurityCallbackEvent : public KeloCallbackEvent {
public:
    KeloSecurityCallbackEvent(jobject javaCallback, int32_t kind);
    int32_t process(JNIEnv* env, KeloCallbackThreadSyncObj* syncObj) override;

    // Whether the kind names a Java method.
    bool hasMethod() const { return methodName[0] != '\0'; }

private:
    jobject javaCallback;
    const char* methodName = "";
    const char* methodSignature = "";
    jmethodID methodId = nullptr;
};

}  // namespace kelojni

#endif
