#include "SDK/java/native/KeloSecurityCallbackEvent.h"

#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <cstring>

namespace kelojni {

namespace {

const char KELO_SECURITY_CALLBACK_EVENT_MODULE[] = "KeloSecurityCallbackEvent";

struct CredentialMethod {
    const char* name;
    JavaMethodId id;
};

const CredentialMethod METHODS[] = {
    {"onGetUsername", JavaMethodId::SecurityOnGetUsername},
    {"onGetAuthname", JavaMethodId::SecurityOnGetAuthname},
    {"onGetPassword", JavaMethodId::SecurityOnGetPassword},
    {"onGetTtl", JavaMethodId::SecurityOnGetTtl},
};

}  // namespace

KeloSecurityCallbackEvent::KeloSecurityCallbackEvent(jobject javaCallback, int32_t kind) : javaCallback(javaCallback) {
    if (kind < 1 || kind > 4) return;
    methodName = METHODS[kind - 1].name;
    methodSignature = "()Ljava/lang/String;";
    methodId = JavaLookupService::method(METHODS[kind - 1].id);
}

int32_t KeloSecurityCallbackEvent::process(JNIEnv* env, KeloCallbackThreadSyncObj* syncObj) {
    if (!hasMethod()) return 0;
    jstring answer = static_cast<jstring>(env->CallObjectMethod(javaCallback, methodId));
    if (jthrowable thrown = env->ExceptionOccurred()) {
        std::string text;
        describeJavaThrowable(thrown, env, text);
        env->DeleteLocalRef(thrown);
        raiseCatalogueError(E_SECURITY_CALLBACK_THREW,
                            {JavaLookupService::className(JavaClassId::ConnectionSecurityCallback), methodName,
                             methodSignature, text},
                            "ConnectionSecurityCallback threw exception.", KELO_SECURITY_CALLBACK_EVENT_MODULE, __LINE__);
    }
    JavaAutoString chars(env, answer);
    chars.get();
    if (answer) env->DeleteLocalRef(answer);
    const int32_t length = chars.getLength();
    void* buffer = nullptr;
    raiseIfFailed(keloAllocateSecurityBuffer(static_cast<uint32_t>(length), &buffer));
    if (length > 0) std::memcpy(buffer, chars.c_str(), static_cast<size_t>(length));
    syncObj->setPackage(new SecurityCallbackThreadPackage(buffer, length));
    return 0;
}

}  // namespace kelojni
