/*
 * Serves the client interfaces through a chain of receivers. A ConnectionManagerServer answers
 * connect() by making a ConnectionServer and binding it under a fresh name; the answer carries
 * that name, and createSession() or attachSession() does the same with a SessionServer. Connection
 * and session servers can answer only once init() has installed a proxy to the client's own
 * receiver. The FrontEnd they share hands out ids, finds connections and sessions again, and keeps
 * the stubs and servers until finish() ends them, stubs first.
 */
#ifndef INTERFACES_TESTS_FRONTENDTESTSERVERS_H
#define INTERFACES_TESTS_FRONTENDTESTSERVERS_H

// A small stand-in for the session manager's client front end, enough to
// exercise the client interfaces between two processes: it answers every
// request as the interfaces prescribe, names the receivers of connections
// and sessions by UUID texts, and prints one line per request with the
// result of each answer it sent. Its own rules: a connect whose version
// differs in major or minor is refused; a task with an empty input is
// refused; a task's output is its input; results of a session created
// with sendAsap are pushed, the others wait for askTaskResults.

#include "interfaces/tests/Describe.h"
#include "interfaces/client/IVorAPI2ORKConnection.h"
#include "interfaces/client/IVorAPI2ORKConnectionManager.h"
#include "interfaces/client/IVorAPI2ORKSession.h"
#include "interfaces/client/IVorORK2APIConnection.h"
#include "interfaces/client/IVorORK2APIConnectionManager.h"
#include "interfaces/client/IVorORK2APISession.h"
#include "interfaces/client/ReceiverNames.h"
#include "common/wire/VorVersion.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace clientiftest {

// Error codes of this stand-in's refusals.
const int32_t TEST_VERSION_REFUSED = static_cast<int32_t>(0x89fff001);
// Answered by reconnect() both when no connection is filed under the id and when binding the found
// one again fails.
const int32_t TEST_UNKNOWN_CONNECTION = static_cast<int32_t>(0x89fff002);
const int32_t TEST_UNKNOWN_SESSION = static_cast<int32_t>(0x89fff003);
const int32_t TEST_EMPTY_TASK = static_cast<int32_t>(0x89fff004);
// Answered by connect() and createSession() only; attachSession() and reconnect() report a failed
// bind under their own codes. The cast makes these values negative: 0x89fff005 is -1979715579 as
// an int32_t.
const int32_t TEST_BIND_FAILED = static_cast<int32_t>(0x89fff005);

// The lock keeps lines from different threads whole, and the flush lets a reader of a redirected
// output see each line at once instead of when the buffer fills.
inline void say(const std::string& line) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// True when a call's arguments arrived whole; else says "<method> state=<state>".
inline bool arrivedWhole(const char* method, int32_t state) {
    // A handler has to ask this before it touches its arguments. On false it returns without
    // sending any answer, so the printed state is the only trace of the request.
    if (state == 0) return true;
    say(std::string(method) + " state=" + std::to_string(state));
    return false;
}

// Says what a request was answered with and the result of sending the answer.
inline void sayAnswer(const std::string& request, const char* answer, int result) {
    // Callers pass the sending call itself as the result argument, so the answer has left before
    // the line is printed, and the client may act on it before the line appears. Example:
    // "submitTask t1 answer taskSubmitted result=0".
    say(request + " answer " + answer + " result=" + std::to_string(result));
}

// Besides the printed lines, this makes the key under which connect() files a connection and
// reconnect() looks it up, so both must go through it.
inline std::string text(const Owned<ACE_CString>& value) { return value ? value->c_str() : "(null)"; }

// Declared ahead because FrontEnd stores pointers to both, while their inline bodies need FrontEnd
// complete.
class ConnectionServer;
class SessionServer;

// Everything the front end made, for lookup and for the orderly end.
class FrontEnd {
public:
    // Ids are drawn from one counter for all connections, so an id names one session in the whole
    // front end. An id drawn for a session whose bind then fails is not used again.
    uint32_t newSessionId() {
        std::lock_guard<std::mutex> guard(lock);
        return nextSessionId++;
    }
    uint32_t newTaskId() {
        std::lock_guard<std::mutex> guard(lock);
        return nextTaskId++;
    }
    void keep(tranzo::Stub* stub) {
        std::lock_guard<std::mutex> guard(lock);
        stubs.push_back(stub);
    }
    // The list must be one of this object's own, since the lock taken here is what guards it.
    // Returning the server lets the caller create and register it in one expression.
    template <class Server>
    Server* keep(Server* server, std::vector<Server*>& into) {
        std::lock_guard<std::mutex> guard(lock);
        into.push_back(server);
        return server;
    }
    // A second connection with the same id takes over the entry; the earlier server stays in the
    // connections list and is still ended by finish().
    void addConnection(const std::string& conID, ConnectionServer* connection) {
        std::lock_guard<std::mutex> guard(lock);
        connectionsById[conID] = connection;
    }
    ConnectionServer* findConnection(const std::string& conID) {
        std::lock_guard<std::mutex> guard(lock);
        auto found = connectionsById.find(conID);
        return found == connectionsById.end() ? nullptr : found->second;
    }
    void addSession(uint32_t id, bool sendAsap) {
        std::lock_guard<std::mutex> guard(lock);
        sessionModes[id] = sendAsap;
    }
    // Leaves sendAsap untouched when the id is unknown, so the caller may use it only after a true
    // result.
    bool findSession(uint32_t id, bool& sendAsap) {
        std::lock_guard<std::mutex> guard(lock);
        auto found = sessionModes.find(id);
        if (found == sessionModes.end()) return false;
        sendAsap = found->second;
        return true;
    }

    // The receiver's stub on the channel under a fresh UUID text.
    template <class X>
    bool bind(tranzo::Channel* channel, typename X::CallCompletionImp* receiver, ACE_CString& name, int32_t& result) {
        // The stub is tested apart from the result, so whatever bindReceiver hands back is kept
        // for finish(), even beside a failing result. keep() takes the lock, so bind() must not be
        // called with it held.
        tranzo::Stub* stub = nullptr;
        result = corvCDRMarshal::bindReceiver<X>(channel, receiver, name, stub);
        if (stub) keep(stub);
        return result == 0;
    }

    // Defined at the end of the header, where both server classes are complete and their destroy()
    // can be called.
    inline void finish();

    // Guards all the members below. It is not recursive, so no method may call another locking one
    // while holding it.
    std::mutex lock;
    uint32_t nextSessionId = 1;
    uint32_t nextTaskId = 1;
    std::vector<tranzo::Stub*> stubs;
    std::vector<ConnectionServer*> connections;
    std::vector<SessionServer*> sessions;
    std::map<std::string, ConnectionServer*> connectionsById;
    // Maps a session id to its sendAsap flag. Entries are not removed when a session is closed, so
    // attachSession() still finds it, also from another connection.
    std::map<uint32_t, bool> sessionModes;
};

// Installs a proxy named as the client's receiver on the channel as the
// sender's only one (the previous one goes with the sender's reference).
inline void installProxy(corvCDRMarshal::Client& sender, const ACE_CString& receiverName, tranzo::Channel* channel) {
    tranzo::Proxy* proxy = new tranzo::Proxy(receiverName.c_str(), channel, ACE_Time_Value::zero);
    sender.setProxy(proxy);
    // Gives up the reference held since new; the one the sender took in setProxy() is then what
    // keeps the proxy.
    proxy->destroy();
}

// The caller owns the result. Handlers hold it in a unique_ptr and lend the raw pointer to the
// sending call, so it is freed once the refusal has been sent.
inline VorErrorInfo* refusal(int32_t code, const char* name) {
    return new VorErrorInfo(code, "FrontEndTestServers.h", "", name, {});
}

// Receives the requests of one session and sends its answers. Attaching to a session makes a
// further server with the same id but its own ready_ queue, so results waiting in one are not
// handed out by the other.
class SessionServer : public IVorORK2APISessionClient, public IVorAPI2ORKSession::CallCompletionImp {
public:
    SessionServer(FrontEnd& frontEnd, tranzo::Channel* channel, uint32_t id, bool sendAsap)
        : IVorORK2APISessionClient(nullptr), frontEnd_(frontEnd), channel_(channel), id_(id), sendAsap_(sendAsap) {}
    using IVorAPI2ORKSession::CallCompletionImp::destroy;

    void init(const ACE_CString& receiverName) override {
        if (!arrivedWhole("init", getState())) return;
        // Has to come before initFinished(), which already travels through this proxy.
        installProxy(*this, receiverName, channel_);
        sayAnswer("init " + std::string(receiverName.c_str()), "initFinished", initFinished());
    }
    // Answers in a fixed order: taskSubmitted, taskPersisted, then the result at once or into the
    // queue. A refused task gets one answer and uses up no task id.
    void submitTask(Owned<ACE_CString> contextID, Owned<TaskSubmission> task) override {
        if (!arrivedWhole("submitTask", getState())) return;
        // total_length() adds up the whole chain of blocks, so an input whose first block is empty
        // but whose next holds data is accepted.
        if (task->input == nullptr || task->input->total_length() == 0) {
            std::unique_ptr<VorErrorInfo> error(refusal(TEST_EMPTY_TASK, "empty task"));
            sayAnswer("submitTask " + text(contextID), "submitTaskFailed",
                      submitTaskFailed(contextID.get(), error.get()));
            return;
        }
        const uint32_t taskId = frontEnd_.newTaskId();
        sayAnswer("submitTask " + text(contextID), "taskSubmitted", taskSubmitted(contextID.get(), taskId));
        sayAnswer("submitTask " + text(contextID), "taskPersisted", taskPersisted(contextID.get(), taskId));
        std::unique_ptr<TaskOutput> output(new TaskOutput());
        output->taskId = taskId;
        // The output gets a block of its own to release, so it may outlive the task, which goes at
        // the end of this call while the output may wait in ready_.
        output->output = task->input->duplicate();
        output->attributes = task->attributes;
        if (sendAsap_) {
            sayAnswer("submitTask " + text(contextID), "taskResult", taskResult(output.get()));
            return;
        }
        std::lock_guard<std::mutex> guard(lock_);
        // Ownership passes from the unique_ptr to the queue, until askTaskResults() or the
        // destructor takes it over.
        ready_.push_back(output.release());
    }
    // Up to tasksNumber ready results, numbered 1 to n; a failed send ends
    // the answer and frees the results not sent.
    void askTaskResults(Owned<ACE_CString> contextID, uint32_t tasksNumber) override {
        if (!arrivedWhole("askTaskResults", getState())) return;
        // Results are moved out under the lock and sent after it is released, so a slow send does
        // not hold up submitTask().
        std::vector<std::unique_ptr<TaskOutput>> results;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // With 5 results ready and tasksNumber 3, the oldest 3 are taken and 2 stay. A
            // tasksNumber of 0 takes none and is answered as not ready.
            while (!ready_.empty() && results.size() < tasksNumber) {
                results.emplace_back(ready_.front());
                ready_.pop_front();
            }
        }
        if (results.empty()) {
            sayAnswer("askTaskResults " + text(contextID), "askTaskResultsNotReady",
                      askTaskResultsNotReady(contextID.get()));
            return;
        }
        // Fixed before the first send, because every message carries the total beside its own
        // number: 1 of 3, 2 of 3, 3 of 3. If the second send fails, results 2 and 3 are freed, not
        // queued again.
        const uint32_t count = static_cast<uint32_t>(results.size());
        for (uint32_t index = 1; index <= count; ++index) {
            const int result = returnTaskResult(contextID.get(), count, index, results[index - 1].get());
            sayAnswer("askTaskResults " + text(contextID), "returnTaskResult", result);
            if (result != 0) return;
        }
    }
    // Nothing is left to release here, since results leave ready_ when they are asked for. No
    // answer is sent either, hence say() instead of sayAnswer().
    void confirmTaskResults(Owned<TaskIdList> tasks) override {
        if (!arrivedWhole("confirmTaskResults", getState())) return;
        say("confirmTaskResults tasks=" + describe(tasks));
    }
    void signalEndOfInput() override { say("signalEndOfInput session=" + std::to_string(id_)); }
    void getAttributes() override {
        AttributeList attributes;
        attributes.names.push_back(attributeNames::recoverable);
        attributes.values.push_back("false");
        sayAnswer("getAttributes", "returnAttributes", returnAttributes(attributes));
    }
    // Only answers: the server, its stub and any waiting results stay until finish().
    void close(int32_t detachOnly) override {
        if (!arrivedWhole("close", getState())) return;
        sayAnswer("close detachOnly=" + std::to_string(detachOnly), "closeReturn", closeReturn());
    }
    // Hands the attributes of the update back in the result and leaves its error as constructed.
    // The result lives on the stack, so it is lent for the sending call only.
    void update(Owned<ACE_CString> contextID, Owned<SessionUpdate> update) override {
        if (!arrivedWhole("update", getState())) return;
        SessionUpdateResult result;
        result.attributes = update->attributes;
        sayAnswer("update " + text(contextID), "updateResult", updateResult(contextID.get(), &result));
    }

protected:
    // Protected, so a server is ended through destroy() and not by a plain delete. Frees the
    // results nobody asked for.
    ~SessionServer() override {
        for (TaskOutput* output : ready_) deleteTaskOutput(output);
    }

private:
    // Held by reference, so the FrontEnd must outlive its servers.
    FrontEnd& frontEnd_;
    tranzo::Channel* channel_;
    const uint32_t id_;
    const bool sendAsap_;
    std::mutex lock_;
    std::deque<TaskOutput*> ready_;
};

// Receives the requests of one connection and sends its answers. It outlives the channel it began
// on: reconnect() binds the same object again, so its session list carries over.
class ConnectionServer : public IVorORK2APIConnectionClient, public IVorAPI2ORKConnection::CallCompletionImp {
public:
    ConnectionServer(FrontEnd& frontEnd, tranzo::Channel* channel)
        : IVorORK2APIConnectionClient(nullptr), frontEnd_(frontEnd), channel_(channel) {}
    using IVorAPI2ORKConnection::CallCompletionImp::destroy;

    void init(const ACE_CString& receiverName) override {
        if (!arrivedWhole("init", getState())) return;
        installProxy(*this, receiverName, channel());
        sayAnswer("init " + std::string(receiverName.c_str()), "initFinished", initFinished());
    }
    void createSession(Owned<ACE_CString> contextID, Owned<SessionRequest> session) override {
        if (!arrivedWhole("createSession", getState())) return;
        const uint32_t id = frontEnd_.newSessionId();
        ACE_CString name = corvCDRMarshal::newReceiverName();
        int32_t bound = 0;
        if (!openSession(id, session->sendAsap, name, bound)) {
            std::unique_ptr<VorErrorInfo> error(refusal(TEST_BIND_FAILED, "bind failed"));
            sayAnswer("createSession " + text(contextID), "createSessionFailed",
                      createSessionFailed(contextID.get(), error.get()));
            return;
        }
        // Recorded only after the bind succeeded, so a failed session cannot be attached to, and
        // before the answer, so a client that attaches as soon as it has the id finds it.
        frontEnd_.addSession(id, session->sendAsap);
        {
            // Both lists grow under one lock, which keeps ids[i] and texts[i] describing the same
            // session for getSessions().
            std::lock_guard<std::mutex> guard(lock_);
            sessions_.ids.push_back(id);
            sessions_.texts.push_back(name);
        }
        AttributeList attributes;
        attributes.names.push_back(attributeNames::recoverable);
        attributes.values.push_back("false");
        sayAnswer("createSession " + text(contextID) + " " + describe(*session), "sessionCreated",
                  sessionCreated(contextID.get(), id, name, attributes));
    }
    // Copies the lists under the lock and sends the copy after releasing it. Listed are the
    // sessions created on this connection, closed ones included; attached ones are not added.
    void getSessions() override {
        SessionArray sessions;
        {
            std::lock_guard<std::mutex> guard(lock_);
            sessions.ids = sessions_.ids;
            sessions.texts = sessions_.texts;
        }
        sayAnswer("getSessions", "getSessionsResult", getSessionsResult(&sessions));
    }
    void attachSession(Owned<ACE_CString> contextID, uint32_t sessionId, AttributeList& attributes) override {
        if (!arrivedWhole("attachSession", getState())) return;
        bool sendAsap = false;
        ACE_CString name = corvCDRMarshal::newReceiverName();
        int32_t bound = 0;
        const std::string request = "attachSession " + text(contextID) + " " + describe(attributes);
        // The order matters: findSession() fills in the sendAsap that openSession() uses, and for
        // an unknown id the short circuit keeps any server from being made. Either failure gets
        // the same refusal.
        if (!frontEnd_.findSession(sessionId, sendAsap) || !openSession(sessionId, sendAsap, name, bound)) {
            std::unique_ptr<VorErrorInfo> error(refusal(TEST_UNKNOWN_SESSION, "unknown session"));
            sayAnswer(request, "attachSessionFailed", attachSessionFailed(contextID.get(), error.get()));
            return;
        }
        sayAnswer(request, "sessionAttached", sessionAttached(contextID.get(), name));
    }
    void close() override { sayAnswer("close", "closeReturn", closeReturn()); }

    // After reconnect: the receiver answers on the new channel.
    void moveTo(tranzo::Channel* channel) {
        // Changes the channel for the next init() and for sessions opened later; a proxy already
        // installed is not touched.
        std::lock_guard<std::mutex> guard(lock_);
        channel_ = channel;
    }

private:
    // Reads the pointer under the lock because moveTo() may change it meanwhile. Must not be
    // called with lock_ held.
    tranzo::Channel* channel() {
        std::lock_guard<std::mutex> guard(lock_);
        return channel_;
    }
    // The server is registered before the bind, so finish() releases it whether or not the bind
    // succeeds.
    bool openSession(uint32_t id, bool sendAsap, ACE_CString& name, int32_t& bound) {
        SessionServer* session = frontEnd_.keep(new SessionServer(frontEnd_, channel(), id, sendAsap), frontEnd_.sessions);
        return frontEnd_.bind<IVorAPI2ORKSession>(channel(), session, name, bound);
    }

    FrontEnd& frontEnd_;
    std::mutex lock_;
    tranzo::Channel* channel_;
    SessionArray sessions_;
};

// One per accepted channel, bound under the interface name.
class ConnectionManagerServer : public IVorORK2APIConnectionManagerClient,
                                public IVorAPI2ORKConnectionManager::CallCompletionImp {
public:
    // Unlike the other two servers this class has no init() that installs a proxy, so one has to
    // be set from outside before a request can be answered.
    ConnectionManagerServer(FrontEnd& frontEnd, tranzo::Channel* channel)
        : IVorORK2APIConnectionManagerClient(nullptr), frontEnd_(frontEnd), channel_(channel) {}
    using IVorAPI2ORKConnectionManager::CallCompletionImp::destroy;

    void connect(Owned<ACE_CString> conID, Owned<ACE_Message_Block> token, Owned<ACE_CString> appName,
                 Owned<ACE_Message_Block> appProfile, Owned<VorVersion> ver) override {
        if (!arrivedWhole("connect", getState())) return;
        const std::string request = "connect " + text(conID) + " " + text(appName) + " " + describe(ver);
        // Tested before anything is made, so a refused version leaves no server, stub or entry
        // behind.
        if (!ver->isCompatible(vor::productVersion())) {
            std::unique_ptr<VorErrorInfo> error(refusal(TEST_VERSION_REFUSED, "version refused"));
            sayAnswer(request, "connectionFailed", connectionFailed(conID.get(), error.get()));
            return;
        }
        ConnectionServer* connection =
            frontEnd_.keep(new ConnectionServer(frontEnd_, channel_), frontEnd_.connections);
        ACE_CString name = corvCDRMarshal::newReceiverName();
        int32_t bound = 0;
        if (!frontEnd_.bind<IVorAPI2ORKConnection>(channel_, connection, name, bound)) {
            std::unique_ptr<VorErrorInfo> error(refusal(TEST_BIND_FAILED, "bind failed"));
            sayAnswer(request + " bind=" + std::to_string(bound), "connectionFailed",
                      connectionFailed(conID.get(), error.get()));
            return;
        }
        // Filed before the answer goes out, so a reconnect() that follows it at once finds the
        // connection. After a failed bind nothing is filed under the id.
        frontEnd_.addConnection(text(conID), connection);
        sayAnswer(request, "connectionEstablished", connectionEstablished(conID.get(), name));
    }
    // The connection's receiver is bound again on this channel.
    void reconnect(Owned<ACE_CString> conID, Owned<ACE_Message_Block> token) override {
        if (!arrivedWhole("reconnect", getState())) return;
        ConnectionServer* connection = frontEnd_.findConnection(text(conID));
        ACE_CString name = corvCDRMarshal::newReceiverName();
        int32_t bound = 0;
        // A null connection ends the test before the bind. On success the same server has one more
        // stub, under a new name; the earlier stub stays listed until finish().
        if (connection == nullptr || !frontEnd_.bind<IVorAPI2ORKConnection>(channel_, connection, name, bound)) {
            std::unique_ptr<VorErrorInfo> error(refusal(TEST_UNKNOWN_CONNECTION, "unknown connection"));
            sayAnswer("reconnect " + text(conID), "connectionFailed", connectionFailed(conID.get(), error.get()));
            return;
        }
        // Moved only once the bind has succeeded, and before the answer, so an init() that follows
        // the answer builds its proxy on the new channel.
        connection->moveTo(channel_);
        sayAnswer("reconnect " + text(conID), "connectionEstablished", connectionEstablished(conID.get(), name));
    }

private:
    FrontEnd& frontEnd_;
    tranzo::Channel* channel_;
};

// Swapping the lists out empties them under the lock, so each object is ended once even if this
// runs again.
void FrontEnd::finish() {
    std::vector<tranzo::Stub*> endedStubs;
    std::vector<SessionServer*> endedSessions;
    std::vector<ConnectionServer*> endedConnections;
    {
        std::lock_guard<std::mutex> guard(lock);
        endedStubs.swap(stubs);
        endedSessions.swap(sessions);
        endedConnections.swap(connections);
    }
    // Ended outside the lock: ending a stub waits for a request being handed
    // to it, which takes the lock.
    for (tranzo::Stub* stub : endedStubs) stub->destroy();
    // Servers go after the stubs, since a stub still alive could hand a request to a server
    // already ended.
    for (SessionServer* session : endedSessions) session->destroy();
    for (ConnectionServer* connection : endedConnections) connection->destroy();
}

}  // namespace clientiftest

#endif
