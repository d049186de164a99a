/*
 * Lets a test act as a client and read the answers as plain data. A message arriving on the
 * channel passes through a stub to ConnectionMessages or SessionMessages, which copies its
 * arguments into a Message and appends that to a MessageLog. ClientConnection and ClientSession
 * bind such a receiver under a fresh name, send that name with init and then send requests to a
 * guid. Adding and reading are locked, so the test can wait in next() or nextOf() while messages
 * arrive on another thread. A wait that runs out gives a Message with the method "none" rather
 * than blocking the test.
 */
#ifndef SERVERS_ORK_FRONTEND_TESTS_CLIENTSESSIONSIDE_H
#define SERVERS_ORK_FRONTEND_TESTS_CLIENTSESSIONSIDE_H

// The client's side of a connection and of its sessions, over a TestClient's
// channel: receivers that keep every message of IVorORK2APIConnection and
// IVorORK2APISession in order, and the senders of the requests, as the
// client library uses them.

#include "servers/ork/frontend/tests/ClientSide.h"
#include "interfaces/client/IVorAPI2ORKConnection.h"
#include "interfaces/client/IVorAPI2ORKSession.h"
#include "interfaces/client/IVorORK2APIConnection.h"
#include "interfaces/client/IVorORK2APISession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orktest {

// A list of pairs rather than a map, so order and repeated names survive the conversion in both
// directions.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// One message to the client. text: the contextID or reason; numbers: ids,
// counts and indexes in argument order; names: receiver names or guids.
struct Message {
    std::string method;  // "none" when nothing came in time
    std::string text;
    // A fetched result holds count, index and task id in that order, so the second of three
    // results with task id 2 is {3, 2, 2}. A pushed result holds the task id alone.
    std::vector<uint32_t> numbers;
    std::vector<std::string> names;
    Pairs attributes;
    // Stays 0, with errorName and arguments empty, when the message came without an error.
    int32_t code = 0;
    std::string errorName;
    std::vector<std::string> arguments;
    std::string output;
    // Taken from the task output; messages without one leave it false.
    bool failed = false;
};

inline Pairs pairsOf(const AttributeList& attributes) {
    Pairs pairs;
    // Stops at the shorter list, so two names with one value give one pair instead of a read past
    // the end.
    for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
        pairs.emplace_back(attributes.names[i].c_str(), attributes.values[i].c_str());
    return pairs;
}

inline AttributeList attributesOf(const Pairs& pairs) {
    AttributeList attributes;
    for (const auto& pair : pairs) {
        // A name and a value are added together, which keeps the two lists equally long.
        attributes.names.push_back(pair.first.c_str());
        attributes.values.push_back(pair.second.c_str());
    }
    return attributes;
}

// The messages in the order they came; each reader has its own position.
class MessageLog {
public:
    void add(Message message) {
        std::lock_guard<std::mutex> guard(lock_);
        messages_.push_back(std::move(message));
        // Wakes the waiting readers; each checks again under the lock whether there is an unread
        // message.
        changed_.notify_all();
    }
    // The next message after the reader's position, waiting for it.
    Message next(int timeoutMs = ANSWER_WAIT_MS) {
        std::unique_lock<std::mutex> guard(lock_);
        // A message that is already there is returned without waiting. On a timeout read_ stays
        // where it is, so a message that comes late is found by the next call.
        if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return messages_.size() > read_; })) {
            Message none;
            none.method = "none";
            return none;
        }
        return messages_[read_++];
    }
    // Skips to the next message of the method.
    Message nextOf(const std::string& method, int timeoutMs = ANSWER_WAIT_MS) {
        for (;;) {
            // Messages passed over are not returned by later calls. The time limit starts anew for
            // each one, so with three others arriving first the wait can last up to four times
            // timeoutMs.
            Message message = next(timeoutMs);
            if (message.method == method || message.method == "none") return message;
        }
    }
    size_t count() {
        std::lock_guard<std::mutex> guard(lock_);
        // Counts messages already read as well, since reading removes nothing.
        return messages_.size();
    }
    std::vector<Message> all() {
        std::lock_guard<std::mutex> guard(lock_);
        // Returns a copy, which the caller can go through without the lock while more messages
        // come in. The reading position does not move.
        return messages_;
    }
    void markClosed() {
        std::lock_guard<std::mutex> guard(lock_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    // Index of the next unread message. The list never shrinks, so anything unread shows as a size
    // greater than this.
    size_t read_ = 0;
    bool closed_ = false;
};

inline void fillError(Message& message, const IVorErrorInfo* error) {
    // No error leaves the message's defaults, which is how a test sees that none was sent.
    if (!error) return;
    message.code = error->getCode();
    message.errorName = error->getName().c_str();
    for (const ACE_CString& argument : error->getArguments()) message.arguments.push_back(argument.c_str());
}

inline void fillOutput(Message& message, const TaskOutput* output) {
    if (!output) return;
    // Appended after whatever numbers are there, so a caller with numbers of its own must set them
    // first.
    message.numbers.push_back(output->taskId);
    message.failed = output->failed;
    // The output may be spread over a chain of blocks; their contents are joined in order.
    for (const ACE_Message_Block* block = output->output; block; block = block->cont())
        message.output.append(block->rd_ptr(), block->length());
    // The service's output ends with the terminating zero the test wrote.
    if (!message.output.empty() && message.output.back() == '\0') message.output.pop_back();
}

inline Message messageOf(const char* method, const ACE_CString* text = nullptr) {
    Message message;
    message.method = method;
    // A missing text leaves the field empty, the same as an empty text.
    if (text) message.text = text->c_str();
    return message;
}

// Each override copies its arguments into the Message before it returns, so the log never points
// into the arguments of a finished call.
class ConnectionMessages : public IVorORK2APIConnection::CallCompletionImp {
public:
    MessageLog log;

    void initFinished() override { log.add(messageOf("initFinished")); }
    void sessionCreated(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t sessionId, const ACE_CString& name,
                        AttributeList& attributes) override {
        Message message = messageOf("sessionCreated", contextID.get());
        message.numbers.push_back(sessionId);
        // The tests take this name as the guid to build a ClientSession with.
        message.names.push_back(name.c_str());
        message.attributes = pairsOf(attributes);
        log.add(message);
    }
    void createSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                             corvCDRMarshal::Owned<IVorErrorInfo> error) override {
        Message message = messageOf("createSessionFailed", contextID.get());
        fillError(message, error.get());
        log.add(message);
    }
    // The message carries no session id, so numbers stays empty; a caller knows the id from its
    // own request.
    void sessionAttached(corvCDRMarshal::Owned<ACE_CString> contextID, const ACE_CString& name) override {
        Message message = messageOf("sessionAttached", contextID.get());
        message.names.push_back(name.c_str());
        log.add(message);
    }
    void attachSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                             corvCDRMarshal::Owned<IVorErrorInfo> error) override {
        Message message = messageOf("attachSessionFailed", contextID.get());
        fillError(message, error.get());
        log.add(message);
    }
    void getSessionsResult(corvCDRMarshal::Owned<SessionArray> sessions) override {
        Message message = messageOf("getSessionsResult");
        // A missing array is still logged, with empty lists, so a reader waiting for the answer
        // gets it.
        if (sessions) {
            message.numbers = sessions->ids;
            for (const ACE_CString& text : sessions->texts) message.names.push_back(text.c_str());
        }
        log.add(message);
    }
    void getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo> error) override {
        Message message = messageOf("getSessionsFailed");
        fillError(message, error.get());
        log.add(message);
    }
    void suspend() override { log.add(messageOf("suspend")); }
    void resume() override { log.add(messageOf("resume")); }
    void closeReturn() override { log.add(messageOf("closeReturn")); }
    void complete(int32_t error, tranzo::Call* call) override {
        if (error != 0) log.markClosed();
        // The base class still handles the completion, whatever the error.
        IVorORK2APIConnection::CallCompletionImp::complete(error, call);
    }
};

// Keeps pushed results, fetched results and the answers to requests in one log, so a test can
// check their order against each other.
class SessionMessages : public IVorORK2APISession::CallCompletionImp {
public:
    MessageLog log;

    void initFinished() override { log.add(messageOf("initFinished")); }
    void taskSubmitted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskId) override {
        Message message = messageOf("taskSubmitted", contextID.get());
        message.numbers.push_back(taskId);
        log.add(message);
    }
    void submitTaskFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                          corvCDRMarshal::Owned<IVorErrorInfo> error) override {
        Message message = messageOf("submitTaskFailed", contextID.get());
        fillError(message, error.get());
        log.add(message);
    }
    void taskPersisted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskId) override {
        Message message = messageOf("taskPersisted", contextID.get());
        message.numbers.push_back(taskId);
        log.add(message);
    }
    void returnTaskResult(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t count, uint32_t index,
                          corvCDRMarshal::Owned<TaskOutput> task) override {
        Message message = messageOf("returnTaskResult", contextID.get());
        // This assignment replaces the whole list, so it comes before fillOutput(), which adds the
        // task id as the third number. Without a task there are just the two.
        message.numbers = {count, index};
        fillOutput(message, task.get());
        log.add(message);
    }
    void askTaskResultsFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                              corvCDRMarshal::Owned<IVorErrorInfo> error) override {
        Message message = messageOf("askTaskResultsFailed", contextID.get());
        fillError(message, error.get());
        log.add(message);
    }
    void askTaskResultsNotReady(corvCDRMarshal::Owned<ACE_CString> contextID) override {
        log.add(messageOf("askTaskResultsNotReady", contextID.get()));
    }
    void taskResult(corvCDRMarshal::Owned<TaskOutput> task) override {
        Message message = messageOf("taskResult");
        // A pushed result has no context to match it with a request; the task id in numbers
        // identifies it.
        fillOutput(message, task.get());
        log.add(message);
    }
    void terminate(corvCDRMarshal::Owned<ACE_CString> reason, corvCDRMarshal::Owned<IVorErrorInfo> error) override {
        Message message = messageOf("terminate", reason.get());
        // A terminate without an error keeps its reason in text and leaves code at 0.
        fillError(message, error.get());
        log.add(message);
    }
    void returnAttributes(AttributeList& attributes) override {
        Message message = messageOf("returnAttributes");
        message.attributes = pairsOf(attributes);
        log.add(message);
    }
    void suspend() override { log.add(messageOf("suspend")); }
    void resume() override { log.add(messageOf("resume")); }
    void closeReturn() override { log.add(messageOf("closeReturn")); }
    void updateResult(corvCDRMarshal::Owned<ACE_CString> contextID,
                      corvCDRMarshal::Owned<SessionUpdateResult> result) override {
        Message message = messageOf("updateResult", contextID.get());
        // An update without an error leaves code at 0; a missing result looks the same in the log.
        if (result) fillError(message, result->error);
        log.add(message);
    }
};

// A new receiver name, unique in the process.
inline std::string receiverName(const char* kind) {
    // The counter is shared by all kinds and safe to use from several threads: a first connection
    // gets "connection-1" and a session after it "session-2".
    static std::atomic<int> next{0};
    return std::string(kind) + "-" + std::to_string(++next);
}

// Binds a receiver of interface X under the name on the transport's channel.
template <class X>
tranzo::Stub* bindOn(tranzo::Channel* channel, const std::string& name, typename X::CallCompletionImp* receiver) {
    // The caller gets the stub and must destroy it. The interface X supplies the calls that the
    // stub can receive, and the receiver has to be its matching completion class.
    tranzo::Stub* stub = new tranzo::Stub(name.c_str(), channel);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    X::registerPrototypes(prototypes);
    stub->bind(prototypes, receiver);
    return stub;
}

// The client's connection object: the receiver of its answers, bound under
// its own name, and the sender of its requests to the guid that connect
// reported.
class ClientConnection {
public:
    ClientConnection(TestClient& transport, const std::string& guid)
        : name_(receiverName("connection")), messages_(new ConnectionMessages()) {
        // The receiver is bound before init() can send its name, so the answer finds it in place.
        stub_ = bindOn<IVorORK2APIConnection>(transport.channel(), name_, messages_);
        proxy_ = new IVorAPI2ORKConnectionProxy(guid.c_str(), transport.channel());
        sender_ = new IVorAPI2ORKConnectionClient(proxy_);
    }
    ~ClientConnection() {
        // Takes things down from the users to the used: the sender before its proxy, and the stub
        // before the receiver it delivers to.
        sender_->destroy();
        proxy_->destroy();
        stub_->destroy();
        messages_->destroy();
    }
    // A copy would hold the same raw pointers and destroy them a second time.
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    MessageLog& log() { return messages_->log; }

    Message init() {
        // A failed send is reported as "none" at once, so a caller cannot tell it from an answer
        // that never came.
        if (sender_->init(ACE_CString(name_.c_str())) != 0) return messageOf("none");
        return log().nextOf("initFinished");
    }
    // Sends createSession; the answer is the next sessionCreated or createSessionFailed.
    Message createSession(const std::string& context, const std::string& type, bool sendAsap = false,
                          const Pairs& attributes = Pairs()) {
        SessionRequest request;
        request.name = "s";
        request.type = type.c_str();
        request.sendAsap = sendAsap;
        request.attributes = attributesOf(attributes);
        const ACE_CString id(context.c_str());
        if (sender_->createSession(&id, &request) != 0) return messageOf("none");
        // Takes the next unread message of whatever method, so that a failure is returned as
        // readily as a success. An earlier message left unread, such as a suspend, would be taken
        // for the answer.
        return log().next();
    }
    Message getSessions() {
        if (sender_->getSessions() != 0) return messageOf("none");
        // Waits for the successful answer; a getSessionsFailed is passed over and ends as "none"
        // after the timeout.
        return log().nextOf("getSessionsResult");
    }
    Message attachSession(const std::string& context, uint32_t sessionId, const Pairs& attributes = Pairs()) {
        const ACE_CString id(context.c_str());
        if (sender_->attachSession(&id, sessionId, attributesOf(attributes)) != 0) return messageOf("none");
        // Either outcome is returned, under the same condition as in createSession(): no older
        // message may be left unread.
        return log().next();
    }
    Message close() {
        if (sender_->close() != 0) return messageOf("none");
        // Messages that were still unread before closeReturn are skipped and can be seen
        // afterwards through log().all().
        return log().nextOf("closeReturn");
    }

private:
    std::string name_;
    // The members from here on are owned and are let go with destroy() in the destructor, not with
    // delete.
    ConnectionMessages* messages_;
    tranzo::Stub* stub_;
    IVorAPI2ORKConnectionProxy* proxy_;
    IVorAPI2ORKConnectionClient* sender_;
};

// The client's session object: its callback receiver and the sender of its
// requests to the session's guid.
class ClientSession {
public:
    ClientSession(TestClient& transport, const std::string& guid)
        : channel_(transport.channel()), name_(receiverName("session")), messages_(new SessionMessages()) {
        // As for the connection, the receiver is in place before its name is sent; init() is a
        // separate step, so a test can act on a session that has no client receiver yet.
        stub_ = bindOn<IVorORK2APISession>(channel_, name_, messages_);
        proxy_ = new IVorAPI2ORKSessionProxy(guid.c_str(), channel_);
        sender_ = new IVorAPI2ORKSessionClient(proxy_);
    }
    ~ClientSession() {
        sender_->destroy();
        proxy_->destroy();
        // The stubs of initAnother() go as well, but not their receivers, which the caller passed
        // in and still has to look after.
        for (tranzo::Stub* stub : stubs_) stub->destroy();
        stub_->destroy();
        messages_->destroy();
    }
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    MessageLog& log() { return messages_->log; }

    // Sends init naming the session's receiver; nothing is awaited.
    bool init() { return sender_->init(ACE_CString(name_.c_str())) == 0; }
    // Binds a second receiver and names it in a new init; its messages go to other.
    bool initAnother(SessionMessages* other) {
        // A fresh name, because the first one is still bound on the channel. The first receiver
        // stays bound, so its log shows whether anything still reaches it.
        const std::string name = receiverName("session");
        stubs_.push_back(bindOn<IVorORK2APISession>(channel_, name, other));
        return sender_->init(ACE_CString(name.c_str())) == 0;
    }
    bool submitTask(const std::string& context, const std::string& input = "input") {
        TaskSubmission task;
        // Room for the text and its terminating zero: "input" takes six bytes. A block without the
        // extra byte would make copy() fail.
        task.input = new ACE_Message_Block(input.size() + 1);
        task.input->copy(input.c_str(), input.size() + 1);
        const ACE_CString id(context.c_str());
        // True means that the request was sent, not that the task was accepted. The outcome comes
        // to the log as taskSubmitted or submitTaskFailed with the same context.
        return sender_->submitTask(&id, &task) == 0;
    }
    bool askTaskResults(const std::string& context, uint32_t count) {
        const ACE_CString id(context.c_str());
        // The count is sent unchecked; the tests expect a count of 0 to come back as
        // askTaskResultsFailed. Asking does not use results up: those not confirmed come again
        // with the next request.
        return sender_->askTaskResults(&id, count) == 0;
    }
    bool confirmTaskResults(const std::vector<uint32_t>& ids) {
        TaskIdList list;
        // An empty list of ids is sent as well, not skipped.
        list.assign(ids.begin(), ids.end());
        return sender_->confirmTaskResults(&list) == 0;
    }
    bool getAttributes() { return sender_->getAttributes() == 0; }
    // The tests expect a value of 1 to keep the session for a later attach, and both 0 and -3 to
    // end it.
    bool close(int32_t detachOnly) { return sender_->close(detachOnly) == 0; }

private:
    // Kept for binding further receivers in initAnother(); the destructor does not release it.
    tranzo::Channel* channel_;
    std::string name_;
    SessionMessages* messages_;
    tranzo::Stub* stub_;
    // Holds just the stubs of initAnother(); the stub bound in the constructor is stub_.
    std::vector<tranzo::Stub*> stubs_;
    IVorAPI2ORKSessionProxy* proxy_;
    IVorAPI2ORKSessionClient* sender_;
};

}  // namespace orktest

#endif
