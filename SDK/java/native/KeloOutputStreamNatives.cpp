// The natives of the Java KeloOutputStream: one typed item per write.
#include "SDK/base/public/IDataStreams.h"
#include "SDK/java/native/JavaAutoByteArray.h"
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/streams/StreamItemTypes.h"

#include <jni.h>

#include <cinttypes>
#include <cstdio>

namespace kelojni {
namespace {

const char KELO_OUTPUT_STREAM_NATIVES_MODULE[] = "KeloOutputStream";

using OutputPtr = kelo::InterfaceSmartPtr<kelo::IOutputStream>;

// The handle's stream with a reference of the call's own.
OutputPtr streamOf(jlong handle, int line) {
    if (handle == 0) raiseError(E_NULL_ARGUMENT, "handle", KELO_OUTPUT_STREAM_NATIVES_MODULE, line);
    return OutputPtr(reinterpret_cast<kelo::IOutputStream*>(static_cast<intptr_t>(handle)));
}

template <class T>
void writeItem(JNIEnv* env, jlong handle, T value, int32_t type, int line) {
    const int32_t code =
        guarded(KELO_OUTPUT_STREAM_NATIVES_MODULE, line, [&] { raiseIfFailed(streamOf(handle, line)->write(&value, type, 0)); });
    reportToJava(env, code, KELO_OUTPUT_STREAM_NATIVES_MODULE, line);
}

std::string keloOutputStreamNativesDecimal(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return text;
}

[[noreturn]] void raiseInvalid(const char* parameter, const char* expectation, int64_t value, const char* fallback,
                               int line) {
    raiseCatalogueError(E_INVALID_PARAMETER, {"OutputStream.writeByteArray()", parameter, expectation, keloOutputStreamNativesDecimal(value)},
                        fallback, KELO_OUTPUT_STREAM_NATIVES_MODULE, line);
}

void checkRange(int64_t offset, int64_t length, int64_t total) {
    if (offset < 0 || offset > total)
        raiseInvalid("offset", "A valid array index", offset,
                     "Invalid parameter: 'offset' must be a valid array index.", __LINE__);
    if (length < 0)
        raiseInvalid("length", "Unsigned integer", length,
                     "Invalid parameter: 'length' must be greater or equal to zero.", __LINE__);
    if (length > total)
        raiseInvalid("length", "a value less than or equal to the total length of the array", length,
                     "Invalid parameter: 'length' must be less than or equal to the total length of the array.",
                     __LINE__);
    if (offset + length > total)
        raiseInvalid("length", "(offset + length) must be less than or equal to the total array length",
                     offset + length,
                     "Invalid parameters: ('offset' + 'length') must be less than or equal to the total array length",
                     __LINE__);
}

}  // namespace
}  // namespace kelojni

using namespace kelojni;

extern "C" {

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeWrite__JI(JNIEnv* env, jclass,
                                                                                      jlong handle, jint value) {
    writeItem<int32_t>(env, handle, value, kelo::KELO_INT32, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeWrite__JJ(JNIEnv* env, jclass,
                                                                                      jlong handle, jlong value) {
    writeItem<int64_t>(env, handle, value, kelo::KELO_INT64, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeWrite__JS(JNIEnv* env, jclass,
                                                                                      jlong handle, jshort value) {
    writeItem<int16_t>(env, handle, value, kelo::KELO_INT16, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeWrite__JF(JNIEnv* env, jclass,
                                                                                      jlong handle, jfloat value) {
    writeItem<float>(env, handle, value, kelo::KELO_FLOAT, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeWrite__JD(JNIEnv* env, jclass,
                                                                                      jlong handle, jdouble value) {
    writeItem<double>(env, handle, value, kelo::KELO_DOUBLE, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeWrite__JZ(JNIEnv* env, jclass,
                                                                                      jlong handle, jboolean value) {
    writeItem<uint8_t>(env, handle, value ? 1 : 0, kelo::KELO_BOOL, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeWrite__JC(JNIEnv* env, jclass,
                                                                                      jlong handle, jchar value) {
    // One byte travels: the character's low 8 bits.
    writeItem<char>(env, handle, static_cast<char>(value & 0xFF), kelo::KELO_CHAR, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeWrite__JLjava_lang_String_2(
    JNIEnv* env, jclass, jlong handle, jstring value) {
    const int32_t code = guarded(KELO_OUTPUT_STREAM_NATIVES_MODULE, __LINE__, [&] {
        OutputPtr stream = streamOf(handle, __LINE__);
        JavaAutoString text(env, value);
        text.get();
        const int32_t count = value ? text.getLength() : -1;
        raiseIfFailed(stream->write(&count, kelo::KELO_STRING_LEN, 0));
        if (count > 0) raiseIfFailed(stream->write(text.c_str(), kelo::KELO_STRING_CHARS, 0));
    });
    reportToJava(env, code, KELO_OUTPUT_STREAM_NATIVES_MODULE, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeWriteBytes(JNIEnv* env, jclass,
                                                                                       jlong handle, jbyteArray data,
                                                                                       jint offset, jint length) {
    const int32_t code = guarded(KELO_OUTPUT_STREAM_NATIVES_MODULE, __LINE__, [&] {
        OutputPtr stream = streamOf(handle, __LINE__);
        JavaAutoByteArray bytes(env, data);
        int32_t count = length;
        if (data)
            bytes.acquire();
        else
            count = -1;
        // The length item goes first: a call the checks refuse leaves it in the stream.
        raiseIfFailed(stream->write(&count, kelo::KELO_BYTE_ARRAY_LEN, 0));
        if (count == -1 || count == 0) return;
        checkRange(offset, count, bytes.getLength());
        raiseIfFailed(stream->writeBytes(bytes.getElements() + offset, static_cast<uint32_t>(count), 0));
    });
    reportToJava(env, code, KELO_OUTPUT_STREAM_NATIVES_MODULE, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloOutputStream_nativeFinalize(JNIEnv* env, jclass,
                                                                                     jlong handle) {
    guarded(KELO_OUTPUT_STREAM_NATIVES_MODULE, __LINE__, [&] {
        if (handle) reinterpret_cast<kelo::IOutputStream*>(static_cast<intptr_t>(handle))->Release();
    });
}

}  // extern "C"
