#ifndef SDK_JAVA_NATIVE_KELOCALLBACKEVENT_H
#define SDK_JAVA_NATIVE_KELOCALLBACKEVENT_H

#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/KeloCallbackThreadSyncObj.h"

#include <jni.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kelojni {

// A callback that a kelobase thread posts and a Java worker runs. The
// poster owns the event; each event carries its own completion signal and
// what the run left (the package, the error it raised), so a poster only
// ever reads the answer to its own event.
class KeloCallbackEvent {
public:
    KeloCallbackEvent();
    virtual ~KeloCallbackEvent();
    KeloCallbackEvent(const KeloCallbackEvent&) = delete;
    KeloCallbackEvent& operator=(const KeloCallbackEvent&) = delete;

    // Runs the callback on a worker thread; 0 or a negative code (or throws an error object).
    virtual int32_t process(JNIEnv* env, KeloCallbackThreadSyncObj* syncObj) = 0;

    // Called once: by the worker that ran the event (ranBy set) or by the
    // manager when it drops the event unrun (ranBy null). The event takes the
    // package. The caller must not touch the event afterwards.
    void complete(KeloCallbackThreadSyncObj* ranBy, KeloCallbackPackage* package, const ErrorPtr& error);
    // Waits for complete; the sync object that ran the event, or null.
    KeloCallbackThreadSyncObj* waitForCompletion();

    std::unique_ptr<KeloCallbackPackage> takePackage();
    ErrorPtr takeError();

private:
    std::mutex lock;
    std::condition_variable completedSignal;
    bool completed = false;
    KeloCallbackThreadSyncObj* ranBy = nullptr;
    std::unique_ptr<KeloCallbackPackage> package;
    ErrorPtr error;
};

}  // namespace kelojni

#endif
