#ifndef TESTING_TEPDOUBLES_H
#define TESTING_TEPDOUBLES_H

#include "servers/tep/daemon/service/BrokerCommand.h"
#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/service/ISiAdaptor.h"
#include "servers/tep/daemon/link/OrkHandler.h"
#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/brokers/ServiceState.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Scripted doubles of what an instance manager's broker talks to: the
// service process adaptor, the instance state and the manager link; and a
// broker whose service instance is made of them.
namespace testing_util {

// A service process that runs from allocation until it is terminated or
// deallocated. Invocations answer at once, except that of one chosen task,
// which waits until an interrupt (when asked to answer then) or a
// termination ends it.
class AdaptorDouble : public tep::ISiAdaptor {
public:
    // answerOnInterrupt: an interrupt with a time-out ends the invocation
    // with success; otherwise only a termination ends it, with failure.
    void blockInvocation(uint32_t taskId, bool answerOnInterrupt);
    void setAlive(bool alive);
    // Called with each invoked task id, on the broker thread.
    void onInvoke(std::function<void(uint32_t)> hook);
    // Each invocation that succeeds gives the task the output "out:"
    // followed by its input.
    void echoOutputs(bool echo);

    std::vector<int32_t> interrupts() const;
    int terminations() const;
    std::vector<uint32_t> invokedTasks() const;
    bool waitForInvocation(uint32_t taskId, int timeoutMs = 5000) const;

    int32_t allocateService(tep::ServiceProperty&, int32_t, int32_t, bool) override { return 0; }
    int32_t groupAllocateService(tep::ServiceProperty&, int32_t, int32_t, bool) override { return 0; }
    int32_t deallocateService(tep::ServiceProperty&, int32_t) override { return 0; }
    int32_t bindService(tep::SessionProperty*, tep::ServiceProperty&, int32_t, bool) override { return 0; }
    int32_t updateSession(tep::SessionProperty*, tep::ServiceProperty&, int32_t, bool, bool) override { return 0; }
    int32_t unbindService(tep::SessionProperty*, tep::ServiceProperty&, int32_t, bool) override { return 0; }
    int32_t invokeService(tep::SessionProperty* session, tep::TaskProperty& task, tep::ServiceProperty& property,
                          int32_t timeout) override;
    int32_t interruptService(tep::ServiceProperty& property, int32_t timeout) override;
    void terminateProcess(tep::ServiceProperty& property) override;
    bool isProcessAlive(int32_t seconds) override;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    bool alive_ = false;
    bool block_ = false;
    uint32_t blockedTask_ = 0;
    bool answerOnInterrupt_ = false;
    bool echoOutputs_ = false;
    // The answer that ends a blocked invocation, once one is due.
    bool released_ = false;
    int32_t releasedWith_ = 0;
    std::vector<int32_t> interrupts_;
    int terminations_ = 0;
    std::vector<uint32_t> invoked_;
    std::function<void(uint32_t)> onInvoke_;
};

// An instance state that reaches the process through an AdaptorDouble and
// answers the broker as a working instance would: allocation, bind, unbind,
// update (when a reply is asked for), kill and suspend are acknowledged; an
// invocation answers success or, when the adaptor fails it, an error.
// Every operation is recorded by name, in order.
class StateDouble : public tep::ServiceState {
public:
    StateDouble(tep::ServiceBroker* broker, AdaptorDouble* adaptor);

    std::vector<std::string> calls() const;
    size_t count(const std::string& operation) const;
    // How many results the state has handed to the broker (counted once the broker took them).
    size_t answers() const;
    bool waitForAnswers(size_t count, int timeoutMs = 5000) const;
    bool waitForCount(const std::string& operation, size_t count, int timeoutMs = 5000) const;
    // The operation throws a standard exception.
    void throwOn(const std::string& operation);
    // Runs before the operation answers (for instance to hold it up).
    void before(const std::string& operation, std::function<void()> hook);
    // What a group allocation sets: whether the process is started (its
    // instance info is then the text), and maxOtherInstances.
    void groupAnswer(bool startsProcess, const std::string& instanceInfo, int32_t maxOtherInstances);
    // The common data of the session at the last bindService ("" without one).
    std::string boundCommonData() const;

    tep::ISiAdaptor* preallocateService(tep::ServiceProperty& property) override;
    tep::ISiAdaptor* groupAllocateService(tep::ServiceProperty& property) override;
    tep::ISiAdaptor* allocateService(tep::ServiceProperty& property) override;
    tep::ISiAdaptor* reallocateService(tep::ServiceProperty& property) override;
    void deallocateService(tep::ServiceProperty& property) override;
    void killTask(tep::SessionProperty* session, tep::ServiceProperty& property) override;
    void suspendTask(tep::SessionProperty* session, tep::ServiceProperty& property) override;
    void bindService(tep::SessionProperty* session, tep::ServiceProperty& property, bool reply) override;
    void updateSession(tep::SessionProperty* session, tep::ServiceProperty& property, bool reply,
                       bool force) override;
    void unbindService(tep::SessionProperty* session, tep::ServiceProperty& property) override;
    void invokeService(tep::SessionProperty* session, tep::TaskProperty& task,
                       tep::ServiceProperty& property) override;

private:
    void record(const std::string& operation);
    int32_t answer(uint32_t kind, tep::ServiceMethod method);

    AdaptorDouble* adaptor_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> calls_;
    size_t answers_ = 0;
    std::string throwOn_;
    std::map<std::string, std::function<void()>> before_;
    bool groupStarts_ = true;
    std::string groupInfo_ = "4242";
    int32_t groupMaxOthers_ = 0;
    std::string boundCommonData_;
};

// One result as the manager link received it.
struct LinkResult {
    uint32_t kind = 0;
    // 0 for success (the empty error object).
    int32_t errorCode = 0;
    std::string serviceId;
    std::string instanceInfo;
    uint32_t sessionId = 0;
    // Invocations: the task's id; -1 without a task.
    int64_t taskId = -1;
    std::vector<uint32_t> notRunTasks;
    uint32_t maxOtherInstances = 0;
    uint32_t updateSequence = 0;
    // The service method the result belongs to, its value (the control
    // code) and the actions on the instance and the workload.
    int32_t method = 0;
    int32_t controlCode = 0;
    int32_t action = 0;
    int32_t workload = 0;
    // The error's arguments (none for success).
    std::vector<std::string> errorArguments;
};

// One group allocation answer: per service its id, instance info and error code.
struct LinkGroup {
    struct Entry {
        std::string serviceId;
        std::string instanceInfo;
        int32_t errorCode;
    };
    std::vector<Entry> entries;
    int32_t errorCode = 0;
};

// The manager link: records every result it is given, or only counts them.
class LinkDouble : public tep::OrkHandler {
public:
    LinkDouble();
    void countOnly(bool only) { countOnly_ = only; }
    void clear();
    std::vector<LinkResult> results() const;
    std::vector<LinkResult> resultsOfKind(uint32_t kind) const;
    std::vector<LinkGroup> groups() const;
    uint64_t count() const { return count_.load(); }
    bool waitForResults(size_t count, int timeoutMs = 5000) const;
    bool waitForKind(uint32_t kind, size_t count, int timeoutMs = 5000) const;

    int32_t init(const ACE_CString&, const ACE_CString&) override { return 0; }
    int32_t disconnect() override { return 0; }
    int32_t handleSiResponse(tep::CommandResp& result, IVorErrorInfo* error) override;
    int32_t GroupAllocateServiceResult(IVorErrorInfo* error, const tep::GroupResultList* results,
                                       const VorActionsInfo* actions) override;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<LinkResult> results_;
    std::vector<LinkGroup> groups_;
    std::atomic<uint64_t> count_{0};
    std::atomic<bool> countOnly_{false};
};

// A service broker whose instance is a StateDouble over an AdaptorDouble that
// echoes outputs, for instance managers that run without service processes.
// Like a broker whose queue refuses work, it refuses an EnqueueTask whose
// input is "refuse" and a GroupAllocateService whose service definition
// holds "refuse"; an EnqueueTask whose input is "fail bare" fails with a
// VorException that carries no error object. Everything else goes to the
// broker's queue.
class BrokerDouble : public tep::ServiceBroker {
public:
    BrokerDouble(const ACE_CString& key, uint32_t brokerCount, tep::IBrokerOwner& owner);

    int32_t handleOrkRequest(tep::Command* command) override;

    AdaptorDouble& adaptor() { return adaptor_; }
    StateDouble& state() { return state_; }

private:
    AdaptorDouble adaptor_;
    StateDouble state_;
};

// Makes BrokerDoubles (ServiceManager::setBrokerMaker).
tep::ServiceManager::BrokerMaker brokerDoubleMaker();

// Commands as the session manager's requests make them.
tep::Command* allocateCommand(const std::string& application = "App");
tep::Command* groupAllocateCommand(const std::string& application = "App");
tep::Command* enqueueCommand(uint32_t session, uint32_t taskId);
tep::Command* controlCommand(uint32_t kind, uint32_t session, uint32_t timeoutMs);
tep::Command* bindCommand(uint32_t session, const std::string& commonData);

}  // namespace testing_util

#endif
