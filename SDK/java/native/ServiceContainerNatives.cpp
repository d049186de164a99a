// The natives of the Java ServiceContainer: running it under the service
// driver, and storing an error as the thread's last one.
#include "SDK/java/native/ClientNativeSupport.h"
#include "SDK/base/driver/IServiceDriver.h"
#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaServiceContainerProxy.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/NativeHandles.h"

#include <jni.h>

#include <memory>

namespace kelojni {
namespace {

const char SERVICE_CONTAINER_NATIVES_MODULE[] = "ServiceContainer";
// The driver's loop ends with this code when the service is over normally.
constexpr int32_t SERVICE_ENDED = static_cast<int32_t>(0x86004EAEu);

}  // namespace
}  // namespace kelojni

using namespace kelojni;

extern "C" {

JNIEXPORT jint JNICALL Java_com_corvane_voralis_kelo_ServiceContainer_nativeRun(JNIEnv* env, jobject container, jint) {
    int32_t failedStep = 0;
    const int32_t code = guarded(SERVICE_CONTAINER_NATIVES_MODULE, __LINE__, [&] {
        raiseIfFailed(JavaLookupService::initialize(env));
        std::unique_ptr<JavaServiceContainerProxy> proxy(
            new JavaServiceContainerProxy(newGlobalRef(env, container, SERVICE_CONTAINER_NATIVES_MODULE, __LINE__)));
        struct ReleaseGlobal {
            JNIEnv* env;
            JavaServiceContainerProxy* proxy;
            ~ReleaseGlobal() { proxy->release(env); }
        } releaseGlobal{env, proxy.get()};

        // A driver step's failure is reported from the thread's last error, with -1.
        auto step = [&](int32_t result) {
            if (result >= 0) return;
            failedStep = result;
            raiseIfFailed(result);
        };
        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> made;
        step(keloGetServiceDriver(&made));
        kelo::InterfaceSmartPtr<kelo::IServiceDriver2> driver;
        step(made->QueryInterface(__uuidofIServiceDriver2(), reinterpret_cast<void**>(&driver)));
        step(driver->initialize(0));
        const int32_t ran = driver->run(proxy.get(), nullptr, 0);
        if (ran != SERVICE_ENDED) step(ran);
        if (ran == SERVICE_ENDED) {
            // The normal end leaves its code as the last error; it is no failure.
            ErrorPtr dropped;
            keloGetException(&dropped);
        }
    });
    if (code < 0) {
        reportToJava(env, code, SERVICE_CONTAINER_NATIVES_MODULE, __LINE__);
        return failedStep < 0 ? -1 : 0;
    }
    const int32_t cleaned = JavaLookupService::cleanup(env);
    reportToJava(env, cleaned, SERVICE_CONTAINER_NATIVES_MODULE, __LINE__);
    return 0;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_ServiceContainer_nativeAttachErrorToThread(JNIEnv* env, jobject,
                                                                                               jstring message,
                                                                                               jclass exceptionClass) {
    guarded(SERVICE_CONTAINER_NATIVES_MODULE, __LINE__, [&] {
        JavaAutoString text(env, message);
        text.get();
        raiseIfFailed(JavaLookupService::initialize(env));
        int32_t code = static_cast<int32_t>(0x86004E5Fu);
        if (exceptionClass &&
            env->IsSameObject(exceptionClass, JavaLookupService::javaClass(JavaClassId::FatalException)))
            code = static_cast<int32_t>(0xC6004E58u);
        else if (exceptionClass &&
                 env->IsSameObject(exceptionClass, JavaLookupService::javaClass(JavaClassId::FailureException)))
            code = static_cast<int32_t>(0x86004E51u);
        raiseError(code, text.c_str() ? text.c_str() : "", SERVICE_CONTAINER_NATIVES_MODULE, __LINE__);
    });
}

}  // extern "C"
