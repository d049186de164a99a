#ifndef SDK_JAVA_NATIVE_KELOSESSIONEVENTS_H
#define SDK_JAVA_NATIVE_KELOSESSIONEVENTS_H

#include "SDK/base/public/ITaskHandles.h"
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/KeloCallbackEvent.h"

namespace kelojni {

// A task result for the Java SessionCallback's onResponse: the event holds
// one reference to the output handle until the Java side takes it over.
class KeloSessionResponseEvent : public KeloCallbackEvent {
public:
    KeloSessionResponseEvent(kelo::ITaskOutputHandle* output, jobject javaCallback);
    int32_t process(JNIEnv* env, KeloCallbackThreadSyncObj* syncObj) override;

private:
    kelo::InterfaceSmartPtr<kelo::ITaskOutputHandle> output;
    jobject javaCallback;
};

// A session exception for the Java SessionCallback's onException, by its description.
class KeloSessionExceptionEvent : public KeloCallbackEvent {
public:
    KeloSessionExceptionEvent(kelo::IException* exception, jobject javaCallback);
    int32_t process(JNIEnv* env, KeloCallbackThreadSyncObj* syncObj) override;

private:
    ErrorPtr exception;
    jobject javaCallback;
};

}  // namespace kelojni

#endif
