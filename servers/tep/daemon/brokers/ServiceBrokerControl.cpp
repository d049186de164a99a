#include "servers/tep/daemon/brokers/ServiceBroker.h"

#include "common/logging/ErrorLog.h"
#include "servers/tep/daemon/service/ISiAdaptor.h"
#include "servers/tep/daemon/brokers/EventHandler.h"
#include "servers/tep/daemon/brokers/IBrokerOwner.h"
#include "servers/tep/daemon/brokers/ServiceState.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "base/VorException.h"

#include <ace/Guard_T.h>

#include <mutex>
#include <new>

// Task control of KillTask and SuspendTask (interrupt, control timer,
// forced termination) and the completion of results.

namespace {

using tep::ControlState;

bool isRestart(uint32_t kind) {
    return kind == tep::Command::ReallocateService || kind == tep::Command::RestartService ||
           kind == tep::Command::RestartAndRebindService;
}

// The instance protocol carries whole seconds; a period that is not zero
// never becomes 0, which would mean no limit.
int32_t secondsRoundedUp(uint32_t milliseconds) {
    return static_cast<int32_t>(milliseconds / 1000 + (milliseconds % 1000 != 0 ? 1 : 0));
}

bool isRequested(int32_t state) {
    return state == ControlState::KillRequested || state == ControlState::SuspendRequested;
}

// Interrupt failures are left to the timer: the error is dropped.
void interrupt(tep::ISiAdaptor* adaptor, tep::ServiceProperty& property, int32_t seconds) {
    if (adaptor && adaptor->interruptService(property, seconds) < 0) delete vor::takeLastError();
}

}  // namespace

namespace tep {

int32_t ServiceBroker::startTimer(const Command& command) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, timerLock_, -1);
    property_.setInterruptEvent(command.type == Command::SuspendTask ? 2 : 1);
    {
        ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, adaptorGuard, adaptorLock_, -1);
        interrupt(adaptor_, property_, secondsRoundedUp(command.timeout));
    }
    timerId_ = owner_.getEventHandler().startTimer(command.timeout, this);
    if (timerId_ < 0) return -1;
    timerSession_ = command.sessionId;
    return 0;
}

void ServiceBroker::cancelTimer(bool reset) {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, timerLock_);
    if (timerId_ == -1) return;
    owner_.getEventHandler().cancelTimer(timerId_);
    timerId_ = -1;
    timerSession_ = 0;
    if (reset) {
        property_.setInterruptEvent(0);
        ACE_GUARD(ACE_Recursive_Thread_Mutex, adaptorGuard, adaptorLock_);
        interrupt(adaptor_, property_, 0);
    }
}

void ServiceBroker::timerHandler(int32_t timerId) {
    int32_t armed;
    uint32_t session;
    {
        ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, timerLock_);
        armed = timerId_;
        session = timerSession_;
    }
    if (timerId == armed)
        LOG4CXX_DEBUG(logger(), "ServiceBroker::timerHandler(): Terminate timer triggered");
    else
        LOG4CXX_DEBUG(logger(), "ServiceBroker::timerHandler(): Cancelled timer triggered: " << armed);
    if (adaptor() == nullptr) {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::timerHandler(): No SI Adaptor available");
    } else {
        std::lock_guard<tranzo::RecursiveFutexMutex> guard(responseLock_);
        {
            ACE_GUARD(ACE_Recursive_Thread_Mutex, timerGuard, timerLock_);
            armed = timerId_;
            session = timerSession_;
        }
        if (armed == -1) {
            LOG4CXX_DEBUG(logger(), "ServiceBroker::timerHandler(): Timer cancelled after activation");
        } else if (controlState_.setStateIfState(ControlState::KillRequested, ControlState::KillRunning) == 0 ||
                   controlState_.setStateIfState(ControlState::SuspendRequested, ControlState::SuspendRunning) == 0) {
            Command* restart = new (std::nothrow) Command(Command::ReallocateService, session);
            if (restart && handleOrkRequest(restart) != 0) delete restart;
            LOG4CXX_DEBUG(logger(), "ServiceBroker::timerHandler(): Terminating SI process");
            terminatedByTimer_.store(true);
            ACE_GUARD(ACE_Recursive_Thread_Mutex, adaptorGuard, adaptorLock_);
            if (adaptor_) adaptor_->terminateProcess(property_);
        } else if (controlState_.getTaskState() == ControlState::Closed) {
            LOG4CXX_DEBUG(logger(), "ServiceBroker::timerHandler(): Terminating SI process for shutdown");
            ACE_GUARD(ACE_Recursive_Thread_Mutex, adaptorGuard, adaptorLock_);
            if (adaptor_) adaptor_->terminateProcess(property_);
        }
    }
    // Only the fired timer is forgotten: a KillTask may have armed a new one
    // meanwhile, and losing it would leave a hung service running.
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, timerLock_);
    if (timerId_ == timerId) {
        timerId_ = -1;
        timerSession_ = 0;
    }
}

void ServiceBroker::killOrSuspend(Command& command) {
    const bool kill = command.type == Command::KillTask;
    const int32_t requested = kill ? ControlState::KillRequested : ControlState::SuspendRequested;
    const int32_t running = kill ? ControlState::KillRunning : ControlState::SuspendRunning;
    const char* name = kill ? "KillTask" : "SuspendTask";
    if (controlState_.setStateIfState(requested, running) == 0) {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Executing " << name);
        cancelTimer(true);
        flushQueueToIndex(command.index);
        if (kill)
            getServiceState()->killTask(session_, property_);
        else
            getServiceState()->suspendTask(session_, property_);
        controlState_.setTaskState(ControlState::Idle);
        deleteSessionIfCurrent();
    } else {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Executing " << name << " - Normal");
        flushQueueToIndex(command.index);
        std::lock_guard<tranzo::RecursiveFutexMutex> guard(responseLock_);
        if (kill)
            getServiceState()->killTask(session_, property_);
        else
            getServiceState()->suspendTask(session_, property_);
        controlState_.setTaskState(ControlState::Idle);
    }
}

void ServiceBroker::flushQueueToIndex(uint32_t bound) {
    const uint32_t session = currentSession_.load();
    queue_.keepOnly([&](Command* command) {
        if ((bound != 0 && command->index >= bound) || command->sessionId != session || isRestart(command->type))
            return true;
        if (command->type == Command::EnqueueTask) {
            LOG4CXX_DEBUG(logger(), "ServiceBroker::flushQueueToIndex(): Did not execute operation: "
                                        << command->getName() << " index: " << command->index);
            if (command->task) notRunTasks_.push_back(command->task->taskId);
        } else if (command->type == Command::KillTask || command->type == Command::SuspendTask) {
            if (bound == 0) bound = command->index;
        } else {
            LOG4CXX_WARN(logger(), "ServiceBroker::flushQueueToIndex(): Did not execute operation: "
                                       << command->getName() << " index: " << command->index);
        }
        delete command;
        return false;
    });
}

void ServiceBroker::logResultActions(const CommandResp& result, const char* from) {
    LOG4CXX_DEBUG(logger(), "ServiceBroker::attachResponseInfo(): AppErrorHandling: The actions from "
                                << from << " are <" << actionToText(result.action).c_str() << ","
                                << resultToText(result.result).c_str() << ">. Service info: Service Name <"
                                << result.serviceName.c_str() << ">, Service ID <" << result.serviceId.c_str()
                                << ">.");
}

void ServiceBroker::attachResponseInfo(CommandResp& result) {
    // The property's texts stay as they are while the result goes out: only
    // this thread changes them, between commands.
    result.lendServiceTexts(property_.getInstanceKey(), property_.getServiceName());
    result.sessionId = currentSession_.load();
    result.defaultService = property_.isSingleOrDefault();
    if (result.error == nullptr || result.error->getCode() >= 0) {
        result.action = property_.getLastActionOnSI();
        result.result = property_.getLastActionOnWorkload();
        logResultActions(result, "ServiceState to ServiceBroker");
    } else {
        // The adaptor's error handling chose these.
        logResultActions(result, "BasicSiAdaptor to ServiceBroker");
    }
    switch (result.kind) {
    case CommandResp::Allocation:
        result.instanceInfo = property_.getSiProcessId();
        break;
    case CommandResp::Invocation:
        result.task = task_ ? &task_->getResult() : nullptr;
        break;
    case CommandResp::Kill:
    case CommandResp::Suspend:
        if (task_ && result.notRunTasks == nullptr) notRunTasks_.push_back(task_->getTaskId());
        result.notRunTasks = &notRunTasks_;
        break;
    case CommandResp::GroupAllocation:
        result.instanceInfo = property_.getSiProcessId();
        result.maxOtherInstances = static_cast<uint32_t>(property_.getMaxOtherInstances());
        break;
    case CommandResp::Update:
        result.updateSequence = session_ ? session_->getUpdateCount() : 0;
        break;
    default:
        break;
    }
}

int32_t ServiceBroker::handleSiResponse(CommandResp& result) {
    if (isRequested(controlState_.getTaskState())) cancelTimer(true);
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(responseLock_);
    int32_t value = 0;
    const int32_t state = controlState_.getTaskState();
    if (result.kind == CommandResp::Invocation &&
        (state == ControlState::KillRequested || state == ControlState::KillRunning)) {
        // Held back: the task is listed in the KillTask's result instead.
        if (task_) notRunTasks_.push_back(task_->getTaskId());
    } else {
        attachResponseInfo(result);
        LOG4CXX_DEBUG(logger(), "ServiceBroker::handleSiResponse(): AppErrorHandling: The actions from ServiceBroker to "
                                "ServiceManager are <"
                                    << actionToText(result.action).c_str() << ","
                                    << resultToText(result.result).c_str() << ">. Service info: Service Name <"
                                    << result.serviceName.c_str() << ">, Service ID <" << result.serviceId.c_str()
                                    << ">.");
        value = owner_.handleSiResponse(result);
    }
    if (terminatedByTimer_.exchange(false)) {
        controlState_.setStateIfState(ControlState::KillRunning, ControlState::KillRequested);
        controlState_.setStateIfState(ControlState::SuspendRunning, ControlState::SuspendRequested);
    }
    if (controlState_.getTaskState() != ControlState::KillRequested) notRunTasks_.clear();
    return value;
}

int32_t ServiceBroker::handleSiError(CommandResp& result) {
    if (result.error && !terminatedByTimer_.load()) vor::logError(logger(), log4cxx::Level::getError(), *result.error);
    if (isRequested(controlState_.getTaskState())) cancelTimer(true);
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(responseLock_);
    bool converted = false;
    const int32_t state = controlState_.getTaskState();
    const bool taskBound = result.kind == CommandResp::Bind || result.kind == CommandResp::Unbind ||
                           result.kind == CommandResp::Invocation || result.kind == CommandResp::Update;
    if (taskBound && (state == ControlState::KillRunning || state == ControlState::SuspendRunning)) {
        // The failure was caused by the kill or suspend: it becomes its result.
        flushQueueToIndex(0);
        result.kind = state == ControlState::KillRunning ? CommandResp::Kill : CommandResp::Suspend;
        result.setError(nullptr);
        converted = true;
    }
    attachResponseInfo(result);
    LOG4CXX_DEBUG(logger(), "ServiceBroker::handleSiError(): AppErrorHandling: The actions from ServiceBroker to "
                            "ServiceManager are <"
                                << actionToText(result.action).c_str() << "," << resultToText(result.result).c_str()
                                << ">. Service info: Service Name <" << result.serviceName.c_str()
                                << ">, Service ID <" << result.serviceId.c_str() << ">.");
    const int32_t value = converted ? owner_.handleSiResponse(result) : owner_.handleSiError(result);
    notRunTasks_.clear();
    if (terminatedByTimer_.exchange(false)) {
        controlState_.setStateIfState(ControlState::KillRunning, ControlState::Idle);
        controlState_.setStateIfState(ControlState::SuspendRunning, ControlState::Idle);
    }
    return value;
}

int32_t ServiceBroker::queueCommand(const ACE_CString& key, Command* command) {
    return owner_.handleOrkRequest(key, command);
}

bool ServiceBroker::isShuttingDown() const {
    return owner_.isShuttingDown();
}

}  // namespace tep
