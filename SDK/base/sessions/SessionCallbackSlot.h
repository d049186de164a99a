#ifndef SDK_BASE_SESSIONCALLBACKSLOT_H
#define SDK_BASE_SESSIONCALLBACKSLOT_H

#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/public/ISession.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelo {

// A session's user callback and who uses it, under its own lock
// (CallbackLock), which is never held around another lock or the callback.
// The callback is not counted.
class SessionCallbackSlot {
public:
    SessionCallbackSlot() = default;
    SessionCallbackSlot(const SessionCallbackSlot&) = delete;
    SessionCallbackSlot& operator=(const SessionCallbackSlot&) = delete;

    // Whether a callback was ever kept.
    bool isSet();
    void set(ISessionCallback* callback);
    // The callback, now in use by this thread, or null; never raises.
    ISessionCallback* acquire();
    void release();
    // No callback is handed out from now on; waits until the thread that
    // uses it releases it. On that thread itself it returns at once.
    void invalidate();

private:
    ObjectMutex lock_;
    std::condition_variable_any released_;
    ISessionCallback* callback_ = nullptr;
    bool isSet_ = false;
    bool inUse_ = false;
    std::thread::id holder_;
};

}  // namespace kelo

#endif
