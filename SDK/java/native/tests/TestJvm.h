#ifndef SDK_JAVA_NATIVE_TESTS_TESTJVM_H
#define SDK_JAVA_NATIVE_TESTS_TESTJVM_H

// The test program's JVM and small JNI helpers for the tests. The JVM is
// made on first use with -Xcheck:jni and the program's class path; the main
// thread is attached to it.
#include <jni.h>

#include <string>

namespace jtest {

JNIEnv* env();

// Local references of a test; frees them all at the end of the scope.
class LocalFrame {
public:
    explicit LocalFrame(int capacity = 128);
    ~LocalFrame();
};

jclass findClass(const char* name);
// Calls with JNI's variadic forms; a Java exception stays pending.
jobject newObject(const char* className, const char* signature, ...);
void callVoid(jobject object, const char* name, const char* signature, ...);
jobject callObject(jobject object, const char* name, const char* signature, ...);
jint callInt(jobject object, const char* name, const char* signature, ...);
jlong callLong(jobject object, const char* name, const char* signature, ...);
void callStaticVoid(const char* className, const char* name, const char* signature, ...);
jlong callStaticLong(const char* className, const char* name, const char* signature, ...);

// The pending Java exception, cleared; null when none.
jthrowable takeException();
// The throwable's toString, "" for null.
std::string describe(jthrowable throwable);
std::string text(jstring string);
jstring javaString(const char* utf8);

}  // namespace jtest

#endif
