#include "WaitHandle.h"

#include "ApiTraceScope.h"
#include "InterfaceIds.h"
#include "ObjectLock.h"

#include "KeloEntryPoints.h"

#include <ace/Condition_Attributes.h>
#include <ace/Monotonic_Time_Policy.h>
#include <ace/Time_Value_T.h>

namespace kelo {

namespace {
const char WAIT_HANDLE_UNIT[] = "KeloWaitHandle";

const log4cxx::LoggerPtr& waitHandleLogger() {
    static log4cxx::LoggerPtr waitLogger = log4cxx::Logger::getLogger("api.base.WaitHandle");
    return waitLogger;
}
}  // namespace

WaitHandle::WaitHandle() {
    ApiTraceScope trace("WaitHandle::WaitHandle", waitHandleLogger(), this);
    // Manual reset, not signalled, private to the process; timed waits run
    // on the monotonic clock, so setting the wall clock neither shortens nor
    // stretches them.
    ACE_Condition_Attributes_T<ACE_Monotonic_Time_Policy> monotonic(USYNC_THREAD);
    if (ACE_OS::event_init(&event_, USYNC_THREAD, &const_cast<ACE_condattr_t&>(monotonic.attributes()), 1, 0) != 0)
        raise(KELO_E_SYNC, "WaitHandle.construct", WAIT_HANDLE_UNIT, __LINE__);
}

WaitHandle::~WaitHandle() {
    ApiTraceScope trace("WaitHandle::~WaitHandle", waitHandleLogger(), this);
    ACE_OS::event_destroy(&event_);
}

int32_t WaitHandle::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IWaitHandle, static_cast<IWaitHandle*>(this)}}, WAIT_HANDLE_UNIT);
}

void WaitHandle::wait(int32_t timeoutInSeconds) {
    ApiTraceScope trace("WaitHandle::wait", waitHandleLogger(), this);
    if (timeoutInSeconds == __constTimeoutInfinite()) {
        if (ACE_OS::event_wait(&event_) != 0) raise(KELO_E_SYNC, "WaitHandle.wait.infinite", WAIT_HANDLE_UNIT, __LINE__);
        return;
    }
    // Any other negative time only looks, as 0 does.
    ACE_Time_Value_T<ACE_Monotonic_Time_Policy> deadline = ACE_Monotonic_Time_Policy()();
    deadline += ACE_Time_Value(timeoutInSeconds > 0 ? timeoutInSeconds : 0);
    if (ACE_OS::event_timedwait(&event_, &deadline, 1) != 0)
        raise(KELO_E_WAIT_TIMEOUT, "WaitHandle.wait.timoutinseconds", WAIT_HANDLE_UNIT, __LINE__);
}

void WaitHandle::signal() {
    ApiTraceScope trace("WaitHandle::signal", waitHandleLogger(), this);
    if (ACE_OS::event_signal(&event_) != 0) raise(KELO_E_SYNC, "WaitHandle.signal", WAIT_HANDLE_UNIT, __LINE__);
}

void WaitHandle::reset() {
    ApiTraceScope trace("WaitHandle::reset", waitHandleLogger(), this);
    if (ACE_OS::event_reset(&event_) != 0) raise(KELO_E_SYNC, "WaitHandle.reset", WAIT_HANDLE_UNIT, __LINE__);
}

void WaitHandle::setContext(const std::string& context) {
    ObjectLock lock(objectLock(), WAIT_HANDLE_UNIT, __LINE__);
    context_ = context;
}

std::string WaitHandle::getContext() {
    ObjectLock lock(objectLock(), WAIT_HANDLE_UNIT, __LINE__);
    return context_;
}

}  // namespace kelo
