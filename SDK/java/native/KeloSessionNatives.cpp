// The natives of the Java KeloSession: task submission, output fetch, close.
#include "SDK/java/native/CallbackProxyHolder.h"
#include "SDK/java/native/ClientNativeSupport.h"
#include "SDK/base/public/IEnumItems.h"
#include "SDK/base/public/INamedAttributes.h"
#include "SDK/base/public/ISession.h"
#include "SDK/base/public/ITaskHandles.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaSessionCallbackProxy.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/NativeHandles.h"

#include <jni.h>

#include <functional>

namespace kelojni {
namespace {

const char KELO_SESSION_NATIVES_MODULE[] = "KeloSession";
const char TIMEOUT_RANGE[] = "Between 0 and 31556926 inclusive";

using SessionPtr = kelo::InterfaceSmartPtr<kelo::ISession3>;

SessionPtr keloSessionNativesSessionOf(jlong handle, int line) { return referenceOf<kelo::ISession3>(handle, "session", KELO_SESSION_NATIVES_MODULE, line); }

// Submits the filled stream and hands the new task input handle to Java.
jobject submit(JNIEnv* env, jlong handle, jboolean priority, jlong attributesHandle,
               const std::function<void(kelo::IOutputStream*)>& fill) {
    jobject made = nullptr;
    const int32_t code = guarded(KELO_SESSION_NATIVES_MODULE, __LINE__, [&] {
        OutputPtr input = newOutputStream();
        fill(input.get());
        kelo::InterfaceSmartPtr<kelo::INamedAttributes> attributes;
        if (attributesHandle) attributes = pointerOf<kelo::INamedAttributes>(attributesHandle);
        SessionPtr session = keloSessionNativesSessionOf(handle, __LINE__);
        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> submitted;
        raiseIfFailed(
            session->sendTaskInputWithPriority(input.get(), priority != JNI_FALSE, attributes.get(), &submitted));
        auto typed = queryAs<kelo::ITaskInputHandle2>(submitted.get(), __uuidofITaskInputHandle2());
        made = env->NewObject(JavaLookupService::javaClass(JavaClassId::KeloTaskInputHandle),
                              JavaLookupService::method(JavaMethodId::TaskInputHandleInit), handleOf(typed.get()),
                              JNI_TRUE);
        if (!made) raiseNoMemory(env, KELO_SESSION_NATIVES_MODULE, __LINE__);
        typed.take();
    });
    reportToJava(env, code, KELO_SESSION_NATIVES_MODULE, __LINE__);
    return code < 0 ? nullptr : made;
}

}  // namespace
}  // namespace kelojni

using namespace kelojni;

extern "C" {

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloSession_nativeSendTaskInput(JNIEnv* env, jclass,
                                                                                      jlong handle, jobject taskInput,
                                                                                      jboolean priority,
                                                                                      jlong attributes) {
    if (!taskInput) {
        const int32_t code = guarded(KELO_SESSION_NATIVES_MODULE, __LINE__, [&] {
            raiseNullReference("Session.sendTaskInput()", "taskInput",
                               "Null reference for argument 'taskInput' in method Session.sendTaskInput()", KELO_SESSION_NATIVES_MODULE,
                               __LINE__);
        });
        reportToJava(env, code, KELO_SESSION_NATIVES_MODULE, __LINE__);
        return nullptr;
    }
    return submit(env, handle, priority, attributes,
                  [&](kelo::IOutputStream* stream) { serializeMessage(env, taskInput, stream, KELO_SESSION_NATIVES_MODULE, __LINE__); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloSession_nativeSendTaskInputBytes(
    JNIEnv* env, jclass, jlong handle, jbyteArray taskInput, jboolean priority, jlong attributes) {
    // A null array is refused as the message form refuses a null message.
    if (!taskInput) return Java_com_corvane_voralis_kelo_KeloSession_nativeSendTaskInput(env, nullptr, handle, nullptr,
                                                                                         priority, attributes);
    return submit(env, handle, priority, attributes,
                  [&](kelo::IOutputStream* stream) { writeByteBody(env, stream, taskInput, KELO_SESSION_NATIVES_MODULE, __LINE__); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloSession_nativeFetchTaskOutput(JNIEnv* env, jclass,
                                                                                        jlong handle, jlong countMax,
                                                                                        jint timeoutInSeconds,
                                                                                        jboolean skipTimeoutCheck) {
    jobject made = nullptr;
    const int32_t code = guarded(KELO_SESSION_NATIVES_MODULE, __LINE__, [&] {
        if (countMax < 0)
            raiseOutOfRange("countMax", "Session.fetchTaskOutput()", "Unsigned long", countMax,
                            "The 'countMax' parameter is invalid.", KELO_SESSION_NATIVES_MODULE, __LINE__);
        if (!skipTimeoutCheck && timeoutInSeconds < __constTimeoutMin())
            raiseOutOfRange("timeoutInSeconds", "Session.fetchTaskOutput()", TIMEOUT_RANGE, timeoutInSeconds,
                            "The 'timeoutInSeconds' parameter is invalid.", KELO_SESSION_NATIVES_MODULE, __LINE__);
        SessionPtr session = keloSessionNativesSessionOf(handle, __LINE__);
        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> outputs;
        raiseIfFailed(session->fetchTaskOutput(static_cast<uint32_t>(countMax), timeoutInSeconds, &outputs));
        auto typed = queryAs<kelo::IEnumItems>(outputs.get(), __uuidofIEnumItems());
        made = env->NewObject(JavaLookupService::javaClass(JavaClassId::KeloEnumItems),
                              JavaLookupService::method(JavaMethodId::EnumItemsInit), handleOf(typed.get()), JNI_TRUE);
        if (!made) raiseNoMemory(env, KELO_SESSION_NATIVES_MODULE, __LINE__);
        typed.take();
    });
    reportToJava(env, code, KELO_SESSION_NATIVES_MODULE, __LINE__);
    return code < 0 ? nullptr : made;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloSession_nativeClose(JNIEnv* env, jclass, jlong handle,
                                                                            jlong closeFlags) {
    const int32_t code = guarded(KELO_SESSION_NATIVES_MODULE, __LINE__, [&] {
        raiseIfFailed(keloSessionNativesSessionOf(handle, __LINE__)->close(static_cast<int32_t>(static_cast<uint32_t>(closeFlags)), -1));
    });
    reportToJava(env, code, KELO_SESSION_NATIVES_MODULE, __LINE__);
}

JNIEXPORT jstring JNICALL Java_com_corvane_voralis_kelo_KeloSession_nativeGetId(JNIEnv* env, jclass, jlong handle) {
    jstring id = nullptr;
    const int32_t code = guarded(KELO_SESSION_NATIVES_MODULE, __LINE__, [&] {
        const char* text = nullptr;
        raiseIfFailed(keloSessionNativesSessionOf(handle, __LINE__)->getId(&text));
        id = javaStringOrNull(env, text, KELO_SESSION_NATIVES_MODULE, __LINE__);
    });
    reportToJava(env, code, KELO_SESSION_NATIVES_MODULE, __LINE__);
    return code < 0 ? nullptr : id;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloSession_nativeFreeCallback(JNIEnv* env, jclass,
                                                                                   jlong callbackHandle) {
    guarded(KELO_SESSION_NATIVES_MODULE, __LINE__, [&] { freeCallbackProxy<JavaSessionCallbackProxy>(env, callbackHandle); });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloSession_nativeFinalize(JNIEnv*, jclass, jlong handle) {
    guarded(KELO_SESSION_NATIVES_MODULE, __LINE__, [&] { releaseHandle<kelo::ISession3>(handle); });
}

}  // extern "C"
