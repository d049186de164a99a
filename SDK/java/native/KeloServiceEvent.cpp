#include "SDK/java/native/KeloServiceEvent.h"

#include "SDK/java/native/ClientNativeSupport.h"
#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/NativeHandles.h"

namespace kelojni {

namespace {

const char KELO_SERVICE_EVENT_MODULE[] = "KeloServiceEvent";
const char NO_MESSAGE[] = "No message was set for this exception.";

struct KindEntry {
    const char* name;
    const char* signature;
    uint32_t fatalCode;
    uint32_t failureCode;
    uint32_t otherCode;
    JavaMethodId method;
};

const KindEntry KINDS[] = {
    {"createService", "(J)V", 0xC6004E58u, 0x86004E51u, 0x86004E5Fu, JavaMethodId::ServiceContainerCreateService},
    {"bind", "(J)V", 0xC6004E5Au, 0x86004E53u, 0x86004E61u, JavaMethodId::ServiceContainerBind},
    {"invoke", "(J)V", 0xC6004E5Cu, 0x86004E55u, 0x86004E63u, JavaMethodId::ServiceContainerInvoke},
    {"unbind", "()V", 0xC6004E5Bu, 0x86004E54u, 0x86004E62u, JavaMethodId::ServiceContainerUnbind},
    {"destroyService", "()V", 0xC6004E59u, 0x86004E52u, 0x86004E60u, JavaMethodId::ServiceContainerDestroyService},
    {"interruptService", "(J)V", 0xC6004EACu, 0x86004EABu, 0x86004EADu, JavaMethodId::ServiceContainerInterruptService},
};

// What a thrown Java object says about itself.
struct ThrownDetails {
    std::string text;
    std::string message;
    std::string type;
    int32_t code = 0;
    bool debugAction = false;
};

// A text query's answer; false when it threw (then cleared).
bool readText(JNIEnv* env, jobject object, jmethodID method, std::string& out) {
    jstring text = static_cast<jstring>(env->CallObjectMethod(object, method));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return false;
    }
    if (!text) {
        out = NO_MESSAGE;
        return true;
    }
    JavaAutoString chars(env, text);
    const bool read = guarded(KELO_SERVICE_EVENT_MODULE, __LINE__, [&] { chars.get(); }) >= 0;
    if (read && chars.c_str()) out = chars.c_str();
    env->DeleteLocalRef(text);
    return read;
}

ThrownDetails readDetails(JNIEnv* env, jthrowable thrown) {
    ThrownDetails details;
    const bool isKelo = env->IsInstanceOf(thrown, JavaLookupService::javaClass(JavaClassId::KeloException));
    bool read = readText(env, thrown, JavaLookupService::method(JavaMethodId::ThrowableToString), details.text) &&
                readText(env, thrown, JavaLookupService::method(JavaMethodId::ThrowableGetMessage), details.message);
    if (read && isKelo) {
        details.code = env->CallIntMethod(thrown, JavaLookupService::method(JavaMethodId::KeloExceptionGetErrorCode));
        read = !env->ExceptionCheck() &&
               readText(env, thrown, JavaLookupService::method(JavaMethodId::KeloExceptionGetErrorType), details.type);
        if (read) {
            const jmethodID debugAction =
                JavaLookupService::method(JavaMethodId::KeloExceptionIsCustomizedDebugActionApplied);
            details.debugAction = env->CallBooleanMethod(thrown, debugAction) != JNI_FALSE;
            if (env->ExceptionCheck()) details.debugAction = false;
        }
    }
    env->ExceptionClear();
    // A reading that failed leaves nothing half read.
    if (!read) details = ThrownDetails();
    return details;
}

// The application error as the error object's attributes.
void attachApplicationError(const ErrorPtr& error, const ThrownDetails& details) {
    const bool attached = true;
    raiseIfFailed(error->setAttribute(__constIsAppErrorAttached(), &attached));
    raiseIfFailed(error->setAttribute(__constAppErrorCode(), &details.code));
    raiseIfFailed(error->setAttribute(__constAppErrorMsg(), details.message.c_str()));
    raiseIfFailed(error->setAttribute(__constAppErrorType(), details.type.c_str()));
    raiseIfFailed(error->setAttribute(__constApplyDebugAction(), &details.debugAction));
}

ErrorPtr newError(int32_t code, const std::string& description, const char* module, int line) {
    ErrorPtr error;
    raiseIfFailed(keloCreateException(code, description.c_str(), module, line, &error));
    return error;
}

}  // namespace

KeloServiceEvent::KeloServiceEvent(jobject container, int32_t kind, jlong handle, kelo::IObjectUnknown* reference)
    : handle(handle), reference(reference), container(container), kind(kind) {
    if (kind < SERVICE_CREATE || kind > SERVICE_INTERRUPT) return;
    const KindEntry& entry = KINDS[kind];
    methodName = entry.name;
    methodSignature = entry.signature;
    fatal = entry.fatalCode;
    failure = entry.failureCode;
    other = entry.otherCode;
    methodId = JavaLookupService::method(entry.method);
}

KeloServiceEvent::~KeloServiceEvent() {
    // The interrupt's reference went to the Java service context. The unbind
    // reference is given back too, or one session context would stay for
    // each session of the service's life.
    if (reference) reference->Release();
}

const char* KeloServiceEvent::managerName() const {
    return kind == SERVICE_INTERRUPT ? "InterruptServiceType" : "ServiceType";
}

int32_t KeloServiceEvent::fatalCode() const { return static_cast<int32_t>(fatal); }
int32_t KeloServiceEvent::failureCode() const { return static_cast<int32_t>(failure); }
int32_t KeloServiceEvent::otherCode() const { return static_cast<int32_t>(other); }

int32_t KeloServiceEvent::process(JNIEnv* env, KeloCallbackThreadSyncObj* syncObj) {
    const int32_t code = guarded(KELO_SERVICE_EVENT_MODULE, __LINE__, [&] {
        if (!methodId) return;
        if (kind == SERVICE_UNBIND || kind == SERVICE_DESTROY) {
            env->CallVoidMethod(container, methodId);
        } else {
            // The interrupt's context passes to Java with its reference.
            if (kind == SERVICE_INTERRUPT) reference = nullptr;
            env->CallVoidMethod(container, methodId, handle);
        }
        if (jthrowable thrown = env->ExceptionOccurred()) raiseFromJava(env, thrown);
    });
    if (code < 0) {
        try {
            ErrorPtr error;
            keloGetException(&error);
            syncObj->setPackage(new ServiceContainerThreadPackage(error, code));
            // The worker's own last error stays as well.
            if (error) {
                error->AddRef();
                keloSetException(error.get());
            }
        } catch (...) {
        }
    }
    return code;
}

void KeloServiceEvent::raiseFromJava(JNIEnv* env, jthrowable thrown) {
    env->ExceptionClear();
    const ThrownDetails details = readDetails(env, thrown);
    const bool fatal = env->IsInstanceOf(thrown, JavaLookupService::javaClass(JavaClassId::FatalException));
    const bool failure =
        !fatal && env->IsInstanceOf(thrown, JavaLookupService::javaClass(JavaClassId::FailureException));
    env->DeleteLocalRef(thrown);
    if (fatal || failure) {
        ErrorPtr error = newError(fatal ? fatalCode() : failureCode(), details.text, KELO_SERVICE_EVENT_MODULE, __LINE__);
        attachApplicationError(error, details);
        throw error;
    }
    throw newError(otherCode(), details.message, KELO_SERVICE_EVENT_MODULE, __LINE__);
}

}  // namespace kelojni
