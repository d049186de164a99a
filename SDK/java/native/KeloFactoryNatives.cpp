// The natives of the Java KeloFactory: the API's start and end, and connect.
#include "SDK/java/native/CallbackProxyHolder.h"
#include "SDK/java/native/ClientNativeSupport.h"
#include "SDK/java/native/ConnectLock.h"
#include "SDK/base/public/IConnection.h"
#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaSecurityCallbackProxy.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/NativeHandles.h"

#include <jni.h>

#include <atomic>
#include <mutex>
#include <system_error>

namespace kelojni {

namespace {
std::atomic<bool> lockUnavailable{false};
}

void setConnectLockUnavailableForTests(bool unavailable) { lockUnavailable = unavailable; }
bool connectLockUnavailableForTests() { return lockUnavailable; }

namespace {

const char KELO_FACTORY_NATIVES_MODULE[] = "KeloFactory";
const char CONNECT_METHOD[] = "KeloFactory.connect()";

std::recursive_mutex& connectLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Both connect natives; a null cluster URL is the plain connect.
jobject connect(JNIEnv* env, jstring clusterUrl, bool selective, jstring applicationName, jobject callback) {
    jobject made = nullptr;
    const int32_t code = guarded(KELO_FACTORY_NATIVES_MODULE, __LINE__, [&] {
        // A lock that cannot be taken is a failure the caller must see.
        std::unique_lock<std::recursive_mutex> guard(connectLock(), std::defer_lock);
        try {
            if (connectLockUnavailableForTests())
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            guard.lock();
        } catch (const std::system_error& failure) {
            raiseCatalogueError(E_SYNCHRONIZATION, {failure.what()}, "Unexpected syncrhonization error", KELO_FACTORY_NATIVES_MODULE,
                                __LINE__);
        }
        if (selective && !clusterUrl)
            raiseNullReference(CONNECT_METHOD, "clusterURL",
                               "Null reference for argument 'clusterURL' in method KeloFactory.connect()", KELO_FACTORY_NATIVES_MODULE,
                               __LINE__);
        if (!applicationName)
            raiseNullReference(CONNECT_METHOD, "applicationName",
                               "Null reference for argument 'applicationName' in method KeloFactory.connect()", KELO_FACTORY_NATIVES_MODULE,
                               __LINE__);
        JavaAutoString url(env, clusterUrl);
        JavaAutoString application(env, applicationName);
        if (selective) url.get();
        application.get();
        CallbackProxyHolder<JavaSecurityCallbackProxy> proxy(env, callback, KELO_FACTORY_NATIVES_MODULE, __LINE__);

        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> connection;
        if (selective)
            raiseIfFailed(keloConnectToCluster(url.c_str(), application.c_str(), nullptr, proxy.get(), nullptr,
                                               &connection));
        else
            raiseIfFailed(keloConnect(application.c_str(), nullptr, proxy.get(), nullptr, &connection));
        try {
            auto typed = queryAs<kelo::IConnection3>(connection.get(), __uuidofIConnection3());
            made = env->NewObject(JavaLookupService::javaClass(JavaClassId::KeloConnection),
                                  JavaLookupService::method(JavaMethodId::ConnectionInit), handleOf(typed.get()),
                                  JNI_TRUE, proxy.handle(), JNI_TRUE);
            if (!made) raiseNoMemory(env, KELO_FACTORY_NATIVES_MODULE, __LINE__);
            typed.take();
            proxy.handOver();
        } catch (...) {
            // The connection may still call the proxy: it is closed before the proxy goes.
            auto plain = kelo::InterfaceSmartPtr<kelo::IConnection>();
            if (connection->QueryInterface(__uuidofIConnection(), reinterpret_cast<void**>(&plain)) >= 0)
                plain->close(-1, -1);
            throw;
        }
    });
    reportToJava(env, code, KELO_FACTORY_NATIVES_MODULE, __LINE__);
    return code < 0 ? nullptr : made;
}

}  // namespace
}  // namespace kelojni

using namespace kelojni;

extern "C" {

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloFactory_nativeInitialize(JNIEnv* env, jclass) {
    const int32_t code = guarded(KELO_FACTORY_NATIVES_MODULE, __LINE__, [&] {
        raiseIfFailed(JavaLookupService::initialize(env));
        raiseIfFailed(keloInitialize());
    });
    reportToJava(env, code, KELO_FACTORY_NATIVES_MODULE, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloFactory_nativeUninitialize(JNIEnv* env, jclass) {
    const int32_t code = guarded(KELO_FACTORY_NATIVES_MODULE, __LINE__, [&] {
        raiseIfFailed(keloUninitialize());
        raiseIfFailed(JavaLookupService::cleanup(env));
    });
    reportToJava(env, code, KELO_FACTORY_NATIVES_MODULE, __LINE__);
}

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloFactory_nativeConnect(JNIEnv* env, jclass,
                                                                                 jstring applicationName,
                                                                                 jobject callback) {
    return connect(env, nullptr, false, applicationName, callback);
}

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloFactory_nativeSelectiveConnect(JNIEnv* env, jclass,
                                                                                         jstring clusterUrl,
                                                                                         jstring applicationName,
                                                                                         jobject callback) {
    return connect(env, clusterUrl, true, applicationName, callback);
}

}  // extern "C"
