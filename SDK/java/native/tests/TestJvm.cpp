#include "SDK/java/native/tests/TestJvm.h"

#include "SDK/base/core/KeloEntryPoints.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <stdexcept>
#include <vector>

// Declares libjnativekeloapi built into this program: the JVM then binds
// kelo.jar's natives to the program's own copy of them.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad_jnativekeloapi(JavaVM*, void*) { return JNI_VERSION_1_8; }

namespace jtest {

namespace {

JavaVM* vm = nullptr;
JNIEnv* mainEnv = nullptr;

void createVm() {
    setenv("KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING, 1);
    if (keloInitialize() < 0) throw std::runtime_error("keloInitialize failed");
    std::string classPath = std::string("-Djava.class.path=") + TEST_CLASSPATH;
    // A crash report lands in the tests' temporary folder, whose check after the suite
    // fails on it: a crash while the process exits does not change its exit status.
    const char* temp = std::getenv("TMPDIR");
    std::string errorFile = std::string("-XX:ErrorFile=") + (temp && *temp ? temp : "/tmp") + "/hs_err_pid%p.log";
    std::vector<JavaVMOption> options(4);
    options[0].optionString = const_cast<char*>("-Xcheck:jni");
    options[1].optionString = const_cast<char*>("-ea");
    options[2].optionString = const_cast<char*>(classPath.c_str());
    options[3].optionString = const_cast<char*>(errorFile.c_str());
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&mainEnv), &args) != JNI_OK)
        throw std::runtime_error("the JVM could not be created");
}

jmethodID methodOf(jclass cls, const char* name, const char* signature, bool isStatic) {
    jmethodID id = isStatic ? env()->GetStaticMethodID(cls, name, signature) : env()->GetMethodID(cls, name, signature);
    if (!id) {
        env()->ExceptionDescribe();
        throw std::runtime_error(std::string("no method ") + name + signature);
    }
    return id;
}

}  // namespace

JNIEnv* env() {
    if (!vm) createVm();
    return mainEnv;
}

LocalFrame::LocalFrame(int capacity) { env()->PushLocalFrame(capacity); }
LocalFrame::~LocalFrame() { env()->PopLocalFrame(nullptr); }

jclass findClass(const char* name) {
    jclass cls = env()->FindClass(name);
    if (!cls) {
        env()->ExceptionDescribe();
        throw std::runtime_error(std::string("no class ") + name);
    }
    return cls;
}

jobject newObject(const char* className, const char* signature, ...) {
    jclass cls = findClass(className);
    va_list args;
    va_start(args, signature);
    jobject object = env()->NewObjectV(cls, methodOf(cls, "<init>", signature, false), args);
    va_end(args);
    env()->ExceptionCheck();  // looked at by the caller through takeException
    env()->DeleteLocalRef(cls);
    return object;
}

void callVoid(jobject object, const char* name, const char* signature, ...) {
    jclass cls = env()->GetObjectClass(object);
    va_list args;
    va_start(args, signature);
    env()->CallVoidMethodV(object, methodOf(cls, name, signature, false), args);
    va_end(args);
    env()->ExceptionCheck();  // looked at by the caller through takeException
    env()->DeleteLocalRef(cls);
}

jobject callObject(jobject object, const char* name, const char* signature, ...) {
    jclass cls = env()->GetObjectClass(object);
    va_list args;
    va_start(args, signature);
    jobject result = env()->CallObjectMethodV(object, methodOf(cls, name, signature, false), args);
    va_end(args);
    env()->ExceptionCheck();  // looked at by the caller through takeException
    env()->DeleteLocalRef(cls);
    return result;
}

jint callInt(jobject object, const char* name, const char* signature, ...) {
    jclass cls = env()->GetObjectClass(object);
    va_list args;
    va_start(args, signature);
    jint result = env()->CallIntMethodV(object, methodOf(cls, name, signature, false), args);
    va_end(args);
    env()->ExceptionCheck();  // looked at by the caller through takeException
    env()->DeleteLocalRef(cls);
    return result;
}

jlong callLong(jobject object, const char* name, const char* signature, ...) {
    jclass cls = env()->GetObjectClass(object);
    va_list args;
    va_start(args, signature);
    jlong result = env()->CallLongMethodV(object, methodOf(cls, name, signature, false), args);
    va_end(args);
    env()->ExceptionCheck();  // looked at by the caller through takeException
    env()->DeleteLocalRef(cls);
    return result;
}

void callStaticVoid(const char* className, const char* name, const char* signature, ...) {
    jclass cls = findClass(className);
    va_list args;
    va_start(args, signature);
    env()->CallStaticVoidMethodV(cls, methodOf(cls, name, signature, true), args);
    va_end(args);
    env()->ExceptionCheck();  // looked at by the caller through takeException
    env()->DeleteLocalRef(cls);
}

jlong callStaticLong(const char* className, const char* name, const char* signature, ...) {
    jclass cls = findClass(className);
    va_list args;
    va_start(args, signature);
    jlong result = env()->CallStaticLongMethodV(cls, methodOf(cls, name, signature, true), args);
    va_end(args);
    env()->ExceptionCheck();  // looked at by the caller through takeException
    env()->DeleteLocalRef(cls);
    return result;
}

jthrowable takeException() {
    jthrowable thrown = env()->ExceptionOccurred();
    if (thrown) env()->ExceptionClear();
    return thrown;
}

std::string describe(jthrowable throwable) {
    if (!throwable) return "";
    jstring text = static_cast<jstring>(callObject(throwable, "toString", "()Ljava/lang/String;"));
    std::string out = jtest::text(text);
    env()->DeleteLocalRef(text);
    return out;
}

std::string text(jstring string) {
    env()->ExceptionCheck();  // the string came from a call whose exception the caller takes later
    if (!string) return "<null>";
    const char* chars = env()->GetStringUTFChars(string, nullptr);
    std::string out = chars;
    env()->ReleaseStringUTFChars(string, chars);
    return out;
}

jstring javaString(const char* utf8) { return env()->NewStringUTF(utf8); }

}  // namespace jtest
