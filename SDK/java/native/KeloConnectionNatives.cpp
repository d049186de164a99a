// The natives of the Java KeloConnection: id, close, sessions.
#include "SDK/java/native/CallbackProxyHolder.h"
#include "SDK/java/native/ClientNativeSupport.h"
#include "SDK/base/public/IConnection.h"
#include "SDK/base/public/INamedAttributes.h"
#include "SDK/base/public/ISession.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaSecurityCallbackProxy.h"
#include "SDK/java/native/JavaSessionCallbackProxy.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/NativeHandles.h"

#include <jni.h>

#include <functional>

namespace kelojni {
namespace {

const char KELO_CONNECTION_NATIVES_MODULE[] = "KeloConnection";
const char CREATE_METHOD[] = "Connection.createSession()";

using ConnectionPtr = kelo::InterfaceSmartPtr<kelo::IConnection3>;

ConnectionPtr connectionOf(jlong handle, int line) {
    return referenceOf<kelo::IConnection3>(handle, "connection", KELO_CONNECTION_NATIVES_MODULE, line);
}

// Makes the Java KeloSession for a session kelobase returned, handing over
// the session's reference and the proxy. When that fails the session is
// closed first, so that it no longer calls the proxy the holder deletes.
jobject newJavaSession(JNIEnv* env, kelo::IObjectUnknown* session,
                       CallbackProxyHolder<JavaSessionCallbackProxy>& proxy) {
    try {
        auto typed = queryAs<kelo::ISession3>(session, __uuidofISession3());
        jobject made = env->NewObject(JavaLookupService::javaClass(JavaClassId::KeloSession),
                                      JavaLookupService::method(JavaMethodId::SessionInit), handleOf(typed.get()),
                                      JNI_TRUE, proxy.handle(), JNI_TRUE);
        if (!made) raiseNoMemory(env, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
        typed.take();
        proxy.handOver();
        return made;
    } catch (...) {
        kelo::InterfaceSmartPtr<kelo::ISession> plain;
        if (session->QueryInterface(__uuidofISession(), reinterpret_cast<void**>(&plain)) >= 0) plain->close(1, -1);
        throw;
    }
}

// Both create natives; writeCommonData fills the stream.
jobject createSession(JNIEnv* env, jlong handle, jstring sessionName, jstring sessionType, jlong flags,
                      jobject callback, jlong attributesHandle, const char* nameFallback,
                      const std::function<void(kelo::IOutputStream*)>& writeCommonData) {
    jobject made = nullptr;
    const int32_t code = guarded(KELO_CONNECTION_NATIVES_MODULE, __LINE__, [&] {
        if (!sessionName) raiseNullReference(CREATE_METHOD, "sessionName", nameFallback, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
        if (!sessionType)
            raiseNullReference(CREATE_METHOD, "sessionType",
                               "Null reference for argument 'sessionType' in method Connection.createSession()",
                               KELO_CONNECTION_NATIVES_MODULE, __LINE__);
        ConnectionPtr connection = connectionOf(handle, __LINE__);
        JavaAutoString name(env, sessionName);
        JavaAutoString type(env, sessionType);
        name.get();
        type.get();
        // kelobase refuses a null common-data stream: an empty one always goes.
        OutputPtr commonData = newOutputStream();
        writeCommonData(commonData.get());
        CallbackProxyHolder<JavaSessionCallbackProxy> proxy(env, callback, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
        kelo::InterfaceSmartPtr<kelo::INamedAttributes> attributes;
        if (attributesHandle) attributes = pointerOf<kelo::INamedAttributes>(attributesHandle);

        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> session;
        raiseIfFailed(connection->createSession(name.c_str(), type.c_str(), static_cast<uint32_t>(flags), proxy.get(),
                                                commonData.get(), attributes.get(), &session));
        made = newJavaSession(env, session.get(), proxy);
    });
    reportToJava(env, code, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
    return code < 0 ? nullptr : made;
}

}  // namespace
}  // namespace kelojni

using namespace kelojni;

extern "C" {

JNIEXPORT jstring JNICALL Java_com_corvane_voralis_kelo_KeloConnection_nativeGetId(JNIEnv* env, jclass, jlong handle) {
    jstring id = nullptr;
    const int32_t code = guarded(KELO_CONNECTION_NATIVES_MODULE, __LINE__, [&] {
        const char* text = nullptr;
        raiseIfFailed(connectionOf(handle, __LINE__)->getId(&text));
        id = javaStringOrNull(env, text, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
    });
    reportToJava(env, code, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
    return code < 0 ? nullptr : id;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloConnection_nativeClose(JNIEnv* env, jclass, jlong handle) {
    const int32_t code =
        guarded(KELO_CONNECTION_NATIVES_MODULE, __LINE__, [&] { raiseIfFailed(connectionOf(handle, __LINE__)->close(-1, -1)); });
    reportToJava(env, code, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
}

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloConnection_nativeCreateSession(
    JNIEnv* env, jclass, jlong handle, jstring sessionName, jstring sessionType, jlong flags, jobject callback,
    jobject commonData, jlong attributes) {
    return createSession(env, handle, sessionName, sessionType, flags, callback, attributes,
                         "Null reference for argument 'sessionName' in method Connection.createSession().",
                         [&](kelo::IOutputStream* stream) {
                             if (commonData) serializeMessage(env, commonData, stream, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
                         });
}

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloConnection_nativeCreateSessionSerializable(
    JNIEnv* env, jclass, jlong handle, jstring sessionName, jstring sessionType, jlong flags, jobject callback,
    jbyteArray commonData, jlong attributes) {
    return createSession(env, handle, sessionName, sessionType, flags, callback, attributes,
                         "Null reference for argument 'sessionName' in method Connection.createSession()",
                         [&](kelo::IOutputStream* stream) {
                             if (commonData) writeByteBody(env, stream, commonData, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
                         });
}

JNIEXPORT jobject JNICALL Java_com_corvane_voralis_kelo_KeloConnection_nativeOpenSession(JNIEnv* env, jclass,
                                                                                       jlong handle,
                                                                                       jstring sessionId, jlong flags,
                                                                                       jobject callback) {
    jobject made = nullptr;
    const int32_t code = guarded(KELO_CONNECTION_NATIVES_MODULE, __LINE__, [&] {
        if (!sessionId)
            raiseNullReference("Connection.openSession()", "sessionId",
                               "Null reference for argument 'sessionId' in method Connection.openSession().", KELO_CONNECTION_NATIVES_MODULE,
                               __LINE__);
        JavaAutoString id(env, sessionId);
        id.get();
        ConnectionPtr connection = connectionOf(handle, __LINE__);
        CallbackProxyHolder<JavaSessionCallbackProxy> proxy(env, callback, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> session;
        raiseIfFailed(connection->openSession(id.c_str(), -1, static_cast<uint32_t>(flags), proxy.get(), &session));
        made = newJavaSession(env, session.get(), proxy);
    });
    reportToJava(env, code, KELO_CONNECTION_NATIVES_MODULE, __LINE__);
    return code < 0 ? nullptr : made;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloConnection_nativeFreeCallback(JNIEnv* env, jclass,
                                                                                      jlong callbackHandle) {
    guarded(KELO_CONNECTION_NATIVES_MODULE, __LINE__, [&] { freeCallbackProxy<JavaSecurityCallbackProxy>(env, callbackHandle); });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloConnection_nativeFinalize(JNIEnv*, jclass, jlong handle) {
    guarded(KELO_CONNECTION_NATIVES_MODULE, __LINE__, [&] { releaseHandle<kelo::IConnection3>(handle); });
}

}  // extern "C"
