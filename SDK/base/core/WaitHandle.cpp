#include "SDK/base/core/WaitHandle.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/ObjectLock.h"

#include "SDK/base/core/KeloEntryPoints.h"
#include "base/VorLogger.h"

#include "common/sync/BriefSpinWait.h"
#include "common/sync/FutexWord.h"

#include <climits>
#include <ctime>

namespace kelo {

namespace {
const char WAIT_HANDLE_UNIT[] = "KeloWaitHandle";

VOR_LOGGER_REF(waitHandleLogger, "api.base.WaitHandle")

// The event's word. A waiter that goes to sleep marks a clear event first,
// so that only a signal that finds it marked wakes anyone.
constexpr uint32_t CLEAR = 0;
constexpr uint32_t CLEAR_WITH_SLEEPERS = 1;
constexpr uint32_t SET = 2;

// Waits until the word is SET, at most until the absolute time on the
// monotonic clock (null: no end); false when the time ran out first.
bool waitUntilSet(std::atomic<uint32_t>& word, const timespec* until) {
    return briefspin::spinThenSleep(
        briefspin::ofThisThread(), [&] { return word.load(std::memory_order_acquire) == SET; },
        [&] {
            for (;;) {
                uint32_t seen = word.load(std::memory_order_acquire);
                if (seen == SET) return true;
                if (seen == CLEAR &&
                    !word.compare_exchange_weak(seen, CLEAR_WITH_SLEEPERS, std::memory_order_acq_rel))
                    continue;
                if (!futexword::sleepWhile(word, CLEAR_WITH_SLEEPERS, until, CLOCK_MONOTONIC))
                    return word.load(std::memory_order_acquire) == SET;
            }
        });
}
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
    if (timeoutInSeconds == __constTimeoutInfinite()) {
        waitUntilSet(event_, nullptr);
        return;
    }
    if (event_.load(std::memory_order_acquire) == SET) return;
    // Any other negative time only looks, as 0 does. Timed waits run on the
    // monotonic clock, so setting the wall clock neither shortens nor
    // stretches them.
    bool set = false;
    if (timeoutInSeconds > 0) {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += timeoutInSeconds;
        set = waitUntilSet(event_, &until);
    }
    if (!set) raise(KELO_E_WAIT_TIMEOUT, "WaitHandle.wait.timoutinseconds", WAIT_HANDLE_UNIT, __LINE__);
}

void WaitHandle::signal() {
    ApiTraceScope trace("WaitHandle::signal", waitHandleLogger(), this);
    if (event_.exchange(SET, std::memory_order_acq_rel) == CLEAR_WITH_SLEEPERS) futexword::wake(event_, INT_MAX);
}

void WaitHandle::reset() {
    ApiTraceScope trace("WaitHandle::reset", waitHandleLogger(), this);
    // A clear event stays as it is, sleepers' mark included.
    uint32_t set = SET;
    event_.compare_exchange_strong(set, CLEAR, std::memory_order_acq_rel);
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
