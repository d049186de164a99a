// The natives of the Java KeloInputStream: one typed item per read.
#include "SDK/base/public/IDataStreams.h"
#include "SDK/java/native/JavaAutoByteArray.h"
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/streams/StreamItemTypes.h"

#include <jni.h>

#include <cstring>

namespace kelojni {
namespace {

const char KELO_INPUT_STREAM_NATIVES_MODULE[] = "KeloInputStream";

using InputPtr = kelo::InterfaceSmartPtr<kelo::IInputStream>;

InputPtr streamOf(jlong handle, int line) {
    if (handle == 0) raiseError(E_NULL_ARGUMENT, "handle", KELO_INPUT_STREAM_NATIVES_MODULE, line);
    return InputPtr(reinterpret_cast<kelo::IInputStream*>(static_cast<intptr_t>(handle)));
}

// The value of the next item, or T() with a Java exception thrown.
template <class T>
T readItem(JNIEnv* env, jlong handle, int32_t type, int line) {
    T value{};
    const int32_t code = guarded(KELO_INPUT_STREAM_NATIVES_MODULE, line, [&] { raiseIfFailed(streamOf(handle, line)->read(&value, type, 0)); });
    reportToJava(env, code, KELO_INPUT_STREAM_NATIVES_MODULE, line);
    return code < 0 ? T() : value;
}

// A length item, -1 for null. The length comes from a peer: below -1, or
// more than the octets left, it cannot be honest and fails before anything
// is allocated for it.
int32_t readLength(kelo::IInputStream* stream, int32_t type, int line) {
    int32_t length = 0;
    raiseIfFailed(stream->read(&length, type, 0));
    if (length == -1) return length;
    uint32_t left = 0;
    raiseIfFailed(stream->getSize(&left));
    if (length < -1 || static_cast<uint32_t>(length) > left)
        raiseCatalogueError(E_STREAM_READ, {}, "The length read from the stream exceeds the data left in it.", KELO_INPUT_STREAM_NATIVES_MODULE,
                            line);
    return length;
}

}  // namespace
}  // namespace kelojni

using namespace kelojni;

extern "C" {

JNIEXPORT jint JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeReadInt(JNIEnv* env, jclass, jlong handle) {
    return readItem<int32_t>(env, handle, kelo::KELO_INT32, __LINE__);
}

JNIEXPORT jlong JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeReadLong(JNIEnv* env, jclass,
                                                                                     jlong handle) {
    return readItem<int64_t>(env, handle, kelo::KELO_INT64, __LINE__);
}

JNIEXPORT jshort JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeReadShort(JNIEnv* env, jclass,
                                                                                       jlong handle) {
    return readItem<int16_t>(env, handle, kelo::KELO_INT16, __LINE__);
}

JNIEXPORT jfloat JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeReadFloat(JNIEnv* env, jclass,
                                                                                       jlong handle) {
    return readItem<float>(env, handle, kelo::KELO_FLOAT, __LINE__);
}

JNIEXPORT jdouble JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeReadDouble(JNIEnv* env, jclass,
                                                                                         jlong handle) {
    return readItem<double>(env, handle, kelo::KELO_DOUBLE, __LINE__);
}

JNIEXPORT jboolean JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeReadBoolean(JNIEnv* env, jclass,
                                                                                           jlong handle) {
    return readItem<uint8_t>(env, handle, kelo::KELO_BOOL, __LINE__) != 0 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jchar JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeReadChar(JNIEnv* env, jclass,
                                                                                     jlong handle) {
    // The byte widened with its sign: 0x80 to 0xFF read as U+FF80 to U+FFFF.
    const signed char byte = readItem<signed char>(env, handle, kelo::KELO_CHAR, __LINE__);
    return static_cast<jchar>(static_cast<int16_t>(byte));
}

JNIEXPORT jstring JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeReadString(JNIEnv* env, jclass,
                                                                                         jlong handle) {
    jstring result = nullptr;
    const int32_t code = guarded(KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__, [&] {
        InputPtr stream = streamOf(handle, __LINE__);
        const int32_t length = readLength(stream.get(), kelo::KELO_STRING_LEN, __LINE__);
        if (length == -1) return;
        CppAutoByteArray buffer(static_cast<size_t>(length) + 1);
        if (!buffer.get()) raiseNoMemory(env, KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__);
        if (length > 0) raiseIfFailed(stream->read(buffer.get(), kelo::KELO_STRING_CHARS, 0));
        result = newJavaString(env, buffer.get(), strnlen(buffer.get(), static_cast<size_t>(length)));
        if (!result) raiseNoMemory(env, KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__);
    });
    reportToJava(env, code, KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__);
    return code < 0 ? nullptr : result;
}

JNIEXPORT jbyteArray JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeReadByteArray(JNIEnv* env, jclass,
                                                                                               jlong handle) {
    jbyteArray result = nullptr;
    const int32_t code = guarded(KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__, [&] {
        InputPtr stream = streamOf(handle, __LINE__);
        const int32_t length = readLength(stream.get(), kelo::KELO_BYTE_ARRAY_LEN, __LINE__);
        if (length == -1) return;
        if (length == 0) {
            result = env->NewByteArray(0);
            if (!result) raiseNoMemory(env, KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__);
            return;
        }
        CppAutoByteArray buffer(static_cast<size_t>(length));
        if (!buffer.get()) raiseNoMemory(env, KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__);
        raiseIfFailed(stream->readBytes(buffer.get(), static_cast<uint32_t>(length), 0));
        result = env->NewByteArray(length);
        if (!result) raiseNoMemory(env, KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__);
        env->SetByteArrayRegion(result, 0, length, reinterpret_cast<const jbyte*>(buffer.get()));
    });
    reportToJava(env, code, KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__);
    if (code < 0 && result) {
        env->DeleteLocalRef(result);
        result = nullptr;
    }
    return result;
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloInputStream_nativeFinalize(JNIEnv* env, jclass,
                                                                                    jlong handle) {
    guarded(KELO_INPUT_STREAM_NATIVES_MODULE, __LINE__, [&] {
        if (handle) reinterpret_cast<kelo::IInputStream*>(static_cast<intptr_t>(handle))->Release();
    });
}

}  // extern "C"
