#include "SDK/java/native/JavaApiUtils.h"

#include "SDK/java/native/JavaCatalogue.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelojni {

namespace {
const char JAVA_API_UTILS_MODULE[] = "JavaApiUtils";

// Deletes a local reference at the end of the scope.
struct LocalRef {
    JNIEnv* env;
    jobject ref;
    ~LocalRef() {
        if (ref) env->DeleteLocalRef(ref);
    }
};

// The cache is filled by the natives that start the API; a native that
// reports before that fills it here, so its error still reaches Java.
bool ensureLookup(JNIEnv* env) {
    if (JavaLookupService::isInitialised()) return true;
    if (JavaLookupService::initialize(env) >= 0) return true;
    ErrorPtr dropped;
    keloGetException(&dropped);
    return false;
}

// Without the API's classes no KeloException can be made: a plain Java
// error carries the text instead.
jthrowable plainJavaError(JNIEnv* env, const std::string& description) {
    jclass errorClass = env->FindClass("java/lang/IllegalStateException");
    if (!errorClass) return nullptr;
    LocalRef classRef{env, errorClass};
    jmethodID init = env->GetMethodID(errorClass, "<init>", "(Ljava/lang/String;)V");
    if (!init) return nullptr;
    jstring message = newJavaString(env, description);
    if (!message) return nullptr;
    LocalRef messageRef{env, message};
    return static_cast<jthrowable>(env->NewObject(errorClass, init, message));
}

std::string textAttribute(const ErrorPtr& error, const char* name) {
    const char* text = nullptr;
    if (error->getAttribute(name, &text) < 0 || !text) return std::string();
    return text;
}

}  // namespace

void findJavaClass(JNIEnv* env, const char* className, jclass& out) {
    jclass local = env->FindClass(className);
    if (env->ExceptionCheck() || !local) {
        env->ExceptionClear();
        raiseCatalogueError(E_CLASS_NOT_FOUND, {className}, "Could not find class {0}.", JAVA_API_UTILS_MODULE, __LINE__);
    }
    out = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
}

void findJavaMethod(JNIEnv* env, jclass cls, const char* className, const char* methodName, const char* signature,
                    jmethodID& out) {
    out = env->GetMethodID(cls, methodName, signature);
    if (env->ExceptionCheck() || !out) {
        env->ExceptionClear();
        raiseCatalogueError(E_METHOD_NOT_FOUND, {methodName, signature, className},
                            "Could not find method {0} with signature {1} for class {2}.", JAVA_API_UTILS_MODULE, __LINE__);
    }
}

void describeJavaThrowable(jthrowable throwable, JNIEnv* env, std::string& out) {
    out.clear();
    env->ExceptionClear();
    if (!throwable || !ensureLookup(env)) return;
    jstring text = static_cast<jstring>(
        env->CallObjectMethod(throwable, JavaLookupService::method(JavaMethodId::ThrowableToString)));
    if (env->ExceptionCheck() || !text) {
        env->ExceptionClear();
        if (text) env->DeleteLocalRef(text);
        return;
    }
    LocalRef textRef{env, text};
    guarded("KeloMisc", __LINE__, [&] {
        JavaAutoString chars(env, text);
        chars.get();
        if (chars.c_str()) out = chars.c_str();
    });
    env->ExceptionClear();
}

void getExceptionDescription(const ErrorPtr& error, std::string& out) {
    out.clear();
    const char* text = nullptr;
    if (!error.isNull() && error->getDescription(&text) >= 0 && text) out = text;
}

jthrowable createJavaException(const ErrorPtr& error, JNIEnv* env) {
    // A Java exception raised while building is what the caller gets.
    auto pending = [env]() -> jthrowable {
        jthrowable thrown = env->ExceptionOccurred();
        if (thrown) env->ExceptionClear();
        return thrown;
    };
    std::string description;
    getExceptionDescription(error, description);
    if (!ensureLookup(env)) {
        jthrowable plain = plainJavaError(env, description);
        if (jthrowable thrown = pending()) return thrown;
        return plain;
    }
    jstring message = newJavaString(env, description);
    if (jthrowable thrown = pending()) return thrown;
    LocalRef messageRef{env, message};

    int32_t code = 0;
    if (!error.isNull()) error->getCode(&code);
    const jint messageId = code & 0xFFFFFF;
    bool attached = false;
    if (!error.isNull() && error->getAttribute(__constIsAppErrorAttached(), &attached) < 0) attached = false;

    jclass keloException = JavaLookupService::javaClass(JavaClassId::KeloException);
    if (!attached) {
        jvalue args[2];
        args[0].l = message;
        args[1].i = messageId;
        jobject result =
            env->NewObjectA(keloException, JavaLookupService::method(JavaMethodId::KeloExceptionInitCode), args);
        if (jthrowable thrown = pending()) return thrown;
        return static_cast<jthrowable>(result);
    }

    jstring appMessage = newJavaString(env, textAttribute(error, __constAppErrorMsg()));
    if (jthrowable thrown = pending()) return thrown;
    LocalRef appMessageRef{env, appMessage};
    int32_t appCode = 0;
    error->getAttribute(__constAppErrorCode(), &appCode);
    jstring appType = newJavaString(env, textAttribute(error, __constAppErrorType()));
    if (jthrowable thrown = pending()) return thrown;
    LocalRef appTypeRef{env, appType};

    jvalue causeArgs[3];
    causeArgs[0].l = appMessage;
    causeArgs[1].i = appCode;
    causeArgs[2].l = appType;
    jobject cause =
        env->NewObjectA(keloException, JavaLookupService::method(JavaMethodId::KeloExceptionInitType), causeArgs);
    if (jthrowable thrown = pending()) return thrown;
    LocalRef causeRef{env, cause};

    jvalue args[3];
    args[0].l = message;
    args[1].i = messageId;
    args[2].l = cause;
    jobject result = env->NewObjectA(keloException, JavaLookupService::method(JavaMethodId::KeloExceptionInitCause), args);
    if (jthrowable thrown = pending()) return thrown;
    return static_cast<jthrowable>(result);
}

void throwJavaException(const ErrorPtr& error, JNIEnv* env) {
    jthrowable throwable = createJavaException(error, env);
    if (!throwable) return;
    env->Throw(throwable);
    env->DeleteLocalRef(throwable);
}

void getLastKeloException(int32_t code, const char* module, int line, ErrorPtr& out) {
    keloGetException(&out);
    if (out.isNull()) keloCreateException(code, "No KeloException Found", module, line, &out);
}

}  // namespace kelojni
