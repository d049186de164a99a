/*
 * Puts scripted doubles around a real tep::ServiceBroker: an adaptor and a state beneath it, and a
 * link that keeps the results handed to it. A command enters BrokerDouble::handleOrkRequest, which
 * refuses some by their text and passes the rest to the real broker. The operations of StateDouble
 * record their name first, and those that answer do so through the broker's handleSiResponse or
 * handleSiError. Each double guards its records with its own mutex and notifies a condition
 * variable when it adds one, which wakes the waitFor methods. Hooks and calls into the broker run
 * with that mutex released.
 */
#include "testing/TepDoubles.h"

#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "base/VorException.h"

#include <chrono>
#include <new>
#include <stdexcept>

namespace testing_util {

namespace {

// The predicate runs with the lock held, so it may read the guarded fields but must not call a
// method that takes the lock again: std::mutex is not recursive. It is checked before the first
// wait, so an event already past counts, and after a timeout its last value is the result.
template <class Predicate>
bool waitUntil(std::mutex& lock, std::condition_variable& changed, int timeoutMs, Predicate done) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), done);
}

// Goes by the stored length, so a zero octet inside the value does not cut the text short.
std::string tepDoublesText(const ACE_CString& value) {
    return std::string(value.c_str(), value.length());
}

}  // namespace

// --- AdaptorDouble ---

void AdaptorDouble::blockInvocation(uint32_t taskId, bool answerOnInterrupt) {
    // Only the invocation of this one task waits. The setting stays on after a release, so a
    // second invocation of the same task waits again.
    std::lock_guard<std::mutex> guard(lock_);
    block_ = true;
    blockedTask_ = taskId;
    answerOnInterrupt_ = answerOnInterrupt;
}

void AdaptorDouble::setAlive(bool alive) {
    std::lock_guard<std::mutex> guard(lock_);
    alive_ = alive;
}

void AdaptorDouble::onInvoke(std::function<void(uint32_t)> hook) {
    std::lock_guard<std::mutex> guard(lock_);
    onInvoke_ = std::move(hook);
}

void AdaptorDouble::echoOutputs(bool echo) {
    std::lock_guard<std::mutex> guard(lock_);
    echoOutputs_ = echo;
}

// Returns a copy made under the lock, so the caller can walk it while other threads add to the
// list.
std::vector<int32_t> AdaptorDouble::interrupts() const {
    std::lock_guard<std::mutex> guard(lock_);
    return interrupts_;
}

int AdaptorDouble::terminations() const {
    std::lock_guard<std::mutex> guard(lock_);
    return terminations_;
}

std::vector<uint32_t> AdaptorDouble::invokedTasks() const {
    std::lock_guard<std::mutex> guard(lock_);
    return invoked_;
}

// Invocations stay in the list, so one that came before this call satisfies it at once, and a
// second invocation of the same task cannot be told from the first.
bool AdaptorDouble::waitForInvocation(uint32_t taskId, int timeoutMs) const {
    return waitUntil(lock_, changed_, timeoutMs, [&] {
        for (uint32_t id : invoked_)
            if (id == taskId) return true;
        return false;
    });
}

// Ends in one of three ways: 0, with an echoed output if that is on; -1 when the process is marked
// dead; or, for the blocked task, the value its release sets. The task is listed before the hook
// and the wait, so waitForInvocation shows that an invocation began, not that it ended.
int32_t AdaptorDouble::invokeService(tep::SessionProperty*, tep::TaskProperty& task, tep::ServiceProperty&,
                                     int32_t) {
    std::function<void(uint32_t)> hook;
    {
        std::unique_lock<std::mutex> guard(lock_);
        invoked_.push_back(task.getTaskId());
        changed_.notify_all();
        // Copied so that it runs unlocked: a hook may call setAlive or blockInvocation on this
        // object without a deadlock. The settings are read after it, so what it changes applies to
        // this same invocation.
        hook = onInvoke_;
    }
    if (hook) hook(task.getTaskId());
    std::unique_lock<std::mutex> guard(lock_);
    if (!block_ || task.getTaskId() != blockedTask_) {
        if (!alive_) return -1;
        if (echoOutputs_) {
            const ACE_Message_Block* input = task.getInput();
            // Input "abc" gives "out:abc", and no input gives "out:". The block gets no
            // terminating zero, so a reader must go by its length.
            const std::string output = "out:" + (input ? std::string(input->rd_ptr(), input->length()) : "");
            ACE_Message_Block* block = new ACE_Message_Block(output.size());
            block->copy(output.data(), output.size());
            task.setOutput(block);
        }
        return 0;
    }
    // A release that came before this wait is kept in released_ and ends it at once. Clearing the
    // flag afterwards makes one release good for one invocation.
    changed_.wait(guard, [this] { return released_; });
    released_ = false;
    return releasedWith_;
}

// Records the interrupt in any case, but lets the blocked task go only when the timeout is above
// zero and blockInvocation asked for an answer. Otherwise the task waits on until terminateProcess
// or an interrupt that meets both conditions.
int32_t AdaptorDouble::interruptService(tep::ServiceProperty&, int32_t timeout) {
    std::lock_guard<std::mutex> guard(lock_);
    interrupts_.push_back(timeout);
    if (timeout > 0 && answerOnInterrupt_) {
        released_ = true;
        releasedWith_ = 0;
    }
    changed_.notify_all();
    return 0;
}

// The blocked invocation returns -1, and so do later unblocked ones until setAlive(true), which
// the allocating operations of StateDouble call.
void AdaptorDouble::terminateProcess(tep::ServiceProperty&) {
    std::lock_guard<std::mutex> guard(lock_);
    ++terminations_;
    alive_ = false;
    released_ = true;
    releasedWith_ = -1;
    changed_.notify_all();
}

bool AdaptorDouble::isProcessAlive(int32_t) {
    std::lock_guard<std::mutex> guard(lock_);
    return alive_;
}

// --- StateDouble ---

StateDouble::StateDouble(tep::ServiceBroker* broker, AdaptorDouble* adaptor)
    : tep::ServiceState(broker), adaptor_(adaptor) {
    setSiAdaptor(adaptor);
}

std::vector<std::string> StateDouble::calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

// Compares whole names: "bindService(no reply)" does not count as "bindService".
size_t StateDouble::count(const std::string& operation) const {
    std::lock_guard<std::mutex> guard(lock_);
    size_t found = 0;
    for (const std::string& call : calls_)
        if (call == operation) ++found;
    return found;
}

// Counts in the predicate itself because count() would take the lock that the wait already holds.
bool StateDouble::waitForCount(const std::string& operation, size_t wanted, int timeoutMs) const {
    return waitUntil(lock_, changed_, timeoutMs, [&] {
        size_t found = 0;
        for (const std::string& call : calls_)
            if (call == operation) ++found;
        return found >= wanted;
    });
}

// One operation fails at a time: a new name replaces the last, and the failure repeats on each
// call until then.
void StateDouble::throwOn(const std::string& operation) {
    std::lock_guard<std::mutex> guard(lock_);
    throwOn_ = operation;
}

// The name must be the recorded text, so a hook for "updateSession" does not run for
// "updateSession(forced)". A second hook for a name replaces the first. The hook runs after the
// call is recorded but before its answer.
void StateDouble::before(const std::string& operation, std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(lock_);
    before_[operation] = std::move(hook);
}

// With startsProcess false, groupAllocateService sets no process id and does not mark the adaptor
// alive, yet it still sends the broker a response without an error.
void StateDouble::groupAnswer(bool startsProcess, const std::string& instanceInfo, int32_t maxOtherInstances) {
    std::lock_guard<std::mutex> guard(lock_);
    groupStarts_ = startsProcess;
    groupInfo_ = instanceInfo;
    groupMaxOthers_ = maxOtherInstances;
}

std::string StateDouble::boundCommonData() const {
    std::lock_guard<std::mutex> guard(lock_);
    return boundCommonData_;
}

// The call is listed even when it then fails, so failed attempts count too. A scripted failure
// throws before the hook, so an operation given both never runs its hook.
void StateDouble::record(const std::string& operation) {
    std::function<void()> hook;
    bool fail;
    {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(operation);
        changed_.notify_all();
        fail = throwOn_ == operation;
        auto found = before_.find(operation);
        // Copied so that it runs unlocked: a hook may block, or read calls() and count(), while
        // other threads go on recording.
        if (found != before_.end()) hook = found->second;
    }
    if (fail) throw std::runtime_error("scripted failure in " + operation);
    if (hook) hook();
}

size_t StateDouble::answers() const {
    std::lock_guard<std::mutex> guard(lock_);
    return answers_;
}

bool StateDouble::waitForAnswers(size_t wanted, int timeoutMs) const {
    return waitUntil(lock_, changed_, timeoutMs, [&] { return answers_ >= wanted; });
}

// The count goes up after the broker has handled the response, so once waitForAnswers returns,
// that handling is over. The lock is not held during the broker's call, so a call from there back
// into this state cannot deadlock on it.
int32_t StateDouble::answer(uint32_t kind, tep::ServiceMethod method) {
    tep::CommandResp result(kind, method, 0);
    const int32_t value = getBroker()->handleSiResponse(result);
    std::lock_guard<std::mutex> guard(lock_);
    ++answers_;
    changed_.notify_all();
    return value;
}

// Sends no answer and marks no process alive; the caller gets just the adaptor.
tep::ISiAdaptor* StateDouble::preallocateService(tep::ServiceProperty&) {
    record("preallocateService");
    return adaptor_;
}

tep::ISiAdaptor* StateDouble::groupAllocateService(tep::ServiceProperty& property) {
    record("groupAllocateService");
    bool starts;
    std::string info;
    int32_t maxOthers;
    {
        std::lock_guard<std::mutex> guard(lock_);
        starts = groupStarts_;
        info = groupInfo_;
        maxOthers = groupMaxOthers_;
    }
    property.setMaxOtherInstances(maxOthers);
    // Process id, instance limit and live mark are in place before the answer, because the broker
    // handles the answer inside that call.
    if (starts) {
        property.setSiProcessId(info.c_str());
        adaptor_->setAlive(true);
    }
    answer(tep::CommandResp::GroupAllocation, METHOD_CREATE_SERVICE);
    return adaptor_;
}

tep::ISiAdaptor* StateDouble::allocateService(tep::ServiceProperty& property) {
    record("allocateService");
    property.setSiProcessId("4242");
    adaptor_->setAlive(true);
    answer(tep::CommandResp::Allocation, METHOD_CREATE_SERVICE);
    return adaptor_;
}

// Answers with the same kind as allocateService and leaves the process id as it was, so only the
// recorded name tells the two apart.
tep::ISiAdaptor* StateDouble::reallocateService(tep::ServiceProperty&) {
    record("reallocateService");
    adaptor_->setAlive(true);
    answer(tep::CommandResp::Allocation, METHOD_CREATE_SERVICE);
    return adaptor_;
}

// Sends no answer, so a test should wait for it with waitForCount and not with waitForAnswers.
void StateDouble::deallocateService(tep::ServiceProperty&) {
    record("deallocateService");
    adaptor_->setAlive(false);
}

// Does not release a blocked invocation: that takes an interrupt or a termination on the adaptor.
void StateDouble::killTask(tep::SessionProperty*, tep::ServiceProperty&) {
    record("killTask");
    answer(tep::CommandResp::Kill, METHOD_SESSION_LEAVE);
}

void StateDouble::suspendTask(tep::SessionProperty*, tep::ServiceProperty&) {
    record("suspendTask");
    answer(tep::CommandResp::Suspend, METHOD_SESSION_LEAVE);
}

void StateDouble::bindService(tep::SessionProperty* session, tep::ServiceProperty&, bool reply) {
    {
        // Stored before the call is recorded, so a test woken by waitForCount("bindService", 1)
        // already finds this data. No session or no data gives an empty string.
        std::lock_guard<std::mutex> guard(lock_);
        const ACE_Message_Block* data = session ? session->getCommonData() : nullptr;
        boundCommonData_ = data ? std::string(data->rd_ptr(), data->length()) : "";
    }
    record(reply ? "bindService" : "bindService(no reply)");
    if (reply) answer(tep::CommandResp::Bind, METHOD_SESSION_ENTER);
}

// The name shows force only when no reply is wanted: with both set, the call is recorded as plain
// "updateSession".
void StateDouble::updateSession(tep::SessionProperty*, tep::ServiceProperty&, bool reply, bool force) {
    record(reply ? "updateSession" : force ? "updateSession(forced)" : "updateSession(no reply)");
    if (reply) answer(tep::CommandResp::Update, METHOD_SESSION_UPDATE);
}

void StateDouble::unbindService(tep::SessionProperty*, tep::ServiceProperty&) {
    record("unbindService");
    answer(tep::CommandResp::Unbind, METHOD_SESSION_LEAVE);
}

void StateDouble::invokeService(tep::SessionProperty* session, tep::TaskProperty& task,
                                tep::ServiceProperty& property) {
    record("invokeService");
    // Runs on the caller's thread, so a blocked task holds the caller here and the answer waits
    // for its release.
    if (adaptor_->invokeService(session, task, property, 0) >= 0) {
        answer(tep::CommandResp::Invocation, METHOD_INVOKE);
        return;
    }
    tep::CommandResp failure(tep::CommandResp::Invocation,
                             new VorErrorInfo(-1, "StateDouble", "", "", vor::ArgList()), METHOD_INVOKE, 0);
    // Does not go through answer(), so a failed invocation never adds to what waitForAnswers
    // counts.
    getBroker()->handleSiError(failure);
}

// --- LinkDouble ---

void LinkDouble::clear() {
    // Waits start from zero again: after this, waitForResults(1) needs a result that arrives
    // later. The count-only setting stays as it is.
    std::lock_guard<std::mutex> guard(lock_);
    results_.clear();
    groups_.clear();
    count_ = 0;
}

std::vector<LinkResult> LinkDouble::results() const {
    std::lock_guard<std::mutex> guard(lock_);
    return results_;
}

std::vector<LinkResult> LinkDouble::resultsOfKind(uint32_t kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<LinkResult> found;
    for (const LinkResult& result : results_)
        if (result.kind == kind) found.push_back(result);
    return found;
}

std::vector<LinkGroup> LinkDouble::groups() const {
    std::lock_guard<std::mutex> guard(lock_);
    return groups_;
}

// Results that carry an error count as well, but group allocation results do not, as they are kept
// in groups_.
bool LinkDouble::waitForResults(size_t wanted, int timeoutMs) const {
    return waitUntil(lock_, changed_, timeoutMs, [&] { return results_.size() >= wanted; });
}

bool LinkDouble::waitForKind(uint32_t kind, size_t wanted, int timeoutMs) const {
    return waitUntil(lock_, changed_, timeoutMs, [&] {
        size_t found = 0;
        for (const LinkResult& result : results_)
            if (result.kind == kind) ++found;
        return found >= wanted;
    });
}

LinkDouble::LinkDouble() : tep::OrkHandler(*tep::ServiceManager::instance()) {}

// In count-only mode a result is neither stored nor notified, so the waitFor methods do not see
// it. Otherwise the fields are copied into plain values before the lock is taken, and a test can
// read them after the command and its error are gone.
int32_t LinkDouble::handleSiResponse(tep::CommandResp& result, IVorErrorInfo* error) {
    ++count_;
    if (countOnly_) return 0;
    LinkResult seen;
    seen.kind = result.kind;
    seen.errorCode = error ? error->getCode() : 0;
    seen.serviceId = tepDoublesText(result.serviceId);
    seen.instanceInfo = tepDoublesText(result.instanceInfo);
    seen.sessionId = result.sessionId;
    if (result.task) seen.taskId = result.task->taskId;
    if (result.notRunTasks) seen.notRunTasks.assign(result.notRunTasks->begin(), result.notRunTasks->end());
    seen.maxOtherInstances = result.maxOtherInstances;
    seen.updateSequence = result.updateSequence;
    seen.method = result.method;
    seen.controlCode = result.controlCode;
    seen.action = result.action;
    seen.workload = result.result;
    if (error)
        for (const ACE_CString& argument : error->getArguments()) seen.errorArguments.push_back(tepDoublesText(argument));
    std::lock_guard<std::mutex> guard(lock_);
    results_.push_back(seen);
    changed_.notify_all();
    return 0;
}

// A null list still adds a group, with no entries, so each call shows up once. Within an entry, a
// missing id or text becomes an empty string and a missing error becomes 0.
int32_t LinkDouble::GroupAllocateServiceResult(IVorErrorInfo* error, const tep::GroupResultList* list,
                                               const VorActionsInfo*) {
    LinkGroup group;
    group.errorCode = error ? error->getCode() : 0;
    if (list)
        for (const tep::GroupResult* entry : *list)
            group.entries.push_back({entry->serviceId ? tepDoublesText(*entry->serviceId) : "",
                                     entry->info ? tepDoublesText(*entry->info) : "",
                                     entry->error ? entry->error->getCode() : 0});
    std::lock_guard<std::mutex> guard(lock_);
    groups_.push_back(group);
    changed_.notify_all();
    return 0;
}

// --- BrokerDouble ---

BrokerDouble::BrokerDouble(const ACE_CString& key, uint32_t brokerCount, tep::IBrokerOwner& owner)
    : tep::ServiceBroker(key, brokerCount, owner), state_(this, &adaptor_) {
    // Tasks invoked through this broker get an output from the start, with no set-up by the test.
    adaptor_.echoOutputs(true);
    setServiceState(&state_);
}

// A test picks a failure through the command's own content: task input "refuse" or a group
// allocation whose profile contains that word returns -1, and task input "fail bare" goes to
// rethrowError without error details. Such a command does not reach the real broker.
int32_t BrokerDouble::handleOrkRequest(tep::Command* command) {
    if (command && command->type == tep::Command::EnqueueTask && command->task && command->task->data) {
        const ACE_Message_Block* input = command->task->data;
        // This string hides the function of the same name inside the block. The task input must
        // match in full, so "refuse" with a terminating zero, 7 octets long, passes through; the
        // profile check below accepts the word anywhere.
        const std::string tepDoublesText(input->rd_ptr(), input->length());
        if (tepDoublesText == "refuse") return -1;
        if (tepDoublesText == "fail bare") vor::rethrowError(nullptr);
    }
    if (command && command->type == tep::Command::GroupAllocateService && command->serviceProfile &&
        command->serviceProfile->find("refuse") != ACE_CString::npos)
        return -1;
    return tep::ServiceBroker::handleOrkRequest(command);
}

tep::ServiceManager::BrokerMaker brokerDoubleMaker() {
    return [](const ACE_CString& key, uint32_t brokerCount, tep::IBrokerOwner& owner) -> tep::ServiceBroker* {
        // Running out of memory gives a null pointer here, while an exception from the constructor
        // still reaches the caller.
        return new (std::nothrow) BrokerDouble(key, brokerCount, owner);
    };
}

// --- commands ---

tep::Command* allocateCommand(const std::string& application) {
    // The strings are made new for each command, so two commands never share a field.
    tep::Command* command = new tep::Command(tep::Command::AllocateService);
    command->applicationName = new ACE_CString(application.c_str());
    command->applicationVersion = new ACE_CString("1");
    command->serviceProfile = new ACE_CString("<Service name=\"S\"/>");
    command->resourceType = new ACE_CString("LINUX");
    return command;
}

tep::Command* groupAllocateCommand(const std::string& application) {
    tep::Command* command = new tep::Command(tep::Command::GroupAllocateService);
    command->applicationName = new ACE_CString(application.c_str());
    // Present but empty, unlike the "1" in allocateCommand; the version list is likewise an empty
    // one, not null.
    command->applicationVersion = new ACE_CString("");
    command->serviceProfile = new ACE_CString("<Service name=\"S\"/>");
    command->resourceType = new ACE_CString("LINUX");
    command->consumerId = new ACE_CString("/c1");
    command->versionList = new TextPairVector();
    return command;
}

tep::Command* enqueueCommand(uint32_t session, uint32_t taskId) {
    tep::Command* command = new tep::Command(tep::Command::EnqueueTask, session);
    command->task = new TaskInput();
    command->task->taskId = taskId;
    // Room for 8 octets with none written, so the input has length 0 until a test fills it.
    // "refuse" (6 octets) fits, but "fail bare" (9) needs a larger block.
    command->task->data = new ACE_Message_Block(8);
    return command;
}

tep::Command* controlCommand(uint32_t kind, uint32_t session, uint32_t timeoutMs) {
    tep::Command* command = new tep::Command(kind, session);
    command->timeout = timeoutMs;
    return command;
}

tep::Command* bindCommand(uint32_t session, const std::string& commonData) {
    tep::Command* command = new tep::Command(tep::Command::BindService, session);
    // The spare octet is room only: "abc" gives a block of 4 octets with length 3. Empty common
    // data still gives a block, of length 0, and not a null pointer.
    command->commonData = new ACE_Message_Block(commonData.size() + 1);
    command->commonData->copy(commonData.c_str(), commonData.size());
    return command;
}

}  // namespace testing_util
