// The natives of the Java KeloServiceContext, KeloSessionContext and
// KeloTaskContext: the driver's contexts behind the handles the service
// events hand to Java.
#include "SDK/java/native/ClientNativeSupport.h"
#include "SDK/base/public/IServiceContext.h"
#include "SDK/base/public/ISessionContext.h"
#include "SDK/base/public/ITaskContext.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/NativeHandles.h"

#include <jni.h>

namespace kelojni {
namespace {

const char SERVICE[] = "KeloServiceContext";
const char SERVICE_CONTEXT_NATIVES_SESSION[] = "KeloSessionContext";
const char SERVICE_CONTEXT_NATIVES_TASK[] = "KeloTaskContext";

using ServicePtr = kelo::InterfaceSmartPtr<kelo::IServiceContext2>;
using SessionPtr = kelo::InterfaceSmartPtr<kelo::ISessionContext>;
using TaskPtr = kelo::InterfaceSmartPtr<kelo::ITaskContext>;

ServicePtr serviceOf(jlong handle, int line) {
    return referenceOf<kelo::IServiceContext2>(handle, "serviceContext", SERVICE, line);
}
SessionPtr serviceContextNativesSessionOf(jlong handle, int line) {
    return referenceOf<kelo::ISessionContext>(handle, "sessionContext", SERVICE_CONTEXT_NATIVES_SESSION, line);
}
TaskPtr taskOf(jlong handle, int line) { return referenceOf<kelo::ITaskContext>(handle, "taskContext", SERVICE_CONTEXT_NATIVES_TASK, line); }

// A text getter of a context: its text as a Java string, null for none.
template <class Getter>
jstring textOf(JNIEnv* env, const char* module, Getter&& getter) {
    jstring made = nullptr;
    const int32_t code = guarded(module, __LINE__, [&] {
        const char* text = nullptr;
        raiseIfFailed(getter(&text));
        made = javaStringOrNull(env, text, module, __LINE__);
    });
    reportToJava(env, code, module, __LINE__);
    return code < 0 ? nullptr : made;
}

template <class Body>
void run(JNIEnv* env, const char* module, Body&& body) {
    reportToJava(env, guarded(module, __LINE__, body), module, __LINE__);
}

// The session's common data or the task's input into a Java Message.
template <class Getter>
void populate(JNIEnv* env, jobject message, const char* method, const char* fallback, const char* module,
              Getter&& getStream) {
    run(env, module, [&] {
        if (!message) raiseNullReference(method, "message", fallback, module, __LINE__);
        InputPtr stream;
        raiseIfFailed(getStream(&stream));
        deserializeMessage(env, message, stream, module, __LINE__);
    });
}

template <class Getter>
jbyteArray bytesOf(JNIEnv* env, const char* method, const char* fallback, const char* module, Getter&& getStream) {
    jbyteArray bytes = nullptr;
    const int32_t code = guarded(module, __LINE__, [&] {
        InputPtr stream;
        raiseIfFailed(getStream(&stream));
        bytes = readByteBody(env, stream.get(), method, fallback, module, __LINE__);
    });
    reportToJava(env, code, module, __LINE__);
    return code < 0 ? nullptr : bytes;
}

}  // namespace
}  // namespace kelojni

using namespace kelojni;

#define SERVICE_TEXT(native, operation)                                                                        \
    JNIEXPORT jstring JNICALL Java_com_corvane_voralis_kelo_KeloServiceContext_##native(JNIEnv* env, jclass,     \
                                                                                         jlong handle) {        \
        return textOf(env, SERVICE, [&](const char** text) { return serviceOf(handle, __LINE__)->operation(text); }); \
    }

extern "C" {

SERVICE_TEXT(nativeGetServiceName, getServiceName)
SERVICE_TEXT(nativeGetApplicationName, getApplicationName)
SERVICE_TEXT(nativeGetConsumerId, getConsumerId)
SERVICE_TEXT(nativeGetDeployDirectory, getDeployDirectory)
SERVICE_TEXT(nativeGetLogDirectory, getLogDirectory)

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloServiceContext_nativeSetControlCode(JNIEnv* env, jclass,
                                                                                            jlong handle, jint code) {
    run(env, SERVICE, [&] { raiseIfFailed(serviceOf(handle, __LINE__)->setControlCode(code)); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloServiceContext_nativeGetLastInterruptEvent(JNIEnv* env,
                                                                                                     jclass,
                                                                                                     jlong handle) {
    jobject made = nullptr;
    const int32_t code = guarded(SERVICE, __LINE__, [&] {
        int32_t kind = 0;
        int32_t second = 0;
        raiseIfFailed(serviceOf(handle, __LINE__)->getLastInterruptEvent(&kind, &second));
        made = env->NewObject(JavaLookupService::javaClass(JavaClassId::KeloInterruptEvent),
                              JavaLookupService::method(JavaMethodId::InterruptEventInit),
                              static_cast<jlong>(static_cast<uint32_t>(second)), static_cast<jint>(kind));
        if (!made) raiseNoMemory(env, SERVICE, __LINE__);
    });
    reportToJava(env, code, SERVICE, __LINE__);
    return code < 0 ? nullptr : made;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloServiceContext_nativeFinalize(JNIEnv*, jclass, jlong handle) {
    guarded(SERVICE, __LINE__, [&] { releaseHandle<kelo::IServiceContext2>(handle); });
}

JNIEXPORT jstring JNICALL Java_com_corvane_voralis_kelo_KeloSessionContext_nativeGetSessionId(JNIEnv* env, jclass,
                                                                                             jlong handle) {
    return textOf(env, SERVICE_CONTEXT_NATIVES_SESSION, [&](const char** text) { return serviceContextNativesSessionOf(handle, __LINE__)->getSessionId(text); });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloSessionContext_nativePopulateCommonData(JNIEnv* env, jclass,
                                                                                                jlong handle,
                                                                                                jobject message) {
    populate(env, message, "SessionContext.populateCommonData()",
             "Null reference for argument 'message' in method SessionContext.populateCommonData()", SERVICE_CONTEXT_NATIVES_SESSION,
             [&](kelo::IInputStream** stream) { return serviceContextNativesSessionOf(handle, __LINE__)->getCommonData(stream); });
}

JNIEXPORT jbyteArray JNICALL Java_com_corvane_voralis_kelo_KeloSessionContext_nativeGetCommonDataBytes(JNIEnv* env,
                                                                                                     jclass,
                                                                                                     jlong handle) {
    return bytesOf(env, "SessionContext.getCommonData()", "No data for SessionContext.getCommonData().", SERVICE_CONTEXT_NATIVES_SESSION,
                   [&](kelo::IInputStream** stream) { return serviceContextNativesSessionOf(handle, __LINE__)->getCommonData(stream); });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloSessionContext_nativeDiscardCommonData(JNIEnv* env, jclass,
                                                                                               jlong handle) {
    run(env, SERVICE_CONTEXT_NATIVES_SESSION, [&] { raiseIfFailed(serviceContextNativesSessionOf(handle, __LINE__)->discardCommonData()); });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloSessionContext_nativeDeleteSessionContext(JNIEnv*, jclass,
                                                                                                  jlong handle) {
    guarded(SERVICE_CONTEXT_NATIVES_SESSION, __LINE__, [&] { releaseHandle<kelo::ISessionContext>(handle); });
}

JNIEXPORT jstring JNICALL Java_com_corvane_voralis_kelo_KeloTaskContext_nativeGetSessionId(JNIEnv* env, jclass,
                                                                                          jlong handle) {
    return textOf(env, SERVICE_CONTEXT_NATIVES_TASK, [&](const char** text) { return taskOf(handle, __LINE__)->getSessionId(text); });
}

JNIEXPORT jstring JNICALL Java_com_corvane_voralis_kelo_KeloTaskContext_nativeGetTaskId(JNIEnv* env, jclass,
                                                                                       jlong handle) {
    return textOf(env, SERVICE_CONTEXT_NATIVES_TASK, [&](const char** text) { return taskOf(handle, __LINE__)->getTaskId(text); });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloTaskContext_nativePopulateTaskInput(JNIEnv* env, jclass,
                                                                                            jlong handle,
                                                                                            jobject message) {
    populate(env, message, "TaskContext.populateTaskInput()",
             "Null reference for argument 'message' in method TaskContext.populateTaskInput()", SERVICE_CONTEXT_NATIVES_TASK,
             [&](kelo::IInputStream** stream) { return taskOf(handle, __LINE__)->getInputMessage(stream); });
}

JNIEXPORT jbyteArray JNICALL Java_com_corvane_voralis_kelo_KeloTaskContext_nativeGetInputObjectBytes(JNIEnv* env,
                                                                                                    jclass,
                                                                                                    jlong handle) {
    return bytesOf(env, "TaskContext.getTaskInput()", "No data for TaskContext.getTaskInput().", SERVICE_CONTEXT_NATIVES_TASK,
                   [&](kelo::IInputStream** stream) { return taskOf(handle, __LINE__)->getInputMessage(stream); });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloTaskContext_nativeSetTaskOutput(JNIEnv* env, jclass,
                                                                                        jlong handle,
                                                                                        jobject message) {
    run(env, SERVICE_CONTEXT_NATIVES_TASK, [&] {
        if (!message)
            raiseNullReference("TaskContext.setTaskOutput()", "outMsg",
                               "Null reference for argument 'outMsg' in method TaskContext.setTaskOutput()", SERVICE_CONTEXT_NATIVES_TASK,
                               __LINE__);
        TaskPtr task = taskOf(handle, __LINE__);
        OutputPtr output = newOutputStream();
        serializeMessage(env, message, output.get(), SERVICE_CONTEXT_NATIVES_TASK, __LINE__);
        raiseIfFailed(task->setOutputMessage(output.get()));
    });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloTaskContext_nativeSetOutputObjectBytes(JNIEnv* env, jclass,
                                                                                               jlong handle,
                                                                                               jbyteArray bytes) {
    run(env, SERVICE_CONTEXT_NATIVES_TASK, [&] {
        if (!bytes)
            raiseNullReference("TaskContext.setTaskOutput()", "outArray",
                               "Null reference for argument 'outArray' in method TaskContext.setTaskOutput()", SERVICE_CONTEXT_NATIVES_TASK,
                               __LINE__);
        TaskPtr task = taskOf(handle, __LINE__);
        OutputPtr output = newOutputStream();
        writeByteBody(env, output.get(), bytes, SERVICE_CONTEXT_NATIVES_TASK, __LINE__);
        raiseIfFailed(task->setOutputMessage(output.get()));
    });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloTaskContext_nativeDiscardTaskInput(JNIEnv* env, jclass,
                                                                                           jlong handle) {
    run(env, SERVICE_CONTEXT_NATIVES_TASK, [&] { raiseIfFailed(taskOf(handle, __LINE__)->discardTaskInput()); });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloTaskContext_nativeDeleteTaskContext(JNIEnv*, jclass,
                                                                                            jlong handle) {
    guarded(SERVICE_CONTEXT_NATIVES_TASK, __LINE__, [&] { releaseHandle<kelo::ITaskContext>(handle); });
}

}  // extern "C"
