#include "SDK/java/native/KeloSessionEvents.h"

#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaText.h"

namespace kelojni {

KeloSessionResponseEvent::KeloSessionResponseEvent(kelo::ITaskOutputHandle* output, jobject javaCallback)
    : output(output), javaCallback(javaCallback) {}

int32_t KeloSessionResponseEvent::process(JNIEnv* env, KeloCallbackThreadSyncObj*) {
    // The reference goes to the Java side with the handle.
    kelo::ITaskOutputHandle* handle = output.take();
    env->CallVoidMethod(javaCallback, JavaLookupService::method(JavaMethodId::SessionCallbackOnResponse),
                        static_cast<jlong>(reinterpret_cast<intptr_t>(handle)), JNI_TRUE);
    if (jthrowable thrown = env->ExceptionOccurred()) {
        std::string dropped;
        describeJavaThrowable(thrown, env, dropped);
        env->DeleteLocalRef(thrown);
    }
    return 0;
}

KeloSessionExceptionEvent::KeloSessionExceptionEvent(kelo::IException* exception, jobject javaCallback)
    : exception(exception), javaCallback(javaCallback) {}

int32_t KeloSessionExceptionEvent::process(JNIEnv* env, KeloCallbackThreadSyncObj*) {
    std::string description;
    getExceptionDescription(exception, description);
    jstring text = newJavaString(env, description);
    if (!text) raiseNoMemory(env, "KeloSessionExceptionEvent", __LINE__);
    env->CallVoidMethod(javaCallback, JavaLookupService::method(JavaMethodId::SessionCallbackOnException), text);
    if (jthrowable thrown = env->ExceptionOccurred()) {
        std::string dropped;
        describeJavaThrowable(thrown, env, dropped);
        env->DeleteLocalRef(thrown);
    }
    env->DeleteLocalRef(text);
    exception.release();
    return 0;
}

}  // namespace kelojni
