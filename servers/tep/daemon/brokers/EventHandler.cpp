#include "servers/tep/daemon/brokers/EventHandler.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <ace/Reactor.h>
#include <log4cxx/logger.h>

#include <cerrno>
#include <climits>
#include <new>

namespace {

VOR_LOGGER_REF(registryLogger, "tep.frontend.EventHandler")

VOR_LOGGER_REF(timerLogger, "tep.frontend.TimerHandler")

}  // namespace

namespace tep {

TimerHandler::TimerHandler(ServiceEvent* target, EventHandler* registry) : target_(target), registry_(registry) {
    // The reactor, the registry and a cancelling thread each hold a
    // reference; the last to let go deletes the handler.
    reference_counting_policy().value(ACE_Event_Handler::Reference_Counting_Policy::ENABLED);
}

int TimerHandler::handle_timeout(const ACE_Time_Value&, const void*) {
    LOG4CXX_DEBUG(timerLogger(), "TimerHandler::handle_timeout(): timer " << timerId_ << " expired");
    if (target_) target_->timerHandler(timerId_);
    registry_->deleteTimerEntry(timerId_);
    return 0;
}

EventHandler::~EventHandler() {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, lock_);
    for (auto& entry : timers_)
        entry.second->remove_reference();
    timers_.clear();
}

int32_t EventHandler::startTimer(uint32_t milliseconds, ServiceEvent* target) {
    ACE_Reactor* timerReactor = reactor();
    if (timerReactor == nullptr) return -1;
    TimerHandler* handler = new (std::nothrow) TimerHandler(target, this);
    if (handler == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    int32_t timerId;
    {
        ACE_GUARD_REACTION(ACE_Recursive_Thread_Mutex, guard, lock_, handler->remove_reference(); return -1);
        lastId_ = lastId_ == INT32_MAX ? 0 : lastId_ + 1;
        timerId = lastId_;
        handler->setTimerId(timerId);
        // Recorded before it is scheduled: a timer of 0 ms may expire at once.
        timers_[timerId] = handler;
    }
    const ACE_Time_Value delay(milliseconds / 1000, (milliseconds % 1000) * 1000);
    if (timerReactor->schedule_timer(handler, nullptr, delay) == -1) {
        LOG4CXX_DEBUG(registryLogger(), "EventHandler::startTimer(): the reactor refused a timer of " << milliseconds
                                                                                                     << " ms");
        deleteTimerEntry(timerId);
        return -1;
    }
    return timerId;
}

int EventHandler::cancelTimer(int32_t timerId) {
    TimerHandler* handler;
    {
        ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, -1);
        auto found = timers_.find(timerId);
        if (found == timers_.end()) return 0;
        handler = found->second;
        handler->add_reference();
    }
    // Outside the lock: the reactor thread takes it on expiry.
    ACE_Reactor* timerReactor = reactor();
    const int cancelled = timerReactor ? timerReactor->cancel_timer(handler, 1) : 0;
    // Only a timer taken off the queue is forgotten here; one that is being
    // dispatched removes its own entry when its expiry has run.
    if (cancelled == 1) deleteTimerEntry(timerId);
    handler->remove_reference();
    return cancelled;
}

int EventHandler::deleteTimerEntry(int32_t timerId) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 0);
    auto found = timers_.find(timerId);
    if (found == timers_.end()) return 0;
    TimerHandler* handler = found->second;
    timers_.erase(found);
    handler->remove_reference();
    return 0;
}

size_t EventHandler::pendingTimers() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 0);
    return timers_.size();
}

}  // namespace tep
