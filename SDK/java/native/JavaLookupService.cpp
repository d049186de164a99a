#include "SDK/java/native/JavaLookupService.h"

#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaCatalogue.h"
#include "SDK/java/native/JavaErrors.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

namespace kelojni {

namespace {

const char JAVA_LOOKUP_SERVICE_MODULE[] = "JavaLookupService";
constexpr int CLASS_COUNT = static_cast<int>(JavaClassId::Count);
constexpr int METHOD_COUNT = static_cast<int>(JavaMethodId::Count);

const char* const CLASS_NAMES[CLASS_COUNT] = {
    "com/corvane/voralis/kelo/Message",
    "com/corvane/voralis/kelo/KeloTaskInputHandle",
    "com/corvane/voralis/kelo/KeloTaskOutputHandle",
    "com/corvane/voralis/kelo/KeloEnumItems",
    "com/corvane/voralis/kelo/SessionCallback",
    "com/corvane/voralis/kelo/KeloSession",
    "com/corvane/voralis/kelo/KeloConnection",
    "com/corvane/voralis/kelo/KeloException",
    "com/corvane/voralis/kelo/FatalException",
    "com/corvane/voralis/kelo/FailureException",
    "com/corvane/voralis/kelo/ServiceContainer",
    "com/corvane/voralis/kelo/ConnectionSecurityCallback",
    "com/corvane/voralis/kelo/KeloInterruptEvent",
    "java/lang/Throwable",
};

struct MemberEntry {
    JavaClassId owner;
    const char* name;
    const char* signature;
};

// In the order of JavaMethodId, which is the lookup order.
const MemberEntry MEMBERS[METHOD_COUNT] = {
    {JavaClassId::Message, "serialize", "(JZ)V"},
    {JavaClassId::Message, "deserialize", "(JZ)V"},
    {JavaClassId::KeloTaskInputHandle, "<init>", "(JZ)V"},
    {JavaClassId::KeloTaskOutputHandle, "<init>", "(JZ)V"},
    {JavaClassId::KeloEnumItems, "<init>", "(JZ)V"},
    {JavaClassId::SessionCallback, "onResponse", "(JZ)V"},
    {JavaClassId::SessionCallback, "onException", "(Ljava/lang/String;)V"},
    {JavaClassId::KeloSession, "<init>", "(JZJZ)V"},
    {JavaClassId::KeloConnection, "<init>", "(JZJZ)V"},
    {JavaClassId::KeloException, "<init>", "(Ljava/lang/String;)V"},
    {JavaClassId::KeloException, "<init>", "(Ljava/lang/String;I)V"},
    {JavaClassId::KeloException, "<init>", "(Ljava/lang/String;ILjava/lang/Exception;)V"},
    {JavaClassId::KeloException, "<init>", "(Ljava/lang/String;ILjava/lang/String;)V"},
    {JavaClassId::KeloException, "getErrorCode", "()I"},
    {JavaClassId::KeloException, "getErrorType", "()Ljava/lang/String;"},
    {JavaClassId::KeloException, "isCustomizedDebugActionApplied", "()Z"},
    {JavaClassId::ServiceContainer, "createService", "(J)V"},
    {JavaClassId::ServiceContainer, "destroyService", "()V"},
    {JavaClassId::ServiceContainer, "bind", "(J)V"},
    {JavaClassId::ServiceContainer, "unbind", "()V"},
    {JavaClassId::ServiceContainer, "invoke", "(J)V"},
    {JavaClassId::ServiceContainer, "interruptService", "(J)V"},
    {JavaClassId::ConnectionSecurityCallback, "onGetUsername", "()Ljava/lang/String;"},
    {JavaClassId::ConnectionSecurityCallback, "onGetPassword", "()Ljava/lang/String;"},
    {JavaClassId::ConnectionSecurityCallback, "onGetAuthname", "()Ljava/lang/String;"},
    {JavaClassId::ConnectionSecurityCallback, "onGetTtl", "()Ljava/lang/String;"},
    {JavaClassId::KeloInterruptEvent, "<init>", "(JI)V"},
    {JavaClassId::Throwable, "toString", "()Ljava/lang/String;"},
    {JavaClassId::Throwable, "getMessage", "()Ljava/lang/String;"},
};

std::recursive_mutex& lookupLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Written under the lock, read without it once initialised.
std::atomic<bool> initialised{false};
jclass classes[CLASS_COUNT];
jmethodID methods[METHOD_COUNT];
std::atomic<int> lookups{0};

void deleteClasses(JNIEnv* env, jclass* found, int count) {
    for (int i = 0; i < count; ++i)
        if (found[i]) env->DeleteGlobalRef(found[i]);
}

void lookUpAll(JNIEnv* env) {
    jclass found[CLASS_COUNT] = {};
    jmethodID ids[METHOD_COUNT] = {};
    try {
        for (int c = 0; c < CLASS_COUNT; ++c) {
            findJavaClass(env, CLASS_NAMES[c], found[c]);
            for (int m = 0; m < METHOD_COUNT; ++m) {
                if (static_cast<int>(MEMBERS[m].owner) != c) continue;
                findJavaMethod(env, found[c], CLASS_NAMES[c], MEMBERS[m].name, MEMBERS[m].signature, ids[m]);
            }
        }
    } catch (...) {
        // A failed lookup keeps nothing: the next initialize starts from the first class.
        deleteClasses(env, found, CLASS_COUNT);
        throw;
    }
    std::memcpy(classes, found, sizeof classes);
    std::memcpy(methods, ids, sizeof methods);
    ++lookups;
}

// A lock that cannot be taken is a failure, not a silent success.
[[noreturn]] void raiseLockFailure(const std::system_error& e, int line) {
    raiseCatalogueError(E_SYNCHRONIZATION, {e.code().message()}, "Unexpected syncrhonization error", JAVA_LOOKUP_SERVICE_MODULE, line);
}

}  // namespace

int32_t JavaLookupService::initialize(JNIEnv* env) {
    return guarded(JAVA_LOOKUP_SERVICE_MODULE, __LINE__, [&] {
        std::unique_lock<std::recursive_mutex> lock(lookupLock(), std::defer_lock);
        try {
            lock.lock();
        } catch (const std::system_error& e) {
            raiseLockFailure(e, __LINE__);
        }
        if (initialised) return;
        lookUpAll(env);
        initialised = true;
    });
}

int32_t JavaLookupService::cleanup(JNIEnv* env) {
    return guarded(JAVA_LOOKUP_SERVICE_MODULE, __LINE__, [&] {
        std::unique_lock<std::recursive_mutex> lock(lookupLock(), std::defer_lock);
        try {
            lock.lock();
        } catch (const std::system_error& e) {
            raiseLockFailure(e, __LINE__);
        }
        if (!initialised) return;
        deleteClasses(env, classes, CLASS_COUNT);
        std::memset(classes, 0, sizeof classes);
        initialised = false;
    });
}

bool JavaLookupService::isInitialised() { return initialised; }

jclass JavaLookupService::javaClass(JavaClassId id) { return classes[static_cast<int>(id)]; }

jmethodID JavaLookupService::method(JavaMethodId id) { return methods[static_cast<int>(id)]; }

const char* JavaLookupService::className(JavaClassId id) { return CLASS_NAMES[static_cast<int>(id)]; }

int JavaLookupService::lookupCount() { return lookups; }

}  // namespace kelojni
