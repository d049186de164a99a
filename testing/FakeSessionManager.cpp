/*
 * Plays the session manager's side of the messaging protocol for a test. It listens on a loopback
 * address, takes one instance manager's channel, offers a client for sending requests over it and
 * records each answer that comes back. Callbacks arrive through two helpers, Acceptor for
 * connections and AnswerRecorder for answers; both reach the fake through an OwnerRef, which the
 * destructor cuts. The connection's pointers, the answers and the flags are guarded by lock_, and
 * changed_ wakes the wait methods when they change.
 */
#include "testing/FakeSessionManager.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelAcceptor.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "messaging/calls/Stub.h"

#include <ace/Message_Block.h>

#include <atomic>
#include <cstring>

namespace testing_util {

namespace {

template <class T>
using Owned = corvCDRMarshal::Owned<T>;

std::string fakeSessionManagerText(const ACE_CString& value) {
    // Copies by length, so a value with zero bytes inside stays whole.
    return std::string(value.c_str(), value.length());
}

// A null holder gives an empty text, so a record does not tell an absent argument from an empty
// one.
template <class Holder>
std::string textOf(const Holder& value) {
    return value ? fakeSessionManagerText(*value) : "";
}

std::string bytesOf(const ACE_Message_Block* block) {
    std::string bytes;
    // Follows the cont() links, since a body may be spread over several blocks.
    for (; block; block = block->cont()) bytes.append(block->rd_ptr(), block->length());
    return bytes;
}

std::vector<std::string> argumentsOf(const IVorErrorInfo* error) {
    std::vector<std::string> arguments;
    if (error)
        for (const ACE_CString& argument : error->getArguments()) arguments.push_back(fakeSessionManagerText(argument));
    return arguments;
}

// Without an error the answer's error fields stay as they were.
void noteError(TepAnswer& answer, const Owned<IVorErrorInfo>& error) {
    if (!error) return;
    answer.errorCode = error->getCode();
    answer.errorLocation = fakeSessionManagerText(error->getLocation());
    answer.errorName = fakeSessionManagerText(error->getName());
    answer.errorArguments = argumentsOf(error.get());
}

// As with errors, missing actions leave the answer untouched.
void noteActions(TepAnswer& answer, const Owned<VorActionsInfo>& actions) {
    if (!actions) return;
    answer.action = actions->getAction();
    answer.result = actions->getResult();
    answer.actionMethod = actions->getMethod();
    answer.actionValue = actions->getValue();
}

}  // namespace

// The fake as the messaging layer's callbacks reach it: a callback that
// comes after the fake was taken away finds none.
class OwnerRef {
public:
    explicit OwnerRef(FakeSessionManager& owner) : owner_(&owner) {}
    template <class Use>
    void with(Use use) {
        // The lock is held while the fake is in use, so detach() waits for a running callback, and
        // after it returns no callback reaches the fake. The mutex is not recursive: code run from
        // here must not come back to with() or detach() of the same object on the same thread.
        std::lock_guard<std::mutex> guard(lock_);
        if (owner_) use(*owner_);
    }
    void detach() {
        std::lock_guard<std::mutex> guard(lock_);
        owner_ = nullptr;
    }

private:
    std::mutex lock_;
    FakeSessionManager* owner_;
};

// Takes the instance manager's channel; sends nothing. Counted: the
// acceptor's callbacks may outlive the fake.
class FakeSessionManager::Acceptor : public tranzo::CompletionHandler {
public:
    explicit Acceptor(FakeSessionManager& owner) : owner_(owner) {}
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        // Failed accepts are ignored; a test notices them as a wait that times out.
        if (code == 0 && channel) owner_.with([&](FakeSessionManager& fake) { fake.accepted(peerName, channel); });
    }
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        // A body that comes this way is dropped; answers reach the fake through the bound recorder
        // instead.
        if (body) body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override {
        references_.fetch_add(1);
        return this;
    }
    int release() override {
        // fetch_sub() returns the count before the change, so 1 gives 0 left and deletes the
        // object. The result is kept in a local, as no member may be read after that.
        const int left = references_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }
    void detach() { owner_.detach(); }

private:
    // Private, so the object can go away only through release().
    ~Acceptor() override = default;

    OwnerRef owner_;
    // The first reference is the fake's own, given back in its destructor.
    std::atomic<int> references_{1};
};

// Every ITepSessionResp call as a TepAnswer.
class FakeSessionManager::AnswerRecorder : public ITepSessionResp::CallCompletionImp {
public:
    explicit AnswerRecorder(FakeSessionManager& owner) : owner_(owner) {}

    void complete(int32_t error, tranzo::Call* call) override {
        // Any error here is taken as the end of the connection and wakes waitForEnd(). The base
        // class still gets the call afterwards.
        if (error != 0) owner_.with([](FakeSessionManager& fake) { fake.ended(); });
        ITepSessionResp::CallCompletionImp::complete(error, call);
    }
    void detach() { owner_.detach(); }

    void Register(Owned<ACE_CString> tepId, Owned<ACE_CString> tepInfo, Owned<VorVersion> version) override {
        TepAnswer answer = start("Register");
        answer.tepId = textOf(tepId);
        // The version is recorded as dotted text, so major 2, minor 5 and patch 1 become "2.5.1";
        // without a version the field is left alone.
        answer.tepInfo = textOf(tepInfo);
        if (version)
            answer.version = std::to_string(version->getMajor()) + "." + std::to_string(version->getMinor()) + "." +
                             std::to_string(version->getPatch());
        deliver(std::move(answer));
    }
    void DeregisterResult(Owned<IVorErrorInfo> error) override {
        TepAnswer answer = start("DeregisterResult");
        noteError(answer, error);
        deliver(std::move(answer));
    }
    // The pattern of all the result methods: start a record, note the error if there is one, copy
    // the arguments, deliver.
    void AllocateServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, Owned<ACE_CString> siInfo,
                               Owned<VorActionsInfo> actions) override {
        TepAnswer answer = start("AllocateServiceResult");
        noteError(answer, error);
        answer.serviceId = textOf(serviceId);
        answer.siInfo = textOf(siInfo);
        noteActions(answer, actions);
        deliver(std::move(answer));
    }
    void DeallocateServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId) override {
        TepAnswer answer = start("DeallocateServiceResult");
        noteError(answer, error);
        answer.serviceId = textOf(serviceId);
        deliver(std::move(answer));
    }
    void BindServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<VorActionsInfo> actions) override {
        sessionAnswer("BindServiceResult", error, serviceId, sessionId, actions);
    }
    void UnbindServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                             Owned<VorActionsInfo> actions) override {
        sessionAnswer("UnbindServiceResult", error, serviceId, sessionId, actions);
    }
    void EnqueueTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<TaskOutputVector> taskOutputs, Owned<VorActionsInfo> actions) override {
        TepAnswer answer = start("EnqueueTaskResult");
        noteError(answer, error);
        answer.serviceId = textOf(serviceId);
        answer.sessionId = sessionId;
        // A missing list leaves outputs empty.
        if (taskOutputs)
            for (const TaskOutputItem* item : *taskOutputs) {
                TepAnswer::Output output;
                output.taskId = item->taskId;
                output.runtime = fakeSessionManagerText(item->runtime);
                output.data = bytesOf(item->data);
                // Code 0 stands for a task that ended without an error object.
                output.errorCode = item->error ? item->error->getCode() : 0;
                output.errorArguments = argumentsOf(item->error);
                answer.outputs.push_back(output);
            }
        noteActions(answer, actions);
        deliver(std::move(answer));
    }
    void DequeueTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<TaskIdList> taskIds) override {
        idsAnswer("DequeueTaskResult", error, serviceId, sessionId, taskIds);
    }
    void KillTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                        Owned<TaskIdList> taskIds) override {
        idsAnswer("KillTaskResult", error, serviceId, sessionId, taskIds);
    }
    void SuspendTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<TaskIdList> taskIds) override {
        idsAnswer("SuspendTaskResult", error, serviceId, sessionId, taskIds);
    }
    void GroupAllocateServiceResult(Owned<IVorErrorInfo> error, Owned<AllocResultVector> allocResultList,
                                    Owned<VorActionsInfo> actions) override {
        TepAnswer answer = start("GroupAllocateServiceResult");
        noteError(answer, error);
        // Each entry keeps its own error code, apart from the error of the whole group call; 0
        // means that the entry carried none.
        if (allocResultList)
            for (const AllocResult* entry : *allocResultList)
                answer.allocations.push_back({textOf(entry->serviceName), textOf(entry->serviceId),
                                              textOf(entry->info), entry->error ? entry->error->getCode() : 0});
        noteActions(answer, actions);
        deliver(std::move(answer));
    }
    void UpdateSessionResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                             Owned<uint32_t> updateOutput) override {
        TepAnswer answer = start("UpdateSessionResult");
        noteError(answer, error);
        answer.serviceId = textOf(serviceId);
        answer.sessionId = sessionId;
        // A missing output is recorded as 0, just like an output that is 0.
        answer.updateOutput = updateOutput ? *updateOutput : 0;
        deliver(std::move(answer));
    }
    // The number travels in sessionId.
    void KeepAliveResult(uint32_t number) override {
        TepAnswer answer = start("KeepAliveResult");
        answer.sessionId = number;
        deliver(std::move(answer));
    }

private:
    // Once the recorder is detached, the answer is silently dropped.
    void deliver(TepAnswer&& answer) {
        owner_.with([&](FakeSessionManager& fake) { fake.received(std::move(answer)); });
    }
    // State and time are taken at the start of the callback, before the arguments are copied or a
    // lock is waited for. The steady clock makes the times of two answers comparable even if the
    // system time is changed.
    TepAnswer start(const char* method) const {
        TepAnswer answer;
        answer.method = method;
        answer.state = getState();
        answer.at = std::chrono::steady_clock::now();
        return answer;
    }
    // Shared by the bind and unbind results, which carry the same arguments.
    void sessionAnswer(const char* method, const Owned<IVorErrorInfo>& error, const Owned<ACE_CString>& serviceId,
                       uint32_t sessionId, const Owned<VorActionsInfo>& actions) {
        TepAnswer answer = start(method);
        noteError(answer, error);
        answer.serviceId = textOf(serviceId);
        answer.sessionId = sessionId;
        noteActions(answer, actions);
        deliver(std::move(answer));
    }
    // Shared by the results that name a list of tasks; a missing list leaves taskIds empty.
    void idsAnswer(const char* method, const Owned<IVorErrorInfo>& error, const Owned<ACE_CString>& serviceId,
                   uint32_t sessionId, const Owned<TaskIdList>& taskIds) {
        TepAnswer answer = start(method);
        noteError(answer, error);
        answer.serviceId = textOf(serviceId);
        answer.sessionId = sessionId;
        if (taskIds) answer.taskIds.assign(taskIds->begin(), taskIds->end());
        deliver(std::move(answer));
    }

    OwnerRef owner_;
};

FakeSessionManager::FakeSessionManager()
    : url_("tranzo:TCPIPv4||127.0.0.1:" + std::to_string(freeLoopbackPort())),
      acceptor_(new Acceptor(*this)),
      recorder_(new AnswerRecorder(*this)) {
    channelAcceptor_ = new tranzo::ChannelAcceptor(url_.c_str(), "ork", create_IO_Driver(0, nullptr, nullptr, nullptr));
    // The handler is added before accept(), so that the first connection already finds it.
    channelAcceptor_->addHandler(acceptor_);
    // A failure to listen is kept in a flag and not thrown.
    listening_ = channelAcceptor_->accept(0) == 0;
}

FakeSessionManager::~FakeSessionManager() {
    // New connections are stopped first. Detaching the acceptor before closeConnection() matters:
    // an accepted() still running finishes before, and none can set the connection's pointers
    // again after they were cleared. The recorder goes last because the stub destroyed in
    // closeConnection() is bound to it.
    channelAcceptor_->cancel();
    channelAcceptor_->destroy();
    acceptor_->detach();
    acceptor_->release();
    closeConnection();
    recorder_->detach();
    recorder_->destroy();
}

void FakeSessionManager::accepted(const char* peerName, tranzo::Channel* channel) {
    {
        // channel_ is claimed under the lock before anything is built, so of two connections one
        // wins and the other is left unused. The building itself runs without the lock.
        std::lock_guard<std::mutex> guard(lock_);
        // One instance manager at a time.
        if (channel_) return;
        channel_ = channel->reference();
    }
    // Bound before this returns: the channel reads its next message only then.
    tranzo::Stub* stub = new tranzo::Stub(ITepSessionResp::InterfaceNameTable[0], channel);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    ITepSessionResp::registerPrototypes(prototypes);
    // From here on incoming answers are dispatched to recorder_.
    stub->bind(prototypes, recorder_);
    ITepSessionProxy* proxy = new ITepSessionProxy(ITepSession::InterfaceNameTable[0], channel);
    ITepSessionClient* client = new ITepSessionClient(proxy);
    std::lock_guard<std::mutex> guard(lock_);
    // The three pointers are set together under the lock, so whoever sees client_ also finds the
    // stub in place.
    stub_ = stub;
    proxy_ = proxy;
    client_ = client;
    peerName_ = peerName ? peerName : "";
    changed_.notify_all();
}

std::string FakeSessionManager::waitForInstanceManager(int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    // Waits for client_ and not channel_, which is set earlier, while the stub is still being
    // built.
    changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return client_ != nullptr; });
    // Empty when the time ran out before a first connection. closeConnection() keeps the name, so
    // after it requests() is what tells whether an instance manager is connected.
    return peerName_;
}

// The client stays the fake's property and is destroyed by closeConnection(), so a caller must not
// keep the pointer beyond that. Null while nobody is connected.
ITepSessionClient* FakeSessionManager::requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return client_;
}

// Sends only the first bytes of a call's encoded body, to show how the receiver takes a message
// that ends too early. With a body of 40 bytes and keep 12, 12 bytes go out; a keep above 40 sends
// the body whole. Returns -1 for a call without a body, -9 without a connection, otherwise the
// result of send().
int FakeSessionManager::sendCut(const tranzo::Call& call, size_t keep) {
    const ACE_Message_Block* body = call.getMessageBlock();
    if (body == nullptr) return -1;
    tranzo::Channel* channel = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // An own reference lets the send run without the lock while another thread may close the
        // connection.
        if (channel_) channel = channel_->reference();
    }
    if (channel == nullptr) return -9;
    const std::string cut = bytesOf(body).substr(0, keep);
    // The extra byte gives the block storage even when keep is 0.
    ACE_Message_Block* block = new ACE_Message_Block(cut.size() + 1);
    block->copy(cut.data(), cut.size());
    // The message type is the interface name and the method name joined by "::", so the receiver
    // still sees a regular call.
    const std::string type = std::string(ITepSession::InterfaceNameTable[0]) + "::" + fakeSessionManagerText(call.getName());
    const int sent = channel->send(type.c_str(), block, acceptor_, nullptr, 0);
    // Gives back this method's own hold on the block, whether or not the send succeeded.
    block->release();
    channel->release();
    return sent;
}

// Outside the lock: a message being delivered holds the channel's bindings
// while it waits for the lock.
void FakeSessionManager::closeConnection() {
    tranzo::Stub* stub;
    ITepSessionClient* client;
    ITepSessionProxy* proxy;
    tranzo::Channel* channel;
    {
        // The pointers are moved out and cleared in one step, so a second call, such as the
        // destructor's after a test closed the connection itself, finds nothing to destroy. A
        // cleared channel_ also lets accepted() take a new instance manager.
        std::lock_guard<std::mutex> guard(lock_);
        stub = stub_;
        client = client_;
        proxy = proxy_;
        channel = channel_;
        stub_ = nullptr;
        client_ = nullptr;
        proxy_ = nullptr;
        channel_ = nullptr;
    }
    // Users go before what they use: the client was built on the proxy, and stub and proxy on the
    // channel.
    if (stub) stub->destroy();
    if (client) client->destroy();
    if (proxy) proxy->destroy();
    if (channel) channel->destroy();
}

// The observer is copied under the lock and called without it, so it may use the fake's own
// methods, such as answers() or requests(). It runs before the answer is recorded: a count it
// takes does not include this answer, and a waiting test wakes only after the observer has
// returned.
void FakeSessionManager::received(TepAnswer&& answer) {
    std::function<void(const TepAnswer&)> observer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        observer = observer_;
    }
    if (observer) observer(answer);
    std::lock_guard<std::mutex> guard(lock_);
    // Checked after the observer ran, so with recording off the observer still sees each answer,
    // while waiters are not woken and counts do not grow.
    if (recordNothing_) return;
    answers_.push_back(std::move(answer));
    changed_.notify_all();
}

void FakeSessionManager::ended() {
    std::lock_guard<std::mutex> guard(lock_);
    // Neither accepted() nor closeConnection() takes the flag back, so it still tells of an
    // earlier end when a new connection stands.
    ended_ = true;
    changed_.notify_all();
}

std::vector<TepAnswer> FakeSessionManager::answers() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy, as the messaging threads may add answers while the caller reads.
    return answers_;
}

std::vector<TepAnswer> FakeSessionManager::answersTo(const std::string& method) const {
    std::vector<TepAnswer> found;
    // Filters a copy of the list, so the lock is not held during the comparison.
    for (const TepAnswer& answer : answers())
        if (answer.method == method) found.push_back(answer);
    return found;
}

// Counts the answers held at the moment, including those that came before the call. clearAnswers()
// starts the count again from zero.
bool FakeSessionManager::waitForAnswers(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return answers_.size() >= count; });
}

bool FakeSessionManager::waitForAnswersTo(const std::string& method, size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        size_t found = 0;
        // The comparison adds 1 or 0. The count is taken anew at each wake-up, since any answer,
        // not just one to this method, signals changed_.
        for (const TepAnswer& answer : answers_) found += answer.method == method;
        return found >= count;
    });
}

// Takes effect from the next answer on. A delivery that has already copied the old observer may
// still call it after this returns, so what it refers to must live on until then. An empty
// function switches observing off.
void FakeSessionManager::observe(std::function<void(const TepAnswer&)> observer) {
    std::lock_guard<std::mutex> guard(lock_);
    observer_ = std::move(observer);
}

void FakeSessionManager::recordNothing(bool nothing) {
    std::lock_guard<std::mutex> guard(lock_);
    recordNothing_ = nothing;
}

// Does not touch the end flag, the observer or the connection.
void FakeSessionManager::clearAnswers() {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.clear();
}

bool FakeSessionManager::waitForEnd(int timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    // Returns at once when the end was noted before the call; false means that the time ran out.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return ended_; });
}

}  // namespace testing_util
