#include "common/sync/PeriodicManager.h"

#include "base/VorException.h"

#include <ace/ACE.h>
#include <ace/TP_Reactor.h>
#include <ace/Thread.h>

#include <cstdint>
#include <new>

namespace {

// One registration, owned by the timer queue once scheduled. The TP reactor
// hands its token back before it calls handle_timeout, so another thread can
// cancel a registration while its callback runs; ACE's reference count keeps
// the object alive until the last of them lets go of it.
class MethodInfo : public ACE_Event_Handler {
public:
    MethodInfo(const Ref<ThreadInfoImplBase>& callback, const Ref<ThreadInfoImplBase>& endCallback)
        : callback_(callback), endCallback_(endCallback) {
        reference_counting_policy().value(ACE_Event_Handler::Reference_Counting_Policy::ENABLED);
    }

    // A null argument marks a one-shot: -1 makes the reactor close it.
    int handle_timeout(const ACE_Time_Value&, const void* argument) override {
        vor::setLastError(nullptr);
        callback_->runGuarded();
        return argument ? 0 : -1;
    }

    // Runs once, when the registration ends; gives up the reference the
    // registration was created with.
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override {
        if (endCallback_) endCallback_->runGuarded();
        remove_reference();
        return 0;
    }

private:
    Ref<ThreadInfoImplBase> callback_;
    Ref<ThreadInfoImplBase> endCallback_;
};

}  // namespace

PeriodicManager::PeriodicManager()
    : reactor_(new ACE_TP_Reactor(), true), threadHandle_(), threadSpawned_(false), startBarrier_(2),
      running_(false) {
    start();
}

PeriodicManager::~PeriodicManager() {
    if (running_ && reactor_.initialized()) cleanup();
}

void PeriodicManager::start() {
    // The TP reactor opens itself when it is made, so this open answers that
    // it already is; whether it is initialised is what counts.
    reactor_.open(ACE::max_handles(), false, nullptr, nullptr);
    if (!reactor_.initialized()) return;
    if (ACE_Thread::spawn(&PeriodicManager::svc, this, 0, nullptr, &threadHandle_, 0, nullptr, 0) == -1) return;
    threadSpawned_ = true;
    startBarrier_.wait();
    running_ = true;
}

ACE_THR_FUNC_RETURN PeriodicManager::svc(void* argument) {
    PeriodicManager* manager = static_cast<PeriodicManager*>(argument);
    manager->reactor_.owner(ACE_Thread::self());
    manager->startBarrier_.wait();
    int result = manager->reactor_.run_reactor_event_loop();
    return reinterpret_cast<ACE_THR_FUNC_RETURN>(static_cast<intptr_t>(result));
}

long PeriodicManager::registerMethod(Ref<ThreadInfoImplBase> callback, ACE_Time_Value interval,
                                     ACE_Time_Value firstDelay, Ref<ThreadInfoImplBase> startCallback,
                                     Ref<ThreadInfoImplBase> endCallback) {
    if (!callback || !running_) return -1;
    MethodInfo* info = new (std::nothrow) MethodInfo(callback, endCallback);
    if (!info) return -1;
    if (startCallback) startCallback->runGuarded();
    const ACE_Time_Value& delay = firstDelay != ACE_Time_Value::zero ? firstDelay : interval;
    // The timer queue repeats only a positive interval; anything else is a one-shot.
    const void* argument = interval > ACE_Time_Value::zero ? this : nullptr;
    long timerId = reactor_.schedule_timer(info, argument, delay, interval);
    if (timerId == -1) {
        info->handle_close(ACE_INVALID_HANDLE, ACE_Event_Handler::TIMER_MASK);
        return -1;
    }
    return timerId;
}

int PeriodicManager::unregisterMethod(long timerId) {
    if (!running_) return -1;
    // ACE 7 skips handle_close on a cancel unless asked; without it the end
    // callback would never run and the registration would never be freed.
    return reactor_.cancel_timer(timerId, nullptr, 0);
}

void PeriodicManager::suspend() {
    if (running_) reactor_.suspend_handlers();
}

void PeriodicManager::resume() {
    if (running_) reactor_.resume_handlers();
}

void PeriodicManager::cleanup() {
    if (!running_.exchange(false)) return;
    reactor_.end_reactor_event_loop();
    if (threadSpawned_) ACE_Thread::join(threadHandle_);
    // Closing deletes the timer queue, which closes every registration left.
    reactor_.close();
}
