#include "SDK/java/native/ClientNativeSupport.h"

#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaAutoByteArray.h"
#include "SDK/java/native/JavaCatalogue.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/NativeHandles.h"
#include "SDK/base/streams/StreamItemTypes.h"

#include <cinttypes>
#include <cstdio>

namespace kelojni {

void raiseNullReference(const char* method, const char* argument, const char* fallback, const char* module,
                        int line) {
    raiseCatalogueError(E_NULL_REFERENCE, {method, argument}, fallback, module, line);
}

void raiseOutOfRange(const char* argument, const char* method, const char* expectation, int64_t value,
                     const char* fallback, const char* module, int line) {
    // In the catalogue text's order, as the stream natives give it: the method first.
    raiseCatalogueError(E_INVALID_PARAMETER, {method, argument, expectation, decimal(value)}, fallback, module, line);
}

std::string decimal(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return text;
}

jstring javaStringOrNull(JNIEnv* env, const char* text, const char* module, int line) {
    if (!text) return nullptr;
    jstring string = newJavaString(env, text, std::char_traits<char>::length(text));
    if (!string) raiseNoMemory(env, module, line);
    return string;
}

OutputPtr newOutputStream() {
    kelo::InterfaceSmartPtr<kelo::IObjectUnknown> object;
    raiseIfFailed(keloAllocateOutputStream(&object));
    return queryAs<kelo::IOutputStream>(object.get(), __uuidofIOutputStream());
}

void writeByteBody(JNIEnv* env, kelo::IOutputStream* stream, jbyteArray array, const char*, int) {
    JavaAutoByteArray bytes(env, array);
    bytes.acquire();
    const uint32_t count = static_cast<uint32_t>(bytes.getLength());
    raiseIfFailed(stream->write(&count, kelo::KELO_UINT32, 0));
    raiseIfFailed(stream->writeBytes(bytes.getElements(), count, 0));
}

jbyteArray readByteBody(JNIEnv* env, kelo::IInputStream* stream, const char* method, const char* noDataFallback,
                        const char* module, int line) {
    uint32_t count = 0;
    raiseIfFailed(stream->read(&count, kelo::KELO_UINT32, 0));
    if (count == 0) raiseCatalogueError(E_NO_DATA, {method}, noDataFallback, module, line);
    // The count comes from a peer: one above the octets left cannot be honest.
    uint32_t left = 0;
    raiseIfFailed(stream->getSize(&left));
    if (count > left)
        raiseCatalogueError(E_STREAM_READ, {}, "The length read from the stream exceeds the data left in it.", module,
                            line);
    CppAutoByteArray buffer(count);
    if (!buffer.get()) raiseNoMemory(env, module, line);
    raiseIfFailed(stream->readBytes(buffer.get(), count, 0));
    jbyteArray array = env->NewByteArray(static_cast<jsize>(count));
    if (!array) raiseNoMemory(env, module, line);
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(count), reinterpret_cast<const jbyte*>(buffer.get()));
    return array;
}

namespace {

[[noreturn]] void raiseMessageThrew(JNIEnv* env, jthrowable thrown, const char* method, const char* fallback,
                                    const char* module, int line) {
    std::string text;
    describeJavaThrowable(thrown, env, text);
    env->DeleteLocalRef(thrown);
    raiseCatalogueError(E_MESSAGE_THREW,
                        {JavaLookupService::className(JavaClassId::Message), method, "(JZ)V", text}, fallback, module,
                        line);
}

}  // namespace

void serializeMessage(JNIEnv* env, jobject message, kelo::IOutputStream* stream, const char* module, int line) {
    env->CallVoidMethod(message, JavaLookupService::method(JavaMethodId::MessageSerialize), handleOf(stream),
                        JNI_FALSE);
    if (jthrowable thrown = env->ExceptionOccurred())
        raiseMessageThrew(env, thrown, "serialize", "Message.serialize() threw exception.", module, line);
}

void deserializeMessage(JNIEnv* env, jobject message, InputPtr& stream, const char* module, int line) {
    kelo::IInputStream* handed = stream.take();
    env->CallVoidMethod(message, JavaLookupService::method(JavaMethodId::MessageDeserialize), handleOf(handed),
                        JNI_TRUE);
    if (jthrowable thrown = env->ExceptionOccurred())
        raiseMessageThrew(env, thrown, "deserialize", "Message.deserialize() threw exception.", module, line);
}

jobject newGlobalRef(JNIEnv* env, jobject object, const char* module, int line) {
    jobject global = env->NewGlobalRef(object);
    if (!global) raiseNoMemory(env, module, line);
    return global;
}

}  // namespace kelojni
