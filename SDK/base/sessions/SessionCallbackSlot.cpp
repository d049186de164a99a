#include "SDK/base/sessions/SessionCallbackSlot.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/NamedLock.h"
#include "SDK/base/sessions/BaseSession.h"
#include "SDK/base/sessions/SessionLogger.h"

namespace kelo {

namespace {
const char* const SESSION_CALLBACK_UNIT = BaseSession::SOURCE_NAME;
const char CALLBACK_LOCK[] = "CallbackLock";
}  // namespace

#define CALLBACK_GUARD NamedLock held(lock_, CALLBACK_LOCK, sessionLogger(), SESSION_CALLBACK_UNIT, __LINE__)

bool SessionCallbackSlot::isSet() {
    CALLBACK_GUARD;
    return callback_ != nullptr || isSet_;
}

void SessionCallbackSlot::set(ISessionCallback* callback) {
    CALLBACK_GUARD;
    callback_ = callback;
    isSet_ = true;
    inUse_ = false;
}

ISessionCallback* SessionCallbackSlot::acquire() {
    try {
        CALLBACK_GUARD;
        if (!isSet_) return nullptr;
        reportAssertion(callback_ != nullptr, "m_callback != KELO_NULL_PTR [BaseSession::acquireCallback]",
                        SESSION_CALLBACK_UNIT, __LINE__);
        inUse_ = true;
        holder_ = std::this_thread::get_id();
        return callback_;
    } catch (...) {
        return nullptr;
    }
}

void SessionCallbackSlot::release() {
    CALLBACK_GUARD;
    reportAssertion(inUse_, "BaseSession::releaseCallback[callback released without being acquired]",
                    SESSION_CALLBACK_UNIT, __LINE__);
    inUse_ = false;
    holder_ = std::thread::id();
    released_.notify_all();
}

void SessionCallbackSlot::invalidate() {
    CALLBACK_GUARD;
    isSet_ = false;
    // Asked from inside the callback (a close in the callback), the wait
    // would be for this very thread: the callback is invalid from now on and
    // its own release ends the use.
    if (inUse_ && holder_ == std::this_thread::get_id()) return;
    released_.wait(held.guard(), [this] { return !inUse_; });
}

}  // namespace kelo
