// The natives of the Java KeloTaskInputHandle, KeloTaskOutputHandle and KeloEnumItems.
#include "SDK/java/native/ClientNativeSupport.h"
#include "SDK/base/public/IEnumItems.h"
#include "SDK/base/public/ITaskHandles.h"
#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/NativeHandles.h"

#include <jni.h>

namespace kelojni {
namespace {

const char INPUT[] = "KeloTaskInputHandle";
const char OUTPUT[] = "KeloTaskOutputHandle";
const char ENUM[] = "KeloEnumItems";

using InputHandlePtr = kelo::InterfaceSmartPtr<kelo::ITaskInputHandle2>;
using OutputHandlePtr = kelo::InterfaceSmartPtr<kelo::ITaskOutputHandle>;
using EnumPtr = kelo::InterfaceSmartPtr<kelo::IEnumItems>;

InputHandlePtr inputOf(jlong handle, int line) {
    return referenceOf<kelo::ITaskInputHandle2>(handle, "taskInputHandle", INPUT, line);
}
OutputHandlePtr outputOf(jlong handle, int line) {
    return referenceOf<kelo::ITaskOutputHandle>(handle, "taskOutputHandle", OUTPUT, line);
}
EnumPtr enumOf(jlong handle, int line) { return referenceOf<kelo::IEnumItems>(handle, "enumItems", ENUM, line); }

// The error object as a Java KeloException, returned and not thrown.
jthrowable javaExceptionOf(JNIEnv* env, const ErrorPtr& error, const char* module, int line) {
    jthrowable made = createJavaException(error, env);
    if (!made) raiseNoMemory(env, module, line);
    return made;
}

// The output's message as an input stream.
InputPtr messageOf(kelo::ITaskOutputHandle* output) {
    kelo::InterfaceSmartPtr<kelo::IObjectUnknown> message;
    raiseIfFailed(output->getMessage(&message));
    return queryAs<kelo::IInputStream>(message.get(), __uuidofIInputStream());
}

}  // namespace
}  // namespace kelojni

using namespace kelojni;

extern "C" {

JNIEXPORT jstring JNICALL Java_com_corvane_voralis_kelo_KeloTaskInputHandle_nativeGetId(JNIEnv* env, jclass,
                                                                                       jlong handle) {
    jstring id = nullptr;
    const int32_t code = guarded(INPUT, __LINE__, [&] {
        const char* text = nullptr;
        raiseIfFailed(inputOf(handle, __LINE__)->getId(&text));
        id = javaStringOrNull(env, text, INPUT, __LINE__);
    });
    reportToJava(env, code, INPUT, __LINE__);
    return code < 0 ? nullptr : id;
}

JNIEXPORT jint JNICALL Java_com_corvane_voralis_kelo_KeloTaskInputHandle_nativeGetSubmissionState(JNIEnv* env, jclass,
                                                                                                 jlong handle) {
    int32_t state = 0;
    const int32_t code = guarded(INPUT, __LINE__, [&] { raiseIfFailed(inputOf(handle, __LINE__)->stat(&state)); });
    reportToJava(env, code, INPUT, __LINE__);
    return state;
}

JNIEXPORT jthrowable JNICALL Java_com_corvane_voralis_kelo_KeloTaskInputHandle_nativeGetException(JNIEnv* env, jclass,
                                                                                                 jlong handle) {
    jthrowable made = nullptr;
    const int32_t code = guarded(INPUT, __LINE__, [&] {
        ErrorPtr error;
        raiseIfFailed(inputOf(handle, __LINE__)->getException(&error));
        made = javaExceptionOf(env, error, INPUT, __LINE__);
    });
    reportToJava(env, code, INPUT, __LINE__);
    return code < 0 ? nullptr : made;
}

JNIEXPORT jint JNICALL Java_com_corvane_voralis_kelo_KeloTaskInputHandle_nativeWaitForSubmissionComplete(
    JNIEnv* env, jclass cls, jlong handle, jint timeoutInSeconds, jboolean skipTimeoutCheck, jboolean throwOnFailure) {
    int32_t waited = 0;
    const int32_t code = guarded(INPUT, __LINE__, [&] {
        if (!skipTimeoutCheck && timeoutInSeconds < __constTimeoutMin())
            raiseOutOfRange("timeoutInSeconds", "TaskInputHandle.waitForSubmissionComplete()",
                            "Between 0 and 31556926 inclusive", timeoutInSeconds,
                            "The 'timeoutInSeconds' parameter is invalid.", INPUT, __LINE__);
        waited = inputOf(handle, __LINE__)->waitForCompletion(timeoutInSeconds);
        raiseIfFailed(waited);
    });
    if (code < 0) {
        reportToJava(env, code, INPUT, __LINE__);
        return 0;
    }
    if (waited == 1) return 2;
    const jint state = Java_com_corvane_voralis_kelo_KeloTaskInputHandle_nativeGetSubmissionState(env, cls, handle);
    if (env->ExceptionCheck() || !throwOnFailure || state != kelo::SUBMISSION_FAILED) return state;
    ErrorPtr failure;
    const int32_t got =
        guarded(INPUT, __LINE__, [&] { raiseIfFailed(inputOf(handle, __LINE__)->getException(&failure)); });
    if (got < 0)
        reportToJava(env, got, INPUT, __LINE__);
    else
        throwJavaException(failure, env);
    return state;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloTaskInputHandle_nativeFinalize(JNIEnv*, jclass,
                                                                                       jlong handle) {
    guarded(INPUT, __LINE__, [&] { releaseHandle<kelo::ITaskInputHandle2>(handle); });
}

JNIEXPORT jstring JNICALL Java_com_corvane_voralis_kelo_KeloTaskOutputHandle_nativeGetId(JNIEnv* env, jclass,
                                                                                        jlong handle) {
    jstring id = nullptr;
    const int32_t code = guarded(OUTPUT, __LINE__, [&] {
        const char* text = nullptr;
        raiseIfFailed(outputOf(handle, __LINE__)->getId(&text));
        id = javaStringOrNull(env, text, OUTPUT, __LINE__);
    });
    reportToJava(env, code, OUTPUT, __LINE__);
    return code < 0 ? nullptr : id;
}

JNIEXPORT jboolean JNICALL Java_com_corvane_voralis_kelo_KeloTaskOutputHandle_nativeIsSuccessful(JNIEnv* env, jclass,
                                                                                                jlong handle) {
    bool successful = false;
    const int32_t code =
        guarded(OUTPUT, __LINE__, [&] { raiseIfFailed(outputOf(handle, __LINE__)->isSuccessful(&successful)); });
    reportToJava(env, code, OUTPUT, __LINE__);
    return code >= 0 && successful ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jthrowable JNICALL Java_com_corvane_voralis_kelo_KeloTaskOutputHandle_nativeGetException(JNIEnv* env,
                                                                                                  jclass,
                                                                                                  jlong handle) {
    jthrowable made = nullptr;
    const int32_t code = guarded(OUTPUT, __LINE__, [&] {
        ErrorPtr error;
        raiseIfFailed(outputOf(handle, __LINE__)->getException(&error));
        made = javaExceptionOf(env, error, OUTPUT, __LINE__);
    });
    reportToJava(env, code, OUTPUT, __LINE__);
    return code < 0 ? nullptr : made;
}

JNIEXPORT jbyteArray JNICALL Java_com_corvane_voralis_kelo_KeloTaskOutputHandle_nativeGetTaskOutputObjectBytes(
    JNIEnv* env, jclass, jlong handle) {
    jbyteArray bytes = nullptr;
    const int32_t code = guarded(OUTPUT, __LINE__, [&] {
        InputPtr message = messageOf(outputOf(handle, __LINE__).get());
        bytes = readByteBody(env, message.get(), "TaskOutputHandle.getTaskOutput()",
                             "No data for TaskOutputHandle.getTaskOutput().", OUTPUT, __LINE__);
    });
    reportToJava(env, code, OUTPUT, __LINE__);
    return code < 0 ? nullptr : bytes;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloTaskOutputHandle_nativePopulateMessage(JNIEnv* env, jclass,
                                                                                               jlong handle,
                                                                                               jobject message) {
    const int32_t code = guarded(OUTPUT, __LINE__, [&] {
        if (!message)
            raiseNullReference("TaskOutputHandle.populateTaskOutput()", "message",
                               "Null reference for argument 'message' in method TaskOutputHandle.populateTaskOutput()",
                               OUTPUT, __LINE__);
        InputPtr stream = messageOf(outputOf(handle, __LINE__).get());
        deserializeMessage(env, message, stream, OUTPUT, __LINE__);
    });
    reportToJava(env, code, OUTPUT, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloTaskOutputHandle_nativeFinalize(JNIEnv*, jclass,
                                                                                        jlong handle) {
    guarded(OUTPUT, __LINE__, [&] { releaseHandle<kelo::ITaskOutputHandle>(handle); });
}

JNIEXPORT jlong JNICALL Java_com_corvane_voralis_kelo_KeloEnumItems_nativeGetCount(JNIEnv* env, jclass, jlong handle) {
    int32_t count = 0;
    const int32_t code = guarded(ENUM, __LINE__, [&] { raiseIfFailed(enumOf(handle, __LINE__)->getCount(&count)); });
    reportToJava(env, code, ENUM, __LINE__);
    // The count is unsigned 32-bit: never a negative Java long.
    return code < 0 ? 0 : static_cast<jlong>(static_cast<uint32_t>(count));
}

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloEnumItems_nativeGetNext(JNIEnv* env, jclass,
                                                                                   jlong handle) {
    jobject made = nullptr;
    const int32_t code = guarded(ENUM, __LINE__, [&] {
        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> item;
        const int32_t result = enumOf(handle, __LINE__)->getNext(&item);
        raiseIfFailed(result);
        if (result > 0 || item.isNull()) return;
        auto typed = queryAs<kelo::ITaskOutputHandle>(item.get(), __uuidofITaskOutputHandle());
        made = env->NewObject(JavaLookupService::javaClass(JavaClassId::KeloTaskOutputHandle),
                              JavaLookupService::method(JavaMethodId::TaskOutputHandleInit), handleOf(typed.get()),
                              JNI_TRUE);
        if (!made) raiseNoMemory(env, ENUM, __LINE__);
        typed.take();
    });
    reportToJava(env, code, ENUM, __LINE__);
    return code < 0 ? nullptr : made;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloEnumItems_nativeReset(JNIEnv* env, jclass, jlong handle) {
    const int32_t code = guarded(ENUM, __LINE__, [&] { raiseIfFailed(enumOf(handle, __LINE__)->reset()); });
    reportToJava(env, code, ENUM, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloEnumItems_nativeSkip(JNIEnv* env, jclass, jlong handle,
                                                                             jlong count) {
    const int32_t code = guarded(ENUM, __LINE__, [&] {
        if (count < 0)
            raiseOutOfRange("skipCount", "EnumItems.skip()", "Unsigned long", count,
                            "Invalid value for parameter 'skipCount' in EnumItems.skip()", ENUM, __LINE__);
        // Reaching the end is reported with 1, which is no failure.
        raiseIfFailed(enumOf(handle, __LINE__)->skip(static_cast<int32_t>(static_cast<uint32_t>(count))));
    });
    reportToJava(env, code, ENUM, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloEnumItems_nativeFinalize(JNIEnv*, jclass, jlong handle) {
    guarded(ENUM, __LINE__, [&] { releaseHandle<kelo::IEnumItems>(handle); });
}

}  // extern "C"
