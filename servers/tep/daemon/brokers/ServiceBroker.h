#ifndef SERVERS_TEP_DAEMON_SERVICEBROKER_H
#define SERVERS_TEP_DAEMON_SERVICEBROKER_H

#include "servers/tep/daemon/service/BrokerCommand.h"
#include "servers/tep/daemon/service/IInstanceOwner.h"
#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/brokers/ControlState.h"
#include "servers/tep/daemon/brokers/CommandQueue.h"
#include "servers/tep/daemon/brokers/ServiceEvent.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "messaging/wire/TaskRecords.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <ace/Manual_Event.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Task.h>
#include <ace/Thread_Manager.h>
#include <log4cxx/logger.h>

#include <atomic>
#include <cstdint>
#include <memory>

// The active object of one service instance: one thread and one priority
// queue of commands (CommandQueue.h, which has the priorities). Requests are
// queued from the messaging thread (handleOrkRequest); the broker thread runs
// them one by one against the instance's current state object and adaptor.
//
// Task control: an accepted KillTask or SuspendTask of the session being
// served interrupts the service process at once and arms a control timer;
// when the broker thread reaches it, the session's older queued work is
// dropped and the state kills or suspends the task; when the timer expires
// first, the process is terminated and a ReallocateService queued.
//
// Results: the state objects report each outcome (handleSiResponse,
// handleSiError); the broker completes it, folds in the task control and
// passes it to its owner, the registry that made it.
//
// Created by the service manager and deleted only at its fini, once the link
// is down and every broker's thread has ended. A broker whose thread has
// ended refuses further commands with -1.
namespace tep {

class IBrokerOwner;
class ISiAdaptor;
class ServiceState;
class SessionProperty;

class ServiceBroker : public ACE_Task_Base, public ServiceEvent, public IInstanceOwner {
public:
    // owner: the registry that made the broker and outlives it.
    ServiceBroker(const ACE_CString& key, uint32_t brokerCount, IBrokerOwner& owner);
    ~ServiceBroker() override;
    ServiceBroker(const ServiceBroker&) = delete;
    ServiceBroker& operator=(const ServiceBroker&) = delete;

    // Starts the broker thread; negative on failure.
    int open(void* argument = nullptr) override;
    int close(u_long flags = 0) override;
    int svc() override;

    // 0: queued, the broker owns the command; -1: the broker thread has
    // ended.
    virtual int32_t handleOrkRequest(Command* command);
    // Queues a StopService and makes sure the service process ends: it is
    // terminated unless it ended within the destroyService time-out.
    void stopServiceInstance();
    // Queues a DeallocateService, waits for the broker thread to end
    // (terminating the service process when it does not end in time); 0.
    int32_t release();
    // True while there is an adaptor whose service process is alive.
    bool getServiceInstanceState();
    void flushQueue();

    // The state objects' view.
    void setServiceState(ServiceState* state);
    ServiceState* getServiceState() const { return state_.load(); }
    // The session of the command the broker thread is running.
    uint32_t getRequestSessionId() const { return currentSession_.load(); }
    ServiceProperty& getServiceProperty() { return property_; }
    const ACE_CString& getKey() const { return property_.getInstanceKey(); }
    const ControlState& getControlState() const { return controlState_; }

    // Task control and results.
    int32_t startTimer(const Command& command);
    void cancelTimer(bool reset);
    void timerHandler(int32_t timerId) override;
    void flushQueueToIndex(uint32_t bound);
    void attachResponseInfo(CommandResp& result);
    int32_t handleSiResponse(CommandResp& result);
    int32_t handleSiError(CommandResp& result) override;

    // The adaptor's commands and the shutdown flag, from the owner.
    int32_t queueCommand(const ACE_CString& key, Command* command) override;
    bool isShuttingDown() const override;

private:
    struct PackageListDeleter {
        void operator()(TextPairVector* list) const { deleteTextPairs(list); }
    };

    static const log4cxx::LoggerPtr& logger();
    // The warning for a command refused as the broker thread has ended.
    static void warnEnded(const Command& command);
    // Frees a chain of commands the queue handed over, warning of each as
    // not run when asked.
    static void dropCommands(Command* first, bool warn);

    void runCommand(Command& command);
    void allocate(Command& command);
    void groupAllocate(Command& command);
    void restart(bool rebindAfter);
    void stop();
    void deallocate();
    void bind(Command& command);
    void unbind();
    void enqueue(Command& command);
    void update(Command& command);
    void killOrSuspend(Command& command);
    void restartWhenDead(bool logIt);
    void replaceIfDiedWhileIdle();
    void rebind();
    bool processAlive(ISiAdaptor* adaptor);
    ISiAdaptor* adaptor() const;
    void setAdaptor(ISiAdaptor* adaptor);
    void endThread();
    void deleteSessionIfCurrent();
    void logResultActions(const CommandResp& result, const char* from);

    IBrokerOwner& owner_;
    ISiAdaptor* adaptor_ = nullptr;
    std::atomic<ServiceState*> state_;
    ServiceProperty property_;
    SessionProperty* session_ = nullptr;
    // The task being invoked, which is taskRecord_ while one runs.
    TaskProperty* task_ = nullptr;
    int32_t timerId_ = -1;
    ControlState controlState_;
    std::atomic<bool> terminatedByTimer_;
    std::atomic<uint32_t> currentSession_;
    uint32_t timerSession_ = 0;
    TaskIdList notRunTasks_;
    // One record for every task of the broker, so that a task's record and
    // its timing text are not made and freed each time.
    TaskProperty taskRecord_;
    // Set once the broker thread has ended; never cleared.
    ACE_Manual_Event exitEvent_;
    // Taken by every task's answer: in line while nobody waits.
    tranzo::RecursiveFutexMutex responseLock_;
    ACE_Recursive_Thread_Mutex timerLock_;
    // Guards the adaptor pointer: the broker thread replaces it while other
    // threads interrupt, terminate or ask about the process.
    mutable ACE_Recursive_Thread_Mutex adaptorLock_;
    // The package list of the last group allocation; the property reads it.
    std::unique_ptr<TextPairVector, PackageListDeleter> packageList_;
    bool opened_ = false;
    bool running_ = true;
    // Broker thread only: the service process was seen running after a
    // command, and has not been stopped on purpose since.
    bool processSeenAlive_ = false;
    // The broker's own, so that the process-wide thread manager never waits
    // for a broker thread at exit.
    ACE_Thread_Manager threadManager_;
    // The broker thread's commands; closed once the thread has ended, by
    // DeallocateService or by an exception.
    CommandQueue queue_;
};

}  // namespace tep

#endif
