// Stand-ins of the director and of a session manager for the client
// library's tests, over the real messaging layer on loopback:
//
//   kelo_cluster_standin director <port> <session manager url>
//       accepts on 127.0.0.1:<port> as "LUM"; answers every
//       IVorAPIConnect::connect with connectionEstablished: the request's
//       context, a new connection id, ["<session manager url>", <user>], the
//       credential as token and the profile "<profile/>" and one NUL. The user
//       is the one the security library finds in the credential (KELO_HOME's
//       users file), else "-".
//   kelo_cluster_standin silent-director <port>
//       as director, but never answers.
//   kelo_cluster_standin refusing-director <port>
//       as director, but answers connectionFailed with code 8800ABCD (hex).
//   kelo_cluster_standin manager <port>
//       accepts as "ORK"; answers IVorAPI2ORKConnectionManager::connect and
//       reconnect with connectionEstablished and a new connection name,
//       under which it serves that connection's IVorAPI2ORKConnection: init
//       names the client's receiver (answered initFinished through a proxy
//       of that name), close is answered closeReturn. createSession is
//       answered sessionCreated with the next session id (1, 2, ...) and a
//       new session name, attachSession sessionAttached with the name of
//       that id's session (made on first use); under that name it serves the
//       session's IVorAPI2ORKSession: init is answered initFinished,
//       submitTask is answered only when told (or at once after
//       "auto-tasks"), close closeReturn (to every receiver the
//       session was initialised with), getAttributes returnAttributes
//       (the session attributes, below), update updateResult (success),
//       askTaskResults with up to the count of the session's ready results
//       (returnTaskResult, numbered 1 to n) or askTaskResultsNotReady.
//   kelo_cluster_standin silent-manager <port>
//       as manager, but never answers.
//
// Prints "ready" once it accepts, "accepted channel=<n>" for each channel
// (numbered from 1), then one line per request:
//   "connect <context> <application> <user> id=<connection id> channel=<n> credential=<hex>"
//   (director; the credential's bytes in hexadecimal: a token spans lines),
//   "connect <connection id> <application> profile=<bytes> channel=<n>",
//   "reconnect <connection id> channel=<n>", each after
//   "registration <connect|reconnect> <connection id> token=<hex>" (connect
//   adds " version=<major>.<minor>.<patch> <text>"), and on a connection's
//   receiver "<method> <argument> on <connection name>" for init (its
//   receiver name) and close ("-") (session manager).
//   "createSession <context> name=<name> type=<type> sendAsap=<0|1>
//   data=<bytes> attrs=<name>=<value>;... -> <id> on <connection name>",
//   "attachSession <context> <id> attrs=... on <connection name>",
//   "getSessions - on <connection name> -> <id>=<session name>,..." (or
//   "-> refused"; the sessions in STANDIN_SESSIONS, ids separated by commas,
//   are known under new names to a manager started with it), and on a
//   session's receiver "session-init <receiver name> on <session name>",
//   "submitTask <context> attrs=... bytes=<n> on <session name>" (after
//   "submitTask-body <hex>", the call's body as it arrived, in lower-case
//   hexadecimal),
//   "askTaskResults <context> <count> on <session name>",
//   "confirmTaskResults <id>,<id>,... on <session name>",
//   "getAttributes - on <session name>", "update <context> bytes=<n> on
//   <session name>" and "session-close <detachOnly> on <session name>".
// Lines on standard input steer the session manager:
//   "taskSubmitted <context> <task id>" answers that submitTask,
//   "submitTaskFailed <context> [<code hex>]" refuses it (code 8800ABCE hex
//   unless given),
//   "taskPersisted <context> <task id>" tells a submission (answered before) it is kept,
//   "auto-tasks" answers every later submitTask at once (task ids 1000, 1001, ...),
//   "echo-tasks" as "auto-tasks", then sends the task's result with its input as its output,
//   "next-session <id>" gives the next createSession that id,
//   "refuse-createSession <code hex>" answers the next createSession with
//   createSessionFailed of that code (printed "-> refused <code hex>"),
//   "suspend-connections" / "resume-connections" send every client
//   connection suspend / resume,
//   "session-attributes <name>=<value>;..." the attributes that later
//   sessionCreated and returnAttributes answers carry (none at start),
//   "push <session id> <task id> [failed]" sends that session a taskResult,
//   "ready <session id> <task id> ..." keeps results for its askTaskResults,
//   "terminate <session id> <reason>" sends that session terminate,
//   "suspend <session id>" / "resume <session id>" send it suspend / resume,
//   "hold-asks" / "answer-asks" leave askTaskResults unanswered / answer it again,
//   "refuse-getSessions [<code hex>]" / "answer-getSessions" switch the answer to
//   getSessions (getSessionsFailed, code 8800ABD0 hex unless given /
//   getSessionsResult with every session it knows, at first),
//   "refuse-updates <code hex>" / "answer-updates" switch the answer to
//   update (updateResult with that error / without one, at first);
// all but the first three are acknowledged "steered <line>" once done.
// A result's output is the text "result <task id>" (an echoed task's: its input).
// Runs until standard input closes or a signal ends it.

#include "messaging/core/ChannelAcceptor.h"
#include "platform/guard/GuardChecks.h"
#include "testing/HexText.h"
#include "messaging/core/IODriver.h"
#include "interfaces/client/IVorAPI2ORKConnection.h"
#include "interfaces/client/IVorAPI2ORKConnectionManager.h"
#include "interfaces/client/IVorAPI2ORKSession.h"
#include "interfaces/client/IVorAPIConnect.h"
#include "interfaces/client/IVorAPIConnectResp.h"
#include "interfaces/client/IVorORK2APIConnection.h"
#include "interfaces/client/IVorORK2APIConnectionManager.h"
#include "interfaces/client/IVorORK2APISession.h"
#include "base/KeloI18n.h"
#include "interfaces/client/ReceiverNames.h"
#include "messaging/calls/Stub.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using corvCDRMarshal::Owned;

std::mutex outputLock;
// askTaskResults is only printed while set.
std::atomic<bool> holdAsks{false};
// The code of the error every update is answered with; 0 answers success.
std::atomic<uint32_t> updateRefusal{0};
// The code the next createSession is refused with (0: answered).
std::atomic<uint32_t> refuseNextCreateSession{0};

// The output of a result: an echoed task's input, else "result <task id>".
std::string resultBody(uint32_t taskId);

void say(const std::string& line) {
    std::lock_guard<std::mutex> guard(outputLock);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string text(const ACE_CString& value) { return std::string(value.c_str(), value.length()); }
std::string text(const Owned<ACE_CString>& value) { return value ? text(*value) : std::string("-"); }

std::string bytes(const ACE_Message_Block* block) {
    return block ? std::string(block->rd_ptr(), block->length()) : std::string();
}

tranzo::Proxy* proxyOn(tranzo::Channel* channel, const char* receiverName) {
    return new tranzo::Proxy(receiverName, channel, ACE_Time_Value::zero);
}

template <class Interface>
void bindUnderInterfaceName(tranzo::Channel* channel, typename Interface::CallCompletionImp* receiver) {
    tranzo::Stub* stub = new tranzo::Stub(Interface::InterfaceNameTable[0], channel);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    Interface::registerPrototypes(prototypes);
    stub->bind(prototypes, receiver);
}

std::string pairs(const AttributeList& attributes) {
    std::string text;
    for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
        text += (i ? ";" : "") + std::string(attributes.names[i].c_str()) + "=" + attributes.values[i].c_str();
    return text;
}

enum class Answer { Established, Refused, None };

class DirectorServer : public IVorAPIConnect::CallCompletionImp, public IVorAPIConnectRespClient {
public:
    DirectorServer(tranzo::Channel* channel, int number, const std::string& managerUrl, Answer answer)
        : IVorAPIConnectRespClient(nullptr), number_(number), managerUrl_(managerUrl), answer_(answer) {
        tranzo::Proxy* proxy = proxyOn(channel, IVorAPIConnectResp::InterfaceNameTable[0]);
        IVorAPIConnectRespClient::setProxy(proxy);
        proxy->destroy();
    }

    void connect(const ACE_CString& contextId, const ACE_CString& appName,
                 Owned<ACE_Message_Block> userCredentials) override {
        if (IVorAPIConnect::CallCompletionImp::getState() != 0) return;
        const std::string credential = bytes(userCredentials.get());
        std::string user;
        if (credential.empty() || guard::verifyToken(credential.data(), credential.size(), user) != 0) user = "-";
        const ACE_CString connectionId = corvCDRMarshal::newReceiverName();
        say("connect " + text(contextId) + " " + text(appName) + " " + user + " id=" + text(connectionId) +
            " channel=" + std::to_string(number_) + " credential=" + testing_util::hexOf(credential));
        if (answer_ == Answer::None) return;
        if (answer_ == Answer::Refused) {
            // A code of no component of the system (8800ABCD), which the
            // client hands on as it came.
            VorErrorInfo refusal(static_cast<int32_t>(0x88000000u | 0xABCDu), "ClusterStandIn", "", "refused", {});
            connectionFailed(contextId, &refusal);
            return;
        }
        VorStringVector attributes;
        attributes.push_back(ACE_CString(managerUrl_.c_str()));
        attributes.push_back(ACE_CString(user.c_str()));
        const std::string profile("<profile/>", 11);
        ACE_Message_Block profileBlock(profile.data(), profile.size());
        profileBlock.wr_ptr(profile.size());
        ACE_Message_Block token(credential.data(), credential.size());
        token.wr_ptr(credential.size());
        connectionEstablished(contextId, connectionId, &attributes, &token, &profileBlock);
    }
    void reconnect(const ACE_CString& connectionId, const ACE_CString& appName, Owned<ACE_Message_Block>) override {
        say("reconnect " + text(connectionId) + " " + text(appName) + " channel=" + std::to_string(number_));
    }

private:
    const int number_;
    const std::string managerUrl_;
    const Answer answer_;
};

// submitTask as it arrives: its body is printed before it is read.
struct RecordedSubmitTask : IVorAPI2ORKSession::submitTask_Call {
    tranzo::Call* clone() const override { return new (std::nothrow) RecordedSubmitTask(); }
    int unmarshal(const ACE_Message_Block* body) override {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (const ACE_Message_Block* block = body; block; block = block->cont())
            for (size_t i = 0; i < block->length(); ++i) {
                const unsigned char octet = static_cast<unsigned char>(block->rd_ptr()[i]);
                hex += digits[octet >> 4];
                hex += digits[octet & 0xF];
            }
        say("submitTask-body " + hex);
        return submitTask_Call::unmarshal(body);
    }
};

void sessionPrototypes(ACE_Unbounded_Set<tranzo::Call*>& prototypes) {
    IVorAPI2ORKSession::registerPrototypes(prototypes);
    for (tranzo::Call* call : prototypes)
        if (call->getName() == "submitTask") {
            prototypes.remove(call);
            delete call;
            break;
        }
    corvCDRMarshal::insertPrototype<RecordedSubmitTask>(prototypes);
}

// The manager's side of one client session, bound under its name.
class SessionServer : public IVorAPI2ORKSession::CallCompletionImp, public IVorORK2APISessionClient {
public:
    SessionServer(tranzo::Channel* channel, const std::string& name)
        : IVorORK2APISessionClient(nullptr), channel_(channel), name_(name) {}

    void init(const ACE_CString& receiverName) override {
        if (IVorAPI2ORKSession::CallCompletionImp::getState() != 0) return;
        say("session-init " + text(receiverName) + " on " + name_);
        receivers_.push_back(text(receiverName));
        tranzo::Proxy* proxy = proxyOn(channel_, receiverName.c_str());
        IVorORK2APISessionClient::setProxy(proxy);
        proxy->destroy();
        initFinished();
    }
    void submitTask(Owned<ACE_CString> contextID, Owned<TaskSubmission> task) override;
    void askTaskResults(Owned<ACE_CString> contextID, uint32_t count) override;
    void confirmTaskResults(Owned<TaskIdList> tasks) override {
        std::string ids;
        for (size_t i = 0; tasks && i < tasks->size(); ++i) ids += (i ? "," : "") + std::to_string((*tasks)[i]);
        say("confirmTaskResults " + (ids.empty() ? std::string("-") : ids) + " on " + name_);
    }
    void signalEndOfInput() override { say("signalEndOfInput - on " + name_); }
    void getAttributes() override;
    // Two client objects of one session each registered a receiver: the
    // answer goes to every one, so that the one that closes has it.
    void close(int32_t detachOnly) override {
        say("session-close " + std::to_string(detachOnly) + " on " + name_);
        for (const std::string& receiver : receivers_) {
            tranzo::Proxy* proxy = proxyOn(channel_, receiver.c_str());
            IVorORK2APISessionClient::setProxy(proxy);
            proxy->destroy();
            closeReturn();
        }
    }
    void update(Owned<ACE_CString> contextID, Owned<SessionUpdate> update) override {
        if (IVorAPI2ORKSession::CallCompletionImp::getState() != 0) return;
        say("update " + text(contextID) + " bytes=" +
            std::to_string(update && update->commonData ? update->commonData->total_length() : 0) + " on " + name_);
        SessionUpdateResult result;
        const uint32_t refusal = updateRefusal;
        VorErrorInfo error(static_cast<int32_t>(refusal), "ClusterStandIn", "", "update refused", {});
        if (refusal != 0) result.error = &error;
        updateResult(contextID.get(), &result);
        result.error = nullptr;
    }
    // The manager's own calls, steered from standard input.
    void pushResult(uint32_t taskId, bool failed) {
        TaskOutput* output = resultOf(taskId, failed);
        taskResult(output);
        deleteTaskOutput(output);
    }
    void end(const std::string& reason) {
        const ACE_CString text(reason.c_str());
        VorErrorInfo error(static_cast<int32_t>(0x88000000u | 0xABCFu), "ClusterStandIn", "", reason.c_str(), {});
        terminate(&text, &error);
    }
    void persisted(const std::string& context, uint32_t taskId) {
        const ACE_CString id(context.c_str());
        taskPersisted(&id, taskId);
    }
    void acceptTask(const std::string& context, uint32_t taskId) {
        const ACE_CString id(context.c_str());
        taskSubmitted(&id, taskId);
    }
    void refuseTask(const std::string& context, uint32_t code) {
        const ACE_CString id(context.c_str());
        VorErrorInfo refusal(static_cast<int32_t>(code), "ClusterStandIn", "", "task refused", {});
        submitTaskFailed(&id, &refusal);
    }
    std::vector<uint32_t> ready;

private:
    static TaskOutput* resultOf(uint32_t taskId, bool failed) {
        TaskOutput* output = new TaskOutput();
        output->taskId = taskId;
        output->failed = failed;
        const std::string body = resultBody(taskId);
        output->output = new ACE_Message_Block(body.size());
        output->output->copy(body.data(), body.size());
        return output;
    }

    tranzo::Channel* channel_;
    const std::string name_;
    std::vector<std::string> receivers_;
};

// The sessions by id and the unanswered submissions by context, which the
// lines on standard input answer.
std::mutex sessionsLock;
std::map<uint32_t, std::pair<std::string, SessionServer*>> sessionsById;
std::map<std::string, SessionServer*> submissions;
std::map<std::string, SessionServer*> submitted;
uint32_t nextSessionId = 1;
AttributeList sessionAttributes;

AttributeList currentSessionAttributes() {
    std::lock_guard<std::mutex> guard(sessionsLock);
    return sessionAttributes;
}

void SessionServer::getAttributes() {
    if (IVorAPI2ORKSession::CallCompletionImp::getState() != 0) return;
    say("getAttributes - on " + name_);
    AttributeList attributes = currentSessionAttributes();
    returnAttributes(attributes);
}

void SessionServer::askTaskResults(Owned<ACE_CString> contextID, uint32_t count) {
    if (IVorAPI2ORKSession::CallCompletionImp::getState() != 0) return;
    say("askTaskResults " + text(contextID) + " " + std::to_string(count) + " on " + name_);
    if (holdAsks) return;
    std::vector<uint32_t> answer;
    {
        std::lock_guard<std::mutex> guard(sessionsLock);
        while (!ready.empty() && answer.size() < count) {
            answer.push_back(ready.front());
            ready.erase(ready.begin());
        }
    }
    if (answer.empty()) {
        askTaskResultsNotReady(contextID.get());
        return;
    }
    for (size_t i = 0; i < answer.size(); ++i) {
        TaskOutput* output = resultOf(answer[i], false);
        returnTaskResult(contextID.get(), static_cast<uint32_t>(answer.size()), static_cast<uint32_t>(i + 1), output);
        deleteTaskOutput(output);
    }
}
std::atomic<bool> autoTasks{false};
std::atomic<bool> echoTasks{false};
std::atomic<bool> refuseGetSessions{false};
std::atomic<uint32_t> getSessionsRefusal{0x88000000u | 0xABD0u};
std::atomic<uint32_t> nextTaskId{1000};
// The inputs of echoed tasks by task id (under sessionsLock).
std::map<uint32_t, std::string> echoedInputs;

std::string resultBody(uint32_t taskId) {
    std::lock_guard<std::mutex> guard(sessionsLock);
    auto echoed = echoedInputs.find(taskId);
    return echoed != echoedInputs.end() ? echoed->second : "result " + std::to_string(taskId);
}

void SessionServer::submitTask(Owned<ACE_CString> contextID, Owned<TaskSubmission> task) {
    if (IVorAPI2ORKSession::CallCompletionImp::getState() != 0) return;
    const std::string context = text(contextID);
    uint32_t taskId = 0;
    const bool answerNow = autoTasks;
    {
        std::lock_guard<std::mutex> guard(sessionsLock);
        submitted[context] = this;
        if (!answerNow) {
            submissions[context] = this;
        } else {
            taskId = nextTaskId++;
            if (echoTasks) {
                std::string input;
                for (const ACE_Message_Block* block = task->input; block; block = block->cont())
                    input.append(block->rd_ptr(), block->length());
                echoedInputs[taskId] = input;
            }
        }
    }
    // Told only once recorded: a test answers the submission as soon as it
    // reads this line.
    say("submitTask " + context + " attrs=" + pairs(task->attributes) +
        " bytes=" + std::to_string(task->input ? task->input->total_length() : 0) + " on " + name_);
    if (!answerNow) return;
    taskSubmitted(contextID.get(), taskId);
    if (echoTasks) pushResult(taskId, false);
}

// The session of the id, bound on the channel on first use: its name.
std::string sessionNamed(tranzo::Channel* channel, uint32_t id) {
    std::lock_guard<std::mutex> guard(sessionsLock);
    auto found = sessionsById.find(id);
    if (found != sessionsById.end()) return found->second.first;
    ACE_CString name = corvCDRMarshal::newReceiverName();
    SessionServer* server = new SessionServer(channel, text(name));
    tranzo::Stub* stub = nullptr;
    if (corvCDRMarshal::bindReceiver(channel, &sessionPrototypes,
                                     static_cast<IVorAPI2ORKSession::CallCompletionImp*>(server), name, stub) != 0)
        return "";
    sessionsById[id] = {text(name), server};
    return text(name);
}

// The sessions a restarted manager still knows: STANDIN_SESSIONS, ids
// separated by commas, bound under new names on first use.
std::vector<uint32_t> knownAtStart() {
    std::vector<uint32_t> ids;
    const char* listed = std::getenv("STANDIN_SESSIONS");
    std::istringstream items(listed ? listed : "");
    std::string item;
    while (std::getline(items, item, ','))
        if (!item.empty()) ids.push_back(static_cast<uint32_t>(std::stoul(item)));
    return ids;
}

// Sends every client connection suspend (or resume).
void suspendConnections(bool suspend);

// One line of standard input.
void steer(const std::string& line) {
    std::istringstream words(line);
    std::string command, context;
    words >> command;
    if (command == "refuse-getSessions" || command == "answer-getSessions") {
        refuseGetSessions = command == "refuse-getSessions";
        std::string code;
        words >> code;
        getSessionsRefusal = code.empty() ? 0x88000000u | 0xABD0u : static_cast<uint32_t>(std::stoul(code, nullptr, 16));
        say("steered " + line);
        return;
    }
    if (command == "refuse-updates" || command == "answer-updates") {
        std::string code;
        words >> code;
        updateRefusal = code.empty() ? 0u : static_cast<uint32_t>(std::stoul(code, nullptr, 16));
        say("steered " + line);
        return;
    }
    if (command == "hold-asks" || command == "answer-asks") {
        holdAsks = command == "hold-asks";
        say("steered " + line);
        return;
    }
    if (command == "auto-tasks" || command == "echo-tasks") {
        if (command == "echo-tasks") echoTasks = true;
        autoTasks = true;
        say("steered " + line);
        return;
    }
    if (command == "refuse-createSession") {
        std::string code;
        words >> code;
        refuseNextCreateSession = static_cast<uint32_t>(std::stoul(code, nullptr, 16));
        say("steered " + line);
        return;
    }
    if (command == "suspend-connections" || command == "resume-connections") {
        suspendConnections(command == "suspend-connections");
        say("steered " + line);
        return;
    }
    if (command == "next-session") {
        {
            std::lock_guard<std::mutex> guard(sessionsLock);
            words >> nextSessionId;
        }
        say("steered " + line);
        return;
    }
    if (command == "session-attributes") {
        std::string pairs;
        words >> pairs;
        AttributeList attributes;
        std::istringstream items(pairs);
        std::string item;
        while (std::getline(items, item, ';')) {
            const size_t equals = item.find('=');
            if (equals == std::string::npos) continue;
            attributes.names.push_back(ACE_CString(item.substr(0, equals).c_str()));
            attributes.values.push_back(ACE_CString(item.substr(equals + 1).c_str()));
        }
        {
            std::lock_guard<std::mutex> guard(sessionsLock);
            sessionAttributes = attributes;
        }
        say("steered " + line);
        return;
    }
    if (command == "push" || command == "ready" || command == "terminate" || command == "suspend" ||
        command == "resume") {
        uint32_t sessionId = 0;
        words >> sessionId;
        SessionServer* server = nullptr;
        {
            std::lock_guard<std::mutex> guard(sessionsLock);
            auto found = sessionsById.find(sessionId);
            if (found != sessionsById.end()) server = found->second.second;
        }
        if (!server) return;
        if (command == "push") {
            uint32_t taskId = 0;
            std::string failed;
            words >> taskId >> failed;
            server->pushResult(taskId, failed == "failed");
        } else if (command == "suspend") {
            server->suspend();
        } else if (command == "resume") {
            server->resume();
        } else if (command == "ready") {
            std::lock_guard<std::mutex> guard(sessionsLock);
            uint32_t taskId = 0;
            while (words >> taskId) server->ready.push_back(taskId);
        } else {
            std::string reason;
            std::getline(words >> std::ws, reason);
            server->end(reason);
        }
        say("steered " + line);
        return;
    }
    words >> context;
    SessionServer* server = nullptr;
    {
        std::lock_guard<std::mutex> guard(sessionsLock);
        if (command == "taskPersisted") {
            auto found = submitted.find(context);
            if (found == submitted.end()) return;
            server = found->second;
        } else {
            auto found = submissions.find(context);
            if (found == submissions.end()) return;
            server = found->second;
            submissions.erase(found);
        }
    }
    uint32_t taskId = 0;
    if (command == "taskSubmitted") {
        words >> taskId;
        server->acceptTask(context, taskId);
    } else if (command == "taskPersisted") {
        words >> taskId;
        server->persisted(context, taskId);
    } else if (command == "submitTaskFailed") {
        std::string code;
        words >> code;
        server->refuseTask(context, code.empty() ? 0x88000000u | 0xABCEu
                                                 : static_cast<uint32_t>(std::stoul(code, nullptr, 16)));
    }
}

// The manager's side of one client connection, bound under its name.
class ConnectionServer : public IVorAPI2ORKConnection::CallCompletionImp, public IVorORK2APIConnectionClient {
public:
    ConnectionServer(tranzo::Channel* channel, const std::string& name)
        : IVorORK2APIConnectionClient(nullptr), channel_(channel), name_(name) {
        std::lock_guard<std::mutex> guard(lock());
        all().push_back(this);
    }

    // Every connection served (kept for the life of the process).
    static std::mutex& lock() {
        static std::mutex connectionsLock;
        return connectionsLock;
    }
    static std::vector<ConnectionServer*>& all() {
        static std::vector<ConnectionServer*> connections;
        return connections;
    }

    void init(const ACE_CString& receiverName) override {
        if (IVorAPI2ORKConnection::CallCompletionImp::getState() != 0) return;
        say("init " + text(receiverName) + " on " + name_);
        tranzo::Proxy* proxy = proxyOn(channel_, receiverName.c_str());
        IVorORK2APIConnectionClient::setProxy(proxy);
        proxy->destroy();
        initFinished();
    }
    void createSession(Owned<ACE_CString> contextID, Owned<SessionRequest> request) override {
        if (IVorAPI2ORKConnection::CallCompletionImp::getState() != 0) return;
        if (const uint32_t code = refuseNextCreateSession.exchange(0)) {
            char codeText[16];
            std::snprintf(codeText, sizeof codeText, "%08x", code);
            say("createSession " + text(contextID) + " name=" + text(request->name) + " attrs=" +
                pairs(request->attributes) + " -> refused " + codeText + " on " + name_);
            VorErrorInfo refusal(static_cast<int32_t>(code), "ClusterStandIn", "", "refused", {});
            createSessionFailed(contextID.get(), &refusal);
            return;
        }
        uint32_t id = 0;
        {
            std::lock_guard<std::mutex> guard(sessionsLock);
            id = nextSessionId++;
        }
        const std::string name = sessionNamed(channel_, id);
        say("createSession " + text(contextID) + " name=" + text(request->name) + " type=" + text(request->type) +
            " sendAsap=" + (request->sendAsap ? "1" : "0") + " data=" + std::to_string(request->commonData.total_length()) +
            " attrs=" + pairs(request->attributes) + " -> " + std::to_string(id) + " on " + name_);
        AttributeList answer = currentSessionAttributes();
        sessionCreated(contextID.get(), id, ACE_CString(name.c_str()), answer);
    }
    void getSessions() override {
        if (IVorAPI2ORKConnection::CallCompletionImp::getState() != 0) return;
        if (refuseGetSessions) {
            say("getSessions - on " + name_ + " -> refused");
            VorErrorInfo refusal(static_cast<int32_t>(getSessionsRefusal.load()), "ClusterStandIn", "", "refused", {});
            getSessionsFailed(&refusal);
            return;
        }
        for (uint32_t id : knownAtStart()) sessionNamed(channel_, id);
        SessionArray answer;
        std::string listed;
        {
            std::lock_guard<std::mutex> guard(sessionsLock);
            for (const auto& entry : sessionsById) {
                answer.ids.push_back(entry.first);
                answer.texts.push_back(ACE_CString(entry.second.first.c_str()));
                listed += (listed.empty() ? "" : ",") + std::to_string(entry.first) + "=" + entry.second.first;
            }
        }
        say("getSessions - on " + name_ + " -> " + (listed.empty() ? std::string("-") : listed));
        getSessionsResult(&answer);
    }
    void attachSession(Owned<ACE_CString> contextID, uint32_t id, AttributeList& attributes) override {
        if (IVorAPI2ORKConnection::CallCompletionImp::getState() != 0) return;
        say("attachSession " + text(contextID) + " " + std::to_string(id) + " attrs=" + pairs(attributes) + " on " +
            name_);
        sessionAttached(contextID.get(), ACE_CString(sessionNamed(channel_, id).c_str()));
    }
    void close() override {
        say("close - on " + name_);
        closeReturn();
    }

private:
    tranzo::Channel* channel_;
    const std::string name_;
};

void suspendConnections(bool suspend) {
    std::vector<ConnectionServer*> connections;
    {
        std::lock_guard<std::mutex> guard(ConnectionServer::lock());
        connections = ConnectionServer::all();
    }
    for (ConnectionServer* connection : connections)
        if (suspend)
            connection->suspend();
        else
            connection->resume();
}

class ManagerServer : public IVorAPI2ORKConnectionManager::CallCompletionImp,
                      public IVorORK2APIConnectionManagerClient {
public:
    ManagerServer(tranzo::Channel* channel, int number, bool answers)
        : IVorORK2APIConnectionManagerClient(nullptr), channel_(channel), number_(number), answers_(answers) {
        tranzo::Proxy* proxy = proxyOn(channel, IVorORK2APIConnectionManager::InterfaceNameTable[0]);
        IVorORK2APIConnectionManagerClient::setProxy(proxy);
        proxy->destroy();
    }

    void connect(Owned<ACE_CString> conID, Owned<ACE_Message_Block> token, Owned<ACE_CString> appName,
                 Owned<ACE_Message_Block> appProfile, Owned<VorVersion> ver) override {
        if (IVorAPI2ORKConnectionManager::CallCompletionImp::getState() != 0) return;
        const VorVersion* version = ver.get();
        say("registration connect " + text(conID) + " token=" + testing_util::hexOf(bytes(token.get())) + " version=" +
            (version ? std::to_string(version->getMajor()) + "." + std::to_string(version->getMinor()) + "." +
                           std::to_string(version->getPatch()) + " " + text(version->getInfo())
                     : std::string("-")));
        say("connect " + text(conID) + " " + text(appName) + " profile=" + std::to_string(bytes(appProfile.get()).size()) +
            " channel=" + std::to_string(number_));
        if (answers_) establish(conID.get());
    }
    void reconnect(Owned<ACE_CString> conID, Owned<ACE_Message_Block> token) override {
        if (IVorAPI2ORKConnectionManager::CallCompletionImp::getState() != 0) return;
        say("registration reconnect " + text(conID) + " token=" + testing_util::hexOf(bytes(token.get())));
        say("reconnect " + text(conID) + " channel=" + std::to_string(number_));
        if (answers_) establish(conID.get());
    }

private:
    // The connection's receiver under a new name, which the answer reports.
    void establish(const ACE_CString* conID) {
        ACE_CString name = corvCDRMarshal::newReceiverName();
        tranzo::Stub* stub = nullptr;
        ConnectionServer* connection = new ConnectionServer(channel_, text(name));
        if (corvCDRMarshal::bindReceiver<IVorAPI2ORKConnection>(channel_, connection, name, stub) != 0) return;
        connectionEstablished(conID, name);
    }

    tranzo::Channel* channel_ = nullptr;
    const int number_;
    const bool answers_;
};

// Serves every accepted channel for the life of the process.
class Acceptor : public tranzo::CompletionHandler {
public:
    Acceptor(const std::string& role, const std::string& managerUrl) : role_(role), managerUrl_(managerUrl) {}

    void accept_CB(int32_t code, const char*, tranzo::Channel* channel) override {
        if (code != 0 || channel == nullptr) return;
        std::lock_guard<std::mutex> guard(lock_);
        channel->reference();
        const int number = ++accepted_;
        say("accepted channel=" + std::to_string(number));
        if (role_ == "director" || role_ == "silent-director" || role_ == "refusing-director")
            bindUnderInterfaceName<IVorAPIConnect>(
                channel, new DirectorServer(channel, number, managerUrl_,
                                            role_ == "director"          ? Answer::Established
                                            : role_ == "silent-director" ? Answer::None
                                                                         : Answer::Refused));
        else
            bindUnderInterfaceName<IVorAPI2ORKConnectionManager>(
                channel, new ManagerServer(channel, number, role_ == "manager"));
    }
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        if (body) body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }

private:
    const std::string role_;
    const std::string managerUrl_;
    std::mutex lock_;
    int accepted_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string role = argc > 1 ? argv[1] : "";
    const bool director = (role == "director" && argc == 4) ||
                          ((role == "silent-director" || role == "refusing-director") && argc == 3);
    if (!director && !((role == "manager" || role == "silent-manager") && argc == 3)) {
        std::fprintf(stderr, "usage: kelo_cluster_standin director <port> <session manager url> | "
                             "silent-director <port> | refusing-director <port> | manager <port> | "
                             "silent-manager <port>\n");
        return 64;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    KeloI18n::instance()->init(0, nullptr);
    if (tranzo::init(2, nullptr, nullptr, nullptr) != 0) return 3;
    static Acceptor acceptor(role, argc == 4 ? argv[3] : "");
    const std::string url = std::string("tranzo:TCPIPv4||127.0.0.1:") + argv[2];
    tranzo::ChannelAcceptor* listener = new tranzo::ChannelAcceptor(url.c_str(), director ? "LUM" : "ORK",
                                                                    create_IO_Driver(0, nullptr, nullptr, nullptr));
    listener->addHandler(&acceptor);
    if (listener->accept(0) != 0) return 1;
    say("ready");
    std::string line;
    char byte;
    while (read(0, &byte, 1) > 0) {
        if (byte != '\n') {
            line += byte;
            continue;
        }
        steer(line);
        line.clear();
    }
    // The process ends with its channels; the peer senses the loss.
    _exit(0);
}
