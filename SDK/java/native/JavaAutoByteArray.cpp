#include "SDK/java/native/JavaAutoByteArray.h"

#include "SDK/java/native/JavaErrors.h"

#include <atomic>
#include <new>

namespace kelojni {

JavaAutoByteArray::JavaAutoByteArray(JNIEnv* env, jbyteArray array) : array(array), env(env) {}

JavaAutoByteArray::~JavaAutoByteArray() {
    if (elements) env->ReleaseByteArrayElements(array, elements, JNI_ABORT);
}

void JavaAutoByteArray::acquire() {
    length = env->GetArrayLength(array);
    elements = env->GetByteArrayElements(array, nullptr);
    if (!elements) raiseNoMemory(env, "JavaAutoByteArray", __LINE__);
}

namespace {
std::atomic<uint64_t> made{0};
}

CppAutoByteArray::CppAutoByteArray(size_t size) : buffer(new (std::nothrow) char[size]()) { ++made; }

CppAutoByteArray::~CppAutoByteArray() { delete[] buffer; }

uint64_t CppAutoByteArray::madeCount() { return made; }

}  // namespace kelojni
