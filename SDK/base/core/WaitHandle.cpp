/*
 * Puts the API's interface, tracing and errors around a manual-reset event. Signalling and waiting
 * go straight to the event, without the object's lock, so a sleeping waiter never keeps signal
 * out; the lock guards the context text alone.
 */
#include "SDK/base/core/WaitHandle.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/ObjectLock.h"

#include "SDK/base/core/KeloEntryPoints.h"
#include "base/VorLogger.h"

namespace kelo {

namespace {
const char WAIT_HANDLE_UNIT[] = "KeloWaitHandle";

VOR_LOGGER_REF(waitHandleLogger, "api.base.WaitHandle")
}  // namespace

WaitHandle::WaitHandle() { ApiTraceScope trace("WaitHandle::WaitHandle", waitHandleLogger(), this); }

WaitHandle::WaitHandle(const std::string& context) : context_(context) {
    ApiTraceScope trace("WaitHandle::WaitHandle", waitHandleLogger(), this);
}

WaitHandle::~WaitHandle() { ApiTraceScope trace("WaitHandle::~WaitHandle", waitHandleLogger(), this); }

int32_t WaitHandle::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IWaitHandle, static_cast<IWaitHandle*>(this)}}, WAIT_HANDLE_UNIT);
}

void WaitHandle::wait(int32_t timeoutInSeconds) {
    ApiTraceScope trace("WaitHandle::wait", waitHandleLogger(), this);
    // On a clear event, 0 or -5 raises at once, 5 raises after five seconds and -1 never does.
    if (!event_.waitSeconds(timeoutInSeconds))
        raise(KELO_E_WAIT_TIMEOUT, "WaitHandle.wait.timoutinseconds", WAIT_HANDLE_UNIT, __LINE__);
}

void WaitHandle::signal() {
    ApiTraceScope trace("WaitHandle::signal", waitHandleLogger(), this);
    event_.set();
}

// Reset only when the waiters have returned: a woken waiter reads the event again and sleeps on if
// it is already clear.
void WaitHandle::reset() {
    ApiTraceScope trace("WaitHandle::reset", waitHandleLogger(), this);
    event_.clear();
}

void WaitHandle::setContext(const std::string& context) {
    ObjectLock lock(objectLock(), WAIT_HANDLE_UNIT, __LINE__);
    context_ = context;
}

// Returns a copy made under the lock, so a later setContext cannot change what the caller holds.
std::string WaitHandle::getContext() {
    ObjectLock lock(objectLock(), WAIT_HANDLE_UNIT, __LINE__);
    return context_;
}

}  // namespace kelo
