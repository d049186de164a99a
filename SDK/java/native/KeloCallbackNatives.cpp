// The natives of the Java callback pool and its worker threads.
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/java/native/KeloCallbackManager.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <jni.h>

namespace kelojni {
namespace {

const char POOL[] = "KeloCallbackThreadPool";
const char WORKER[] = "KeloCallbackWorkerThread";

KeloCallbackManager* managerNamed(JNIEnv* env, jstring typeName, const char* module, int line) {
    JavaAutoString name(env, typeName);
    name.get();
    if (!name.c_str()) raiseError(E_NULL_ARGUMENT, "typeName", module, line);
    return KeloCallbackManager::getInstance(name.c_str());
}

KeloCallbackThreadSyncObj* syncObjOf(jlong handle, const char* module, int line) {
    if (handle == 0) raiseError(E_NULL_ARGUMENT, "syncObj", module, line);
    return reinterpret_cast<KeloCallbackThreadSyncObj*>(static_cast<intptr_t>(handle));
}

}  // namespace
}  // namespace kelojni

using namespace kelojni;

extern "C" {

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloCallbackThreadPool_nativeCreateCallbackManager(
    JNIEnv* env, jclass, jint threadCount, jstring typeName) {
    const int32_t code = guarded(POOL, __LINE__, [&] {
        // A negative count is taken as the default of one worker.
        managerNamed(env, typeName, POOL, __LINE__)->create(threadCount < 0 ? 0 : static_cast<uint32_t>(threadCount));
    });
    reportToJava(env, code, POOL, __LINE__);
}

JNIEXPORT jlong JNICALL Java_com_corvane_voralis_kelo_KeloCallbackThreadPool_nativeGetNextSyncObj(JNIEnv* env, jclass,
                                                                                                   jstring typeName) {
    KeloCallbackThreadSyncObj* syncObj = nullptr;
    const int32_t code =
        guarded(POOL, __LINE__, [&] { syncObj = managerNamed(env, typeName, POOL, __LINE__)->getNextSyncObj(); });
    reportToJava(env, code, POOL, __LINE__);
    return code < 0 ? 0 : static_cast<jlong>(reinterpret_cast<intptr_t>(syncObj));
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloCallbackThreadPool_nativeShutdownCallbackManager(
    JNIEnv* env, jclass, jstring typeName) {
    // A failure stays the thread's last exception; Java is not told.
    guarded(POOL, __LINE__, [&] { managerNamed(env, typeName, POOL, __LINE__)->shutdown(); });
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloCallbackWorkerThread_nativeWaitForCallbackEvent(JNIEnv* env,
                                                                                                          jclass,
                                                                                                          jlong syncObj) {
    guarded(WORKER, __LINE__, [&] { syncObjOf(syncObj, WORKER, __LINE__)->waitForReady(); });
    env->ExceptionClear();
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_KeloCallbackWorkerThread_nativeProcessNextCallbackEvent(
    JNIEnv* env, jclass, jstring typeName, jlong syncObjHandle) {
    KeloCallbackManager* manager = nullptr;
    KeloCallbackThreadSyncObj* syncObj = nullptr;
    KeloCallbackEvent* event = nullptr;
    const int32_t code = guarded(WORKER, __LINE__, [&] {
        syncObj = syncObjOf(syncObjHandle, WORKER, __LINE__);
        manager = managerNamed(env, typeName, WORKER, __LINE__);
        event = manager->consume();
        if (event) raiseIfFailed(event->process(env, syncObj));
    });
    // No Java exception survives into the worker's Java code.
    env->ExceptionClear();
    // The failure stays the worker's last exception and goes back with the event to its poster.
    ErrorPtr error;
    if (code < 0 && event) {
        keloGetException(&error);
        if (error) {
            error->AddRef();
            keloSetException(error.get());
        }
    }
    if (manager && syncObj) manager->release(syncObj, event, error);
}

}  // extern "C"
