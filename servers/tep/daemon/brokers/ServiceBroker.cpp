#include "servers/tep/daemon/brokers/ServiceBroker.h"

#include "common/logging/ErrorLog.h"
#include "servers/tep/daemon/service/ISiAdaptor.h"
#include "servers/tep/daemon/brokers/IBrokerOwner.h"
#include "servers/tep/daemon/brokers/ServiceState.h"
#include "servers/tep/daemon/brokers/ServiceStates.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "servers/tep/daemon/support/TepCatalogue.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <ace/OS_NS_unistd.h>

#include <new>

// The broker's queue, its thread and the running of each command kind, and
// the stopping and release of the instance. Task control and the result
// path are in ServiceBrokerControl.cpp.

namespace {

using tep::Command;

ACE_CString textOf(const ACE_CString* text) {
    return text ? *text : ACE_CString();
}

// The destroyService time-out that bounds stopping and release.
const tep::ServiceMethod DESTROY_SERVICE = METHOD_DESTROY_SERVICE;
// release waits this long when the service sets no destroyService time-out.
const int32_t DEFAULT_RELEASE_WAIT = 15;
const uint32_t RELEASE_TIMEOUT_MS = 10000;
// How long an idle broker waits for a command before it looks at its service
// process again: one that died between tasks is replaced within this time,
// not at the next task.
const uint32_t IDLE_LOOK_MICROSECONDS = 200000;

}  // namespace

namespace tep {

VOR_LOGGER_REF(ServiceBroker::logger, "tep.backend.ServiceBroker")

ServiceBroker::ServiceBroker(const ACE_CString& key, uint32_t brokerCount, IBrokerOwner& owner)
    : owner_(owner),
      state_(nullptr),
      property_(key, static_cast<int32_t>(brokerCount)),
      terminatedByTimer_(false),
      currentSession_(0) {
    thr_mgr(&threadManager_);
    state_.store(ServiceStateConstruction::instance(this));
}

ServiceBroker::~ServiceBroker() {
    release();
    ServiceState::endStatesOf(this);
    delete session_;
}

int ServiceBroker::open(void*) {
    if (state_.load() == nullptr) return -1;
    const int result = activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, 1);
    opened_ = result >= 0;
    return result;
}

int ServiceBroker::close(u_long) {
    return 0;
}

void ServiceBroker::setServiceState(ServiceState* state) {
    state_.store(state);
}

ISiAdaptor* ServiceBroker::adaptor() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, adaptorLock_, nullptr);
    return adaptor_;
}

void ServiceBroker::setAdaptor(ISiAdaptor* adaptor) {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, adaptorLock_);
    adaptor_ = adaptor;
}

bool ServiceBroker::processAlive(ISiAdaptor* adaptor) {
    return adaptor->isProcessAlive(0);
}

void ServiceBroker::warnEnded(const Command& command) {
    LOG4CXX_WARN(logger(), "ServiceBroker::handleOrkRequest(): the broker thread has ended; refusing "
                               << command.getName() << " index: " << command.index);
}

void ServiceBroker::dropCommands(Command* first, bool warn) {
    while (first) {
        std::unique_ptr<Command> command(first);
        first = first->queueNext;
        if (warn)
            LOG4CXX_WARN(logger(), "ServiceBroker::svc(): Did not execute operation: " << command->getName()
                                                                                       << " index: " << command->index);
    }
}

int32_t ServiceBroker::handleOrkRequest(Command* command) {
    if (command == nullptr) return -1;
    // A command that changes the task control is refused before it changes
    // anything; any other (every task's) is refused where it is queued.
    if ((command->type == Command::DeallocateService || command->type == Command::KillTask ||
         command->type == Command::SuspendTask) &&
        queue_.isClosed()) {
        warnEnded(*command);
        return -1;
    }
    // Only a KillTask or SuspendTask of the session being served arms a
    // timer and changes the control state; one of another session is queued
    // as it is and runs without a timer.
    const bool servedSession = command->sessionId == currentSession_.load();
    switch (command->type) {
    case Command::DeallocateService:
        controlState_.setTaskState(ControlState::Closed);
        break;
    case Command::KillTask:
        if (!servedSession) break;
        if (controlState_.setStateIfState(ControlState::Idle, ControlState::KillRequested) == 0) {
            LOG4CXX_DEBUG(logger(), "ServiceBroker::handleOrkRequest(): KillTask - setting timer to " << command->timeout);
            startTimer(*command);
        } else if (controlState_.setStateIfState(ControlState::SuspendRequested, ControlState::KillRequested) == 0) {
            LOG4CXX_WARN(logger(),
                         "ServiceBroker::handleOrkRequest(): Ignoring operation: SuspendTask due to overriding KillTask");
            LOG4CXX_DEBUG(logger(),
                          "ServiceBroker::handleOrkRequest(): KillTask - resetting timer to " << command->timeout);
            cancelTimer(false);
            startTimer(*command);
        }
        break;
    case Command::SuspendTask:
        if (servedSession && controlState_.setStateIfState(ControlState::Idle, ControlState::SuspendRequested) == 0) {
            LOG4CXX_DEBUG(logger(),
                          "ServiceBroker::handleOrkRequest(): SuspendTask - setting timer to " << command->timeout);
            startTimer(*command);
        }
        break;
    default:
        break;
    }
    if (!queue_.push(command)) {
        warnEnded(*command);
        LOG4CXX_DEBUG(logger(), "ServiceBroker::handleOrkRequest(): Failed to put input message into queue.");
        return -1;
    }
    return 0;
}

int ServiceBroker::svc() {
    try {
        while (running_) {
            std::unique_ptr<Command> command(queue_.pop(IDLE_LOOK_MICROSECONDS));
            if (!command) {
                replaceIfDiedWhileIdle();
                continue;
            }
            LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Handling " << command->getName()
                                                                      << " index: " << command->index);
            currentSession_.store(command->sessionId);
            property_.clear();
            runCommand(*command);
            if (!processSeenAlive_ && adaptor_ && processAlive(adaptor_)) processSeenAlive_ = true;
        }
    } catch (VorException* exception) {
        vor::storeCaught(exception);
        endThread();
        return 0;
    } catch (const std::exception& exception) {
        vor::storeCaught(exception, VOR_LOCATION);
        endThread();
        return 0;
    } catch (...) {
        vor::storeCaughtUnknown(VOR_LOCATION);
        endThread();
        return 0;
    }
    endThread();
    return 0;
}

void ServiceBroker::endThread() {
    const bool failed = running_;
    if (failed) {
        LOG4CXX_ERROR(logger(), "ServiceBroker::svc(): the broker thread of service instance "
                                    << getKey().c_str() << " ended on an error; it takes no further commands");
        vor::logLastError(logger(), log4cxx::Level::getError());
    }
    // No command is queued once the thread has ended, so none is accepted
    // that would never run.
    dropCommands(queue_.close(), failed);
    exitEvent_.signal();
}

void ServiceBroker::flushQueue() {
    dropCommands(queue_.takeAll(), false);
}

void ServiceBroker::runCommand(Command& command) {
    switch (command.type) {
    case Command::AllocateService:
        allocate(command);
        break;
    case Command::GroupAllocateService:
        groupAllocate(command);
        break;
    case Command::ReallocateService:
        restartWhenDead(false);
        break;
    case Command::RestartService:
        restart(false);
        break;
    case Command::RestartAndRebindService:
        restart(true);
        break;
    case Command::StopService:
        stop();
        break;
    case Command::DeallocateService:
        deallocate();
        break;
    case Command::BindService:
        bind(command);
        break;
    case Command::UnbindService:
        unbind();
        break;
    case Command::EnqueueTask:
        enqueue(command);
        break;
    case Command::UpdateSession:
        update(command);
        break;
    case Command::KillTask:
    case Command::SuspendTask:
        killOrSuspend(command);
        break;
    default:
        break;
    }
}

void ServiceBroker::allocate(Command& command) {
    const TepEnvironment& environment = TepEnvironment::instance();
    logWorkload(MSG_WORKLOAD_ALLOCATED, {textOf(command.applicationName), environment.getHostName(), environment.getPidNum()});
    property_.init(textOf(command.applicationName), textOf(command.applicationVersion),
                   textOf(command.serviceProfile), textOf(command.resourceType));
    ISiAdaptor* adaptor = getServiceState()->preallocateService(property_);
    setAdaptor(adaptor);
    if (adaptor) getServiceState()->allocateService(property_);
}

void ServiceBroker::groupAllocate(Command& command) {
    const TepEnvironment& environment = TepEnvironment::instance();
    logWorkload(MSG_WORKLOAD_ALLOCATED, {textOf(command.applicationName), environment.getHostName(), environment.getPidNum()});
    // The property reads the list for as long as this allocation holds.
    std::unique_ptr<TextPairVector, PackageListDeleter> packages(command.versionList);
    command.versionList = nullptr;
    property_.initGroup(textOf(command.applicationName), textOf(command.serviceProfile), textOf(command.resourceType),
                        textOf(command.consumerId), packages.get());
    packageList_.swap(packages);
    ISiAdaptor* adaptor = getServiceState()->preallocateService(property_);
    setAdaptor(adaptor);
    if (adaptor) getServiceState()->groupAllocateService(property_);
}

void ServiceBroker::restartWhenDead(bool logIt) {
    if (adaptor_ && !processAlive(adaptor_)) {
        if (logIt) LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Restarting SI");
        setAdaptor(getServiceState()->reallocateService(property_));
    }
}

// A process that was running after the last command and has ended since
// died by itself: it is collected (no zombie stays), logged and replaced,
// bound again to the session it served. One replacement that fails or dies
// at once is left to the next command, so a process that cannot start does
// not loop here.
void ServiceBroker::replaceIfDiedWhileIdle() {
    if (!processSeenAlive_ || !adaptor_ || processAlive(adaptor_)) return;
    processSeenAlive_ = false;
    LOG4CXX_WARN(logger(), "ServiceBroker: the process of service instance "
                               << getKey().c_str() << " ended while idle; a new one is started");
    const int32_t replaced = vor::runGuarded(__FILE__, __LINE__, [&] {
        setAdaptor(getServiceState()->reallocateService(property_));
        if (session_) rebind();
        return 0;
    });
    if (replaced < 0) vor::logLastError(logger(), log4cxx::Level::getError());
    processSeenAlive_ = adaptor_ && processAlive(adaptor_);
}

void ServiceBroker::rebind() {
    getServiceState()->bindService(session_, property_, false);
    getServiceState()->updateSession(session_, property_, false, true);
}

void ServiceBroker::restart(bool rebindAfter) {
    if (adaptor_ && processAlive(adaptor_)) {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Stopping SI");
        getServiceState()->deallocateService(property_);
    }
    LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Restarting SI");
    setAdaptor(getServiceState()->reallocateService(property_));
    if (rebindAfter && session_) {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Rebinding SI");
        rebind();
    }
}

void ServiceBroker::stop() {
    // Stopped on purpose: the next command starts it again, not the idle look.
    processSeenAlive_ = false;
    if (adaptor_ && processAlive(adaptor_)) {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Stopping SI");
        getServiceState()->deallocateService(property_);
    }
}

void ServiceBroker::deallocate() {
    const TepEnvironment& environment = TepEnvironment::instance();
    logWorkload(MSG_WORKLOAD_DEALLOCATED, {property_.getApplicationName(), environment.getHostName(), environment.getPidNum()});
    cancelTimer(true);
    if (adaptor_ && processAlive(adaptor_)) getServiceState()->deallocateService(property_);
    setAdaptor(nullptr);
    processSeenAlive_ = false;
    delete session_;
    session_ = nullptr;
    running_ = false;
}

void ServiceBroker::bind(Command& command) {
    restartWhenDead(true);
    if (session_ == nullptr) {
        session_ = new SessionProperty(static_cast<int32_t>(command.sessionId));
        session_->setCommonData(command.commonData);
        command.commonData = nullptr;
    } else if (session_->getCommonData() == nullptr) {
        session_->setSessionId(static_cast<int32_t>(command.sessionId));
        session_->setCommonData(command.commonData);
        command.commonData = nullptr;
    }
    getServiceState()->bindService(session_, property_, true);
}

void ServiceBroker::unbind() {
    restartWhenDead(true);
    getServiceState()->unbindService(session_, property_);
    deleteSessionIfCurrent();
}

void ServiceBroker::enqueue(Command& command) {
    if (adaptor_ && !processAlive(adaptor_)) {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Restarting SI");
        setAdaptor(getServiceState()->reallocateService(property_));
        if (session_) {
            LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Rebinding SI");
            rebind();
        }
    }
    if (command.task == nullptr) {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): EnqueueTask index: " << command.index << " carries no task");
        return;
    }
    taskRecord_.start(static_cast<int32_t>(command.sessionId), command.task);
    command.task = nullptr;
    task_ = &taskRecord_;
    // The task lives for its invocation only, also when the state throws.
    struct Invocation {
        TaskProperty*& task;
        ~Invocation() {
            task->start(0, nullptr);
            task = nullptr;
        }
    } invocation{task_};
    getServiceState()->invokeService(session_, *task_, property_);
}

void ServiceBroker::update(Command& command) {
    if (adaptor_ && !processAlive(adaptor_)) {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::svc(): Restarting SI");
        setAdaptor(getServiceState()->reallocateService(property_));
        rebind();
    }
    if (session_) {
        session_->updateCommonData(command.commonData, command.updateSequence);
        command.commonData = nullptr;
    }
    getServiceState()->updateSession(session_, property_, true, false);
}

void ServiceBroker::deleteSessionIfCurrent() {
    if (session_ && static_cast<uint32_t>(session_->getSessionId()) == currentSession_.load()) {
        delete session_;
        session_ = nullptr;
    }
}

void ServiceBroker::stopServiceInstance() {
    Command* stopCommand = new (std::nothrow) Command(Command::StopService, currentSession_.load());
    if (stopCommand && handleOrkRequest(stopCommand) != 0) delete stopCommand;
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, adaptorLock_);
    if (adaptor_ == nullptr) return;
    const int32_t timeout = property_.getMethodTimeout(DESTROY_SERVICE);
    const int32_t checks = timeout > 0 ? 10 * timeout : 0;
    bool endedInTime = false;
    for (int32_t check = 0; check < checks; ++check) {
        if (!adaptor_->isProcessAlive(0)) {
            // Only the last check may come too late.
            endedInTime = check + 1 < checks;
            break;
        }
        guard.release();
        ACE_OS::sleep(ACE_Time_Value(0, 100000));
        guard.acquire();
        if (adaptor_ == nullptr) return;
    }
    if (!endedInTime) {
        LOG4CXX_DEBUG(logger(), "ServiceBroker::stopServiceInstance(): Terminating SI process");
        adaptor_->terminateProcess(property_);
    }
}

int32_t ServiceBroker::release() {
    if (controlState_.getTaskState() == ControlState::Closed) {
        // Deallocated already: its thread ends by itself, and is joined
        // here so that the broker never goes while that thread still runs.
        ACE_Task_Base::wait();
        return 0;
    }
    if (!opened_) {
        controlState_.setTaskState(ControlState::Closed);
        return 0;
    }
    Command* deallocation = new (std::nothrow) Command(Command::DeallocateService);
    if (deallocation) {
        deallocation->timeout = RELEASE_TIMEOUT_MS;
        if (handleOrkRequest(deallocation) != 0) {
            // The thread has ended already; the broker is closed all the same.
            delete deallocation;
            controlState_.setTaskState(ControlState::Closed);
        }
    }
    int32_t wait = property_.getMethodTimeout(DESTROY_SERVICE);
    if (wait <= 0) wait = DEFAULT_RELEASE_WAIT;
    const ACE_Time_Value limit(wait);
    // A relative wait: ACE waits until an absolute time unless told otherwise.
    const bool ended = exitEvent_.wait(&limit, 0) == 0;
    {
        ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, adaptorLock_, 0);
        if (adaptor_) {
            LOG4CXX_DEBUG(logger(), "ServiceBroker::release(): Terminating SI process for shutdown");
            terminatedByTimer_.store(true);
            adaptor_->terminateProcess(property_);
        }
    }
    if (!ended) exitEvent_.wait(&limit, 0);
    ACE_Task_Base::wait();
    return 0;
}

bool ServiceBroker::getServiceInstanceState() {
    if (queue_.isClosed()) return false;
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, adaptorLock_, false);
    return adaptor_ != nullptr && adaptor_->isProcessAlive(0);
}

}  // namespace tep
