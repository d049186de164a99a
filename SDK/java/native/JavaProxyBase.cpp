#include "SDK/java/native/JavaProxyBase.h"

namespace kelojni {

JavaProxyBase::JavaProxyBase(jobject globalRef) : javaObject(globalRef) {}

JavaProxyBase::~JavaProxyBase() = default;

void JavaProxyBase::release(JNIEnv* env) {
    if (javaObject) env->DeleteGlobalRef(javaObject);
    javaObject = nullptr;
}

}  // namespace kelojni
