#ifndef SDK_JAVA_NATIVE_CLIENTNATIVESUPPORT_H
#define SDK_JAVA_NATIVE_CLIENTNATIVESUPPORT_H

// What the client and service-context natives share: argument errors, the
// texts they hand to Java, the byte-array message body, and the calls of a
// Java Message's serialize and deserialize.
#include "SDK/base/public/IDataStreams.h"
#include "SDK/cpp/KeloInterfaceSmartPtr.h"
#include "SDK/java/native/JavaErrors.h"

#include <jni.h>

#include <cstdint>
#include <string>

namespace kelojni {

constexpr int32_t E_MESSAGE_THREW = static_cast<int32_t>(0x86005118u);
constexpr int32_t E_NULL_REFERENCE = static_cast<int32_t>(0x8600511Cu);
constexpr int32_t E_NO_DATA = static_cast<int32_t>(0x8600511Du);

using OutputPtr = kelo::InterfaceSmartPtr<kelo::IOutputStream>;
using InputPtr = kelo::InterfaceSmartPtr<kelo::IInputStream>;

// 0x8600511C for a null Java argument: the catalogue text with the method
// and the argument, or the fallback.
[[noreturn]] void raiseNullReference(const char* method, const char* argument, const char* fallback,
                                     const char* module, int line);
// 0x8600511B for a numeric argument out of range.
[[noreturn]] void raiseOutOfRange(const char* argument, const char* method, const char* expectation, int64_t value,
                                  const char* fallback, const char* module, int line);
std::string decimal(int64_t value);

// A kelobase text as a new Java string; null for a null text. A string JNI
// cannot make fails with 0x86005112.
jstring javaStringOrNull(JNIEnv* env, const char* text, const char* module, int line);

// A new, empty output stream of kelobase.
OutputPtr newOutputStream();

// Writes the byte-array message body (a type-2 count, then one type-10 item).
void writeByteBody(JNIEnv* env, kelo::IOutputStream* stream, jbyteArray array, const char* module, int line);
// Reads the byte-array message body: a count of 0 fails with 0x8600511D for
// the method text; a count above the octets left fails with 0x86004E47
// before anything is allocated for it.
jbyteArray readByteBody(JNIEnv* env, kelo::IInputStream* stream, const char* method, const char* noDataFallback,
                        const char* module, int line);

// Message.serialize with the stream's handle and false (the native keeps its
// reference); a Java exception becomes 0x86005118.
void serializeMessage(JNIEnv* env, jobject message, kelo::IOutputStream* stream, const char* module, int line);
// Message.deserialize with the stream's handle and true: the reference held
// goes to the Java stream. A Java exception becomes 0x86005118.
void deserializeMessage(JNIEnv* env, jobject message, InputPtr& stream, const char* module, int line);

// A new global reference to the Java object; failing, 0x86005112.
jobject newGlobalRef(JNIEnv* env, jobject object, const char* module, int line);

}  // namespace kelojni

#endif
