#ifndef SDK_JAVA_NATIVE_KELOSERVICEEVENT_H
#define SDK_JAVA_NATIVE_KELOSERVICEEVENT_H

#include "SDK/base/public/IObjectUnknown.h"
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/KeloCallbackEvent.h"
#include "SDK/java/native/KeloCallbackThreadSyncObj.h"

#include <jni.h>

#include <cstdint>
#include <string>

namespace kelojni {

// Kinds of service events, each with its Java method of the container.
enum ServiceEventKind : int32_t {
    SERVICE_CREATE = 0,
    SERVICE_BIND = 1,
    SERVICE_INVOKE = 2,
    SERVICE_UNBIND = 3,
    SERVICE_DESTROY = 4,
    SERVICE_INTERRUPT = 5,
};

// What a failed service event hands back to the driver's thread.
class ServiceContainerThreadPackage : public KeloCallbackPackage {
public:
    ServiceContainerThreadPackage(const ErrorPtr& exception, int32_t code) : exception(exception), code(code) {}
    ErrorPtr exception;
    int32_t code;
};

// One call of the driver for the Java container, run on a Java worker. The
// event carries the context reference the proxy took (0 for destroy) and
// gives it back when it ends for create, bind, invoke and unbind; the
// interrupt's reference goes on to the Java service context.
class KeloServiceEvent : public virtual KeloCallbackEvent {
public:
    // handle: the context interface Java is given; reference: the same
    // object, through which the event's reference is given back.
    KeloServiceEvent(jobject container, int32_t kind, jlong handle, kelo::IObjectUnknown* reference);
    ~KeloServiceEvent() override;

    int32_t process(JNIEnv* env, KeloCallbackThreadSyncObj* syncObj) override;

    // The callback manager's key of the kind.
    const char* managerName() const;
    int32_t getKind() const { return kind; }

    // The three codes of the kind: fatal, failure, other.
    int32_t fatalCode() const;
    int32_t failureCode() const;
    int32_t otherCode() const;

private:
    // Turns the pending Java exception into an error object and throws it.
    [[noreturn]] void raiseFromJava(JNIEnv* env, jthrowable thrown);

    jlong handle;
    kelo::IObjectUnknown* reference;
    jobject container;
    int32_t kind;
    std::string methodName;
    std::string methodSignature;
    // The kind's codes; an unknown kind keeps the ones of message id 0.
    uint32_t fatal = 0xC6000000u;
    uint32_t failure = 0x86000000u;
    uint32_t other = 0x86000000u;
    jmethodID methodId = nullptr;
};

}  // namespace kelojni

#endif
