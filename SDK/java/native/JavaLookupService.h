#ifndef SDK_JAVA_NATIVE_JAVALOOKUPSERVICE_H
#define SDK_JAVA_NATIVE_JAVALOOKUPSERVICE_H

#include <jni.h>

#include <cstdint>

namespace kelojni {

// The Java classes the natives call, in lookup order.
enum class JavaClassId {
    Message,
    KeloTaskInputHandle,
    KeloTaskOutputHandle,
    KeloEnumItems,
    SessionCallback,
    KeloSession,
    KeloConnection,
    KeloException,
    FatalException,
    FailureException,
    ServiceContainer,
    ConnectionSecurityCallback,
    KeloInterruptEvent,
    Throwable,
    Count
};

// Their members, in lookup order.
enum class JavaMethodId {
    MessageSerialize,
    MessageDeserialize,
    TaskInputHandleInit,
    TaskOutputHandleInit,
    EnumItemsInit,
    SessionCallbackOnResponse,
    SessionCallbackOnException,
    SessionInit,
    ConnectionInit,
    KeloExceptionInitMessage,
    KeloExceptionInitCode,
    KeloExceptionInitCause,
    KeloExceptionInitType,
    KeloExceptionGetErrorCode,
    KeloExceptionGetErrorType,
    KeloExceptionIsCustomizedDebugActionApplied,
    ServiceContainerCreateService,
    ServiceContainerDestroyService,
    ServiceContainerBind,
    ServiceContainerUnbind,
    ServiceContainerInvoke,
    ServiceContainerInterruptService,
    SecurityOnGetUsername,
    SecurityOnGetPassword,
    SecurityOnGetAuthname,
    SecurityOnGetTtl,
    InterruptEventInit,
    ThrowableToString,
    ThrowableGetMessage,
    Count
};

// The process-wide cache of the Java classes (as global references) and
// method ids the natives call, filled once so that no call path looks
// anything up. initialize and cleanup are serialised and idempotent; after a
// cleanup the cache can be filled again. Both return 0 or a negative code
// with the error as the thread's last exception.
class JavaLookupService {
public:
    static int32_t initialize(JNIEnv* env);
    static int32_t cleanup(JNIEnv* env);

    static bool isInitialised();
    static jclass javaClass(JavaClassId id);
    static jmethodID method(JavaMethodId id);
    static const char* className(JavaClassId id);

    // How many complete lookups have been made, for tests.
    static int lookupCount();
};

}  // namespace kelojni

#endif
