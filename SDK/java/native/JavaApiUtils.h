#ifndef SDK_JAVA_NATIVE_JAVAAPIUTILS_H
#define SDK_JAVA_NATIVE_JAVAAPIUTILS_H

#include "SDK/java/native/JavaErrors.h"

#include <jni.h>

#include <cstdint>
#include <string>

namespace kelojni {

// A class by its JNI name, kept as a new global reference; throws 0x8600510F.
void findJavaClass(JNIEnv* env, const char* className, jclass& out);
// A method of the class; throws 0x86005111. The class name serves the text only.
void findJavaMethod(JNIEnv* env, jclass cls, const char* className, const char* methodName, const char* signature,
                    jmethodID& out);

// The toString text of a throwable, clearing the pending exception; empty
// when there is none. Nothing escapes.
void describeJavaThrowable(jthrowable throwable, JNIEnv* env, std::string& out);
// The error object's description, empty when it has none.
void getExceptionDescription(const ErrorPtr& error, std::string& out);

// A new Java KeloException for the error object: its description and its
// message id (the code's low 24 bits), and for an attached application error
// a cause KeloException with the application's message, code and type. When
// building it raises a Java exception, that one is returned instead.
jthrowable createJavaException(const ErrorPtr& error, JNIEnv* env);
// Throws createJavaException's result in Java.
void throwJavaException(const ErrorPtr& error, JNIEnv* env);

// The thread's last exception, or a new "No KeloException Found" one with
// the code, module and line when it has none.
void getLastKeloException(int32_t code, const char* module, int line, ErrorPtr& out);

}  // namespace kelojni

#endif
