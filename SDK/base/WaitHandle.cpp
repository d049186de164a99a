#include "WaitHandle.h"

#include "ApiTraceScope.h"
#include "InterfaceIds.h"
#include "ObjectLock.h"

#include <ace/Time_Value.h>

namespace kelo {

namespace {
const char UNIT[] = "KeloWaitHandle";
const int32_t TIMEOUT_INFINITE = -1;

const log4cxx::LoggerPtr& logger() {
    static log4cxx::LoggerPtr waitLogger = log4cxx::Logger::getLogger("api.base.WaitHandle");
    return waitLogger;
}
}  // namespace

WaitHandle::WaitHandle() {
    ApiTraceScope trace("WaitHandle::WaitHandle", logger(), this);
    // Manual reset, not signalled, private to the process.
    if (ACE_OS::event_init(&event_, 1, 0, USYNC_THREAD) != 0)
        raise(KELO_E_SYNC, "WaitHandle.construct", UNIT, __LINE__);
}

WaitHandle::~WaitHandle() {
    ApiTraceScope trace("WaitHandle::~WaitHandle", logger(), this);
    ACE_OS::event_destroy(&event_);
}

int32_t WaitHandle::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IWaitHandle, static_cast<IWaitHandle*>(this)}}, UNIT);
}

void WaitHandle::wait(int32_t timeoutInSeconds) {
    ApiTraceScope trace("WaitHandle::wait", logger(), this);
    if (timeoutInSeconds == TIMEOUT_INFINITE) {
        if (ACE_OS::event_wait(&event_) != 0) raise(KELO_E_SYNC, "WaitHandle.wait.infinite", UNIT, __LINE__);
        return;
    }
    // ACE waits for an absolute time unless told that the time is relative.
    ACE_Time_Value timeout(timeoutInSeconds > 0 ? timeoutInSeconds : 0);
    if (ACE_OS::event_timedwait(&event_, &timeout, 0) != 0)
        raise(KELO_E_WAIT_TIMEOUT, "WaitHandle.wait.timoutinseconds", UNIT, __LINE__);
}

void WaitHandle::signal() {
    ApiTraceScope trace("WaitHandle::signal", logger(), this);
    if (ACE_OS::event_signal(&event_) != 0) raise(KELO_E_SYNC, "WaitHandle.signal", UNIT, __LINE__);
}

void WaitHandle::reset() {
    ApiTraceScope trace("WaitHandle::reset", logger(), this);
    if (ACE_OS::event_reset(&event_) != 0) raise(KELO_E_SYNC, "WaitHandle.signal", UNIT, __LINE__);
}

void WaitHandle::setContext(const std::string& context) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    context_ = context;
}

std::string WaitHandle::getContext() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return context_;
}

}  // namespace kelo
