// The manager link made in this process against a fake session manager:
// what each broker result becomes on the wire, the resend of a large output,
// connect failures, the end of the link and the requests it serves here.
#include "servers/tep/daemon/link/tests/LinkTestSupport.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "servers/tep/daemon/link/ITepRespClient.h"
#include "servers/tep/daemon/link/ITepSessionServer.h"
#include "testing/LogCollector.h"
#include "testing/RunInChild.h"
#include "servers/tep/daemon/link/OrkHandler.h"
#include "messaging/calls/Proxy.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"

#include <log4cxx/logmanager.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>

namespace {

using testing_util::LogCollector;
using testing_util::TepAnswer;

std::string hostName() {
    return tep::TepEnvironment::instance().getHostName().c_str();
}

// A broker result as the broker completes it for session 7 of service "svc".
struct Result {
    // Fills in the fields of every kind, so a case needs to change just the kind, or take one
    // field away to see what happens without it. resp points at notRun and task in the same
    // object: a copy would still point into the one it was copied from.
    explicit Result(uint32_t kind, IVorErrorInfo* error = nullptr) : resp(kind, error, METHOD_INVOKE, 12) {
        resp.serviceId = "svc";
        resp.instanceInfo = "4242";
        resp.sessionId = 7;
        resp.updateSequence = 3;
        resp.action = SI_RESTART_SERVICE;
        resp.result = WORKLOAD_RETRY;
        notRun.assign({4, 5});
        resp.notRunTasks = &notRun;
        task.taskId = 9;
        task.runtime = "rt";
        task.data = tep_test::blockOf("out");
        resp.task = &task;
    }
    tep::CommandResp resp;
    TaskIdList notRun;
    TaskOutputItem task;
};

// Gives each test a fake of its own and a link registered with it as "im2". The link is declared
// after the fake and so is destroyed before it.
class ManagerLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.listening());
        ASSERT_EQ(0, link.init("im2", fake.url().c_str()));
        // The link registers by itself during init. Waiting for that answer before reading the
        // count keeps Register out of what the tests compare.
        ASSERT_TRUE(fake.waitForAnswersTo("Register", 1));
        seen_ = fake.answers().size();
    }
    // Before the fake goes: its end of the channel would otherwise reach the
    // link as a lost connection.
    void TearDown() override { link.disconnect(); }

    // Takes the path a broker's result takes. The code is 0 for a result that was dropped as well,
    // so tests also look at what the fake received.
    int32_t send(Result& result, IVorErrorInfo* error = nullptr) {
        VorErrorInfo success;
        return link.handleSiResponse(result.resp, error ? error : &success);
    }
    // What the fake received since the last call, up to a DeallocateServiceResult
    // of "sentinel" sent through the link now (results go out in order).
    std::vector<TepAnswer> answersUpToSentinel() {
        // This goes through the link's own send path, so it needs a connected link: after a
        // disconnect it would be dropped and the wait would run out. A test of a closed link has
        // to compare the fake's answer count with seen_ instead.
        Result sentinel(tep::CommandResp::Deallocation);
        sentinel.resp.serviceId = "sentinel";
        EXPECT_EQ(0, send(sentinel));
        std::vector<TepAnswer> found;
        EXPECT_TRUE(testing_util::eventually([&] {
            // Every try looks at a new snapshot from seen_ on. With seen_ at 1 and the sentinel at
            // index 2, the one answer at index 1 is returned and seen_ becomes 3.
            const std::vector<TepAnswer> all = fake.answers();
            for (size_t i = seen_; i < all.size(); ++i)
                if (all[i].serviceId == "sentinel") {
                    found.assign(all.begin() + static_cast<long>(seen_), all.begin() + static_cast<long>(i));
                    seen_ = i + 1;
                    return true;
                }
            return false;
        }));
        return found;
    }

    testing_util::FakeSessionManager fake;
    tep::OrkHandler link{*tep::ServiceManager::instance()};
    size_t seen_ = 0;
};

// One row of the table below: shape alters a complete Result, error makes the failure that is sent
// with it, and check looks at the fields of the received call. A row with an empty call needs no
// check, because the loop moves on before it would be used.
struct ResultCase {
    const char* name;
    std::function<void(Result&)> shape;
    // The error given with the result (none: success).
    std::function<IVorErrorInfo*()> error;
    const char* call;  // "" for nothing sent
    std::function<void(const TepAnswer&)> check;
};

TEST_F(ManagerLinkTest, EachKindOfResultGoesOutAsItsCallWithTheFieldsItCarries) {
    // The expected values are the ones the Result constructor sets. Rows for calls that carry no
    // actions leave this check out.
    const auto actionsAre = [](const TepAnswer& a) {
        EXPECT_EQ(SI_RESTART_SERVICE, a.action);
        EXPECT_EQ(WORKLOAD_RETRY, a.result);
        EXPECT_EQ(METHOD_INVOKE, a.actionMethod);
        EXPECT_EQ(12, a.actionValue);
    };
    const ResultCase cases[] = {
        {"allocation", [](Result& r) { r.resp.kind = tep::CommandResp::Allocation; }, nullptr,
         "AllocateServiceResult",
         [&](const TepAnswer& a) {
             EXPECT_EQ("svc", a.serviceId);
             EXPECT_EQ("4242", a.siInfo);
             actionsAre(a);
         }},
        {"allocation without instance info",
         [](Result& r) {
             r.resp.kind = tep::CommandResp::Allocation;
             // The service id is still there, so this row shows that the missing instance info
             // alone keeps the call from being made.
             r.resp.instanceInfo = "";
         },
         nullptr, "", nullptr},
        {"deallocation", [](Result& r) { r.resp.kind = tep::CommandResp::Deallocation; }, nullptr,
         "DeallocateServiceResult", [](const TepAnswer& a) { EXPECT_EQ("svc", a.serviceId); }},
        {"bind", [](Result& r) { r.resp.kind = tep::CommandResp::Bind; }, nullptr, "BindServiceResult",
         [&](const TepAnswer& a) {
             EXPECT_EQ(7u, a.sessionId);
             actionsAre(a);
         }},
        {"unbind", [](Result& r) { r.resp.kind = tep::CommandResp::Unbind; }, nullptr, "UnbindServiceResult",
         [&](const TepAnswer& a) {
             EXPECT_EQ(7u, a.sessionId);
             actionsAre(a);
         }},
        {"invocation", [](Result& r) { r.resp.kind = tep::CommandResp::Invocation; }, nullptr, "EnqueueTaskResult",
         [&](const TepAnswer& a) {
             // An assertion that stops the check: the lines below index the first output and must
             // not run on an empty list.
             ASSERT_EQ(1u, a.outputs.size());
             EXPECT_EQ(9u, a.outputs[0].taskId);
             EXPECT_EQ("rt", a.outputs[0].runtime);
             EXPECT_EQ("out", a.outputs[0].data);
             EXPECT_EQ(0, a.outputs[0].errorCode);
             actionsAre(a);
         }},
        {"failed invocation: the task carries the failure",
         [](Result& r) { r.resp.kind = tep::CommandResp::Invocation; },
         [] { return new VorErrorInfo(-5, "x:1", "", "", {}); }, "EnqueueTaskResult",
         [](const TepAnswer& a) {
             EXPECT_EQ(-5, a.errorCode);
             // The failure was made without a name, so the link filled in the host in brackets
             // before sending.
             EXPECT_EQ("[" + hostName() + "]", a.errorName);
             ASSERT_EQ(1u, a.outputs.size());
             // The task had no error of its own and was sent with that of the whole result.
             EXPECT_EQ(-5, a.outputs[0].errorCode);
         }},
        {"failed invocation of a task with an error of its own",
         [](Result& r) {
             r.resp.kind = tep::CommandResp::Invocation;
             r.task.error = new VorErrorInfo(-6, "y:1", "", "own", {});
         },
         [] { return new VorErrorInfo(-5, "x:1", "", "named", {}); }, "EnqueueTaskResult",
         [](const TepAnswer& a) {
             // A name that is set is not replaced by the host's. The result's error and the task's
             // stay apart: the task goes out with -6 although the result failed with -5.
             EXPECT_EQ("named", a.errorName);
             ASSERT_EQ(1u, a.outputs.size());
             EXPECT_EQ(-6, a.outputs[0].errorCode);
         }},
        {"dequeue", [](Result& r) { r.resp.kind = tep::CommandResp::Dequeue; }, nullptr, "DequeueTaskResult",
         [](const TepAnswer& a) { EXPECT_EQ((std::vector<uint32_t>{4, 5}), a.taskIds); }},
        {"kill", [](Result& r) { r.resp.kind = tep::CommandResp::Kill; }, nullptr, "KillTaskResult",
         [](const TepAnswer& a) {
             EXPECT_EQ(7u, a.sessionId);
             EXPECT_EQ((std::vector<uint32_t>{4, 5}), a.taskIds);
         }},
        {"kill without a list of tasks",
         [](Result& r) {
             r.resp.kind = tep::CommandResp::Kill;
             // Null, not empty: an empty list would still be sent as a KillTaskResult.
             r.resp.notRunTasks = nullptr;
         },
         nullptr, "", nullptr},
        {"suspend", [](Result& r) { r.resp.kind = tep::CommandResp::Suspend; }, nullptr, "SuspendTaskResult",
         [](const TepAnswer& a) { EXPECT_EQ((std::vector<uint32_t>{4, 5}), a.taskIds); }},
        {"update", [](Result& r) { r.resp.kind = tep::CommandResp::Update; }, nullptr, "UpdateSessionResult",
         [](const TepAnswer& a) {
             EXPECT_EQ(7u, a.sessionId);
             EXPECT_EQ(3u, a.updateOutput);
         }},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Result result(tep::CommandResp::Allocation);
        c.shape(result);
        // Read after shape has run, since a row may give the task an error of its own. It is
        // compared again after the send.
        const IVorErrorInfo* const ownError = result.task.error;
        // The row hands over a new object and the loop frees it at the end of the pass, after the
        // last comparison. The link merely borrows it.
        std::unique_ptr<IVorErrorInfo> error(c.error ? c.error() : nullptr);
        // Rows that send nothing expect 0 too; what tells them apart is the list of answers below.
        EXPECT_EQ(0, send(result, error.get()));
        const std::vector<TepAnswer> answers = answersUpToSentinel();
        if (std::string(c.call).empty()) {
            EXPECT_TRUE(answers.empty());
            continue;
        }
        // Exactly one: a result that was sent twice, or together with a second call, would fail
        // here.
        ASSERT_EQ(1u, answers.size());
        EXPECT_EQ(c.call, answers[0].method);
        EXPECT_EQ(0, answers[0].state);
        c.check(answers[0]);
        // A failure lent to the task for the send was taken back.
        EXPECT_EQ(ownError, result.task.error);
    }
}

TEST_F(ManagerLinkTest, AResultOfAKindTheLinkDoesNotSendIsLoggedAndNothingIsSent) {
    // GroupAllocation is a known kind that has a method of its own on the link, while 77 is no
    // kind at all. Both must end in the default branch of sendResult.
    for (uint32_t kind : {uint32_t(tep::CommandResp::GroupAllocation), 77u}) {
        SCOPED_TRACE(kind);
        // Made anew for each kind, so the count of one below belongs to this send and not to the
        // previous pass.
        LogCollector errors("tep.frontend.OrkHandler", log4cxx::Level::getError());
        Result result(kind);
        // The raise inside the link is turned into its error code; no exception reaches the
        // broker.
        EXPECT_EQ(tep::RESULT_NOT_SENT, send(result));
        EXPECT_TRUE(answersUpToSentinel().empty());
        ASSERT_EQ(1u, errors.messagesAt("ERROR").size());
        EXPECT_NE(std::string::npos,
                  errors.messagesAt("ERROR")[0].find("Code[S40062]: ")) << errors.messagesAt("ERROR")[0];
        // The 0 is the fixed argument given to the error for a kind without a call. A send that
        // failed would show its negative status here.
        EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("(result 0)"));
    }
}

// In front of the link's proxy: refuses every call whose body is longer
// than the limit, as a send that fails at once.
class RefusingProxy : public tranzo::Proxy {
public:
    // Takes a reference of its own on the inner proxy, which the destructor gives back, so the
    // inner one outlives this wrapper whatever the client does with its own.
    RefusingProxy(tranzo::Proxy* inner, size_t limit)
        : tranzo::Proxy("ITepSessionResp", ACE_Time_Value::zero), inner_(inner->reference()), limit_(limit) {}
    int send(tranzo::Call* call, tranzo::CallCompletion* completion) override {
        // The length is that of the whole marshalled call, not of the task output alone. A limit
        // of 10000 thus refuses outputs of 10240 and 10241 bytes alike, while the answer with an
        // empty output and the sentinel are short enough to pass.
        const ACE_Message_Block* body = call ? call->getMessageBlock() : nullptr;
        // The refusal is told by the return value alone and the completion is not called, so the
        // link sees it at once in the status of its call.
        if (body && body->total_length() > limit_) return REFUSED;
        return inner_->send(call, completion);
    }
    static const int REFUSED = -5;

protected:
    ~RefusingProxy() override { inner_->release(); }

private:
    tranzo::Proxy* inner_;
    size_t limit_;
};

TEST_F(ManagerLinkTest, AnOutputOfMoreThan10240BytesThatCannotBeSentIsAnsweredWithoutIt) {
    tep::ITepRespClient* client = link.getResultClient();
    ASSERT_NE(nullptr, client);
    tranzo::Proxy* original = client->getProxy();
    // The test needs the original again at the end. Its own reference keeps it alive even if
    // setProxy makes the client give up its hold.
    original->reference();
    RefusingProxy* refusing = new RefusingProxy(original, 10000);
    client->setProxy(refusing);
    // Gives up the test's hold on the wrapper. The client goes on sending through it, so from here
    // on the client's hold is what keeps it.
    refusing->destroy();

    // One length on either side of the limit. The proxy refuses both at first, so the different
    // outcomes come from the link's size check and not from the proxy.
    for (size_t length : {size_t(10241), size_t(10240)}) {
        SCOPED_TRACE(length);
        LogCollector errors("tep.frontend.OrkHandler", log4cxx::Level::getError());
        Result result(tep::CommandResp::Invocation);
        // The block made by the Result constructor is released before its pointer is overwritten,
        // as it would leak otherwise.
        result.task.data->release();
        result.task.data = tep_test::blockOf(std::string(length, 'o'));
        const int32_t sent = send(result);
        const std::vector<TepAnswer> answers = answersUpToSentinel();
        // Not more than the limit, so there is no second send: the proxy's -5 is raised, logged
        // and turned into RESULT_NOT_SENT, and the session manager hears nothing.
        if (length == 10240) {
            EXPECT_EQ(tep::RESULT_NOT_SENT, sent);
            EXPECT_TRUE(answers.empty());
            ASSERT_EQ(1u, errors.messagesAt("ERROR").size());
            EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("Code[S40062]"));
            EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("(result -5)"));
            continue;
        }
        EXPECT_EQ(0, sent);
        ASSERT_EQ(1u, answers.size());
        EXPECT_EQ("EnqueueTaskResult", answers[0].method);
        // The result itself still reports success. Just the task carries the error that its output
        // was left out.
        EXPECT_EQ(0, answers[0].errorCode);
        ASSERT_EQ(1u, answers[0].outputs.size());
        EXPECT_EQ(9u, answers[0].outputs[0].taskId);
        EXPECT_EQ("", answers[0].outputs[0].data);
        EXPECT_EQ(tep::TASK_OUTPUT_NOT_SENT, answers[0].outputs[0].errorCode);
        // The arguments are the task id, the session id and the length of the output that was
        // lost, measured before the block was emptied.
        EXPECT_EQ((std::vector<std::string>{"9", "7", "10241"}), answers[0].outputs[0].errorArguments);
        // The refused first send is logged as the size error alone. The second send succeeded, so
        // no RESULT_NOT_SENT follows it.
        ASSERT_EQ(1u, errors.messagesAt("ERROR").size());
        EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("Code[S40026]: EnqueueTask"));
        // The task keeps its own (no) error and the emptied output.
        EXPECT_EQ(nullptr, result.task.error);
        EXPECT_EQ(0u, result.task.data->total_length());
    }
    // The direct proxy is put back before the fixture disconnects the link, and then the reference
    // taken at the start is returned.
    client->setProxy(original);
    original->release();
}

// A task whose output block could not be made is still answered.
TEST_F(ManagerLinkTest, ATaskResultWithoutAnOutputBlockIsSentWithAnEmptyOutput) {
    LogCollector errors("tep.frontend.OrkHandler", log4cxx::Level::getError());
    Result result(tep::CommandResp::Invocation);
    result.task.data->release();
    // A null block counts as length 0 in the link, which neither reads it nor replaces it before
    // sending.
    result.task.data = nullptr;
    EXPECT_EQ(0, send(result));
    const std::vector<TepAnswer> answers = answersUpToSentinel();
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ("EnqueueTaskResult", answers[0].method);
    ASSERT_EQ(1u, answers[0].outputs.size());
    EXPECT_EQ(9u, answers[0].outputs[0].taskId);
    EXPECT_EQ("", answers[0].outputs[0].data);
    // The call succeeds, but the missing block must leave a trace for whoever wonders why the
    // output is empty.
    ASSERT_EQ(1u, errors.messagesAt("ERROR").size());
    EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("task 9 of session 7 has no output block"));
}

TEST_F(ManagerLinkTest, AGroupResultGoesOutWithEveryEntryAndTheDefaultServiceActions) {
    tep::GroupResultList list;
    // A null error marks this entry as a success; the second entry is given a failure and an empty
    // info.
    list.push_back(tep::makeGroupResult("A", "id-a", "11", nullptr));
    const VorErrorInfo failed(-7, "z:1", "", "lost", {});
    list.push_back(tep::makeGroupResult("B", "id-b", "", &failed));
    const VorActionsInfo actions(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_CREATE_SERVICE, 0);
    VorErrorInfo success;
    // Group results have this method of their own: passed to handleSiResponse, the kind would end
    // in an error.
    EXPECT_EQ(0, link.GroupAllocateServiceResult(&success, &list, &actions));
    ASSERT_TRUE(fake.waitForAnswersTo("GroupAllocateServiceResult", 1));
    const TepAnswer group = fake.answersTo("GroupAllocateServiceResult")[0];
    // A failed entry does not make the group fail: the result says 0 while the second allocation
    // carries its -7.
    EXPECT_EQ(0, group.errorCode);
    ASSERT_EQ(2u, group.allocations.size());
    EXPECT_EQ("A", group.allocations[0].serviceName);
    EXPECT_EQ("id-a", group.allocations[0].serviceId);
    EXPECT_EQ("11", group.allocations[0].info);
    EXPECT_EQ(-7, group.allocations[1].errorCode);
    EXPECT_EQ(SI_KEEP_ALIVE, group.action);
    EXPECT_EQ(METHOD_CREATE_SERVICE, group.actionMethod);
    // The entries still belong to the test after the send, so it frees them here.
    tep_test::deleteAll(list);
}

TEST_F(ManagerLinkTest, AfterDisconnectResultsAreDroppedAndTheSessionManagerSeesTheEnd) {
    // The link is closed by the test itself; the lines below show that each later use still
    // returns 0.
    EXPECT_EQ(0, link.disconnect());
    EXPECT_TRUE(fake.waitForEnd());
    Result result(tep::CommandResp::Bind);
    VorErrorInfo success;
    // The result is complete and would be sent on an open link, so it is the closed state that
    // stops it.
    EXPECT_EQ(0, link.handleSiResponse(result.resp, &success));
    tep::GroupResultList none;
    EXPECT_EQ(0, link.GroupAllocateServiceResult(&success, &none, nullptr));
    // Closing twice has to work, because TearDown disconnects this link once more after the test.
    EXPECT_EQ(0, link.disconnect());
    // No sentinel can pass through a closed link, so the plain count is compared: it must still be
    // what it was after Register.
    EXPECT_EQ(seen_, fake.answers().size());
}

// setLogLevel over the link: the loggers of this process change.
TEST_F(ManagerLinkTest, SetLogLevelChangesTheNamedLoggersOfTheInstanceManager) {
    log4cxx::LoggerPtr backend = log4cxx::Logger::getLogger("tep.backend.ServiceBroker");
    log4cxx::LoggerPtr frontend = log4cxx::Logger::getLogger("tep.frontend.OrkHandler");
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    std::map<std::string, log4cxx::LevelPtr> before;
    // Loggers are shared by the whole process, so their levels are saved and put back for the
    // tests that follow. A logger without a level of its own is saved as null.
    for (const auto& logger : log4cxx::LogManager::getCurrentLoggers()) before[logger->getName()] = logger->getLevel();
    const log4cxx::LevelPtr rootBefore = root->getLevel();
    // A null level means that the logger takes its parent's, so it gets a text of its own here
    // instead of being dereferenced.
    const auto levelOf = [](const log4cxx::LoggerPtr& logger) {
        return logger->getLevel() ? logger->getLevel()->toString() : std::string("inherited");
    };
    const auto deliver = [&](const char* name, int32_t level) {
        const ACE_CString loggerName(name);
        ASSERT_EQ(0, fake.requests()->setLogLevel(&loggerName, level));
        // Served in order: once a later request is answered, this one was served.
        const ACE_CString sentinel("sentinel");
        // Counted before the request, so that the sentinel of an earlier delivery is not taken for
        // this one: the second delivery waits for two answers, the third for three.
        const size_t answered = fake.answersTo("DeallocateServiceResult").size();
        ASSERT_EQ(0, fake.requests()->DeallocateService(&sentinel));
        ASSERT_TRUE(fake.waitForAnswersTo("DeallocateServiceResult", answered + 1));
    };

    // The name TEP_ALL reaches both branches and the root logger, and level 1 arrives as ERROR.
    deliver("TEP_ALL", 1);
    EXPECT_EQ("ERROR", levelOf(backend));
    EXPECT_EQ("ERROR", levelOf(frontend));
    EXPECT_EQ("ERROR", levelOf(root));

    // The name is that of a branch, not of a logger looked at here: the logger below it changes to
    // DEBUG while the frontend keeps the level of the first delivery.
    deliver("tep.backend", 5);
    EXPECT_EQ("DEBUG", levelOf(backend));
    EXPECT_EQ("ERROR", levelOf(frontend));

    // Taken after the two changes, so it holds the state that the next delivery must leave as it
    // is.
    std::map<std::string, std::string> now;
    for (const auto& logger : log4cxx::LogManager::getCurrentLoggers()) now[logger->getName()] = levelOf(logger);
    deliver("Tep.x", 7);
    // A logger that came into being through the delivery would fail as well: it has no entry in
    // the map, and the empty text found for it matches no level.
    for (const auto& logger : log4cxx::LogManager::getCurrentLoggers())
        EXPECT_EQ(now[logger->getName()], levelOf(logger)) << logger->getName();
    EXPECT_EQ("ERROR", levelOf(root));

    // Setting a saved null makes the logger inherit again. A logger first made during the test is
    // not in the map, which yields null for it too.
    for (const auto& logger : log4cxx::LogManager::getCurrentLoggers()) logger->setLevel(before[logger->getName()]);
    // The root logger is not among the current loggers, so it needs a line of its own.
    root->setLevel(rootBefore);
}

// A listener that accepts connections in the kernel and never answers.
class SilentListener {
public:
    // The port is looked up before the socket is bound, so another process could take it in
    // between. listening() reports that, and the test checks it first.
    SilentListener() : port_(testing_util::freeLoopbackPort()) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // listen is enough for the kernel to complete TCP connections and queue them. No code here
        // answers, so the peer gets a connection on which nothing is ever said.
        listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 4) == 0;
    }
    ~SilentListener() {
        // There is an accepted connection only if connectionClosed ran and found one.
        if (accepted_ >= 0) close(accepted_);
        close(fd_);
    }
    bool listening() const { return listening_; }
    std::string url() const { return "tranzo:TCPIPv4||127.0.0.1:" + std::to_string(port_); }
    // True once the connection that reached it was closed by its peer.
    bool connectionClosed(int timeoutMs) {
        // Accepting is put off until here: the connection waits in the listen queue even if its
        // peer has closed it meanwhile. Later calls go on with the same connection.
        if (accepted_ < 0) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, timeoutMs) != 1) return false;
            accepted_ = accept(fd_, nullptr, nullptr);
        }
        char buffer[256];
        for (;;) {
            pollfd ready{accepted_, POLLIN, 0};
            if (poll(&ready, 1, timeoutMs) != 1) return false;
            // What the peer sent before closing is read and thrown away, since its end shows up
            // only behind those bytes. A read of 0 is an orderly end and a negative one a broken
            // connection; both count as closed. The timeout starts again for every wait.
            const ssize_t got = read(accepted_, buffer, sizeof buffer);
            if (got <= 0) return true;
        }
    }

private:
    int port_;
    int fd_ = -1;
    int accepted_ = -1;
    bool listening_ = false;
};

TEST(ManagerLinkConnectTest, AConnectThatDoesNotCompleteFailsInitAndLeavesNothingOpen) {
    SilentListener silent;
    ASSERT_TRUE(silent.listening());
    LogCollector errors("tep.frontend.OrkHandler", log4cxx::Level::getError());
    tep::OrkHandler link(*tep::ServiceManager::instance());
    // One second keeps the test short, and the same number must appear in the logged text below.
    link.setConnectWait(1);
    EXPECT_EQ(tep::LINK_CONNECT_TIMED_OUT, link.init("im3", silent.url().c_str()));
    ASSERT_EQ(1u, errors.messagesAt("ERROR").size());
    EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find(
                                     "Code[S40094]: ")) << errors.messagesAt("ERROR")[0];
    EXPECT_NE(std::string::npos,
              errors.messagesAt("ERROR")[0].find("The session manager at " + silent.url() +
                                                 " did not complete the connection within 1 seconds."));
    // The connection that was started is closed again.
    EXPECT_TRUE(silent.connectionClosed(10000));
    // A failed init must not leave a client behind through which results could be sent.
    EXPECT_EQ(nullptr, link.getResultClient());
}

TEST(ManagerLinkConnectTest, AConnectThatIsRefusedFailsInitWithTheConnectResult) {
    // The port was free a moment ago and the test starts no listener on it, so the connection is
    // refused.
    const std::string url = "tranzo:TCPIPv4||127.0.0.1:" + std::to_string(testing_util::freeLoopbackPort());
    LogCollector errors("tep.frontend.OrkHandler", log4cxx::Level::getError());
    tep::OrkHandler link(*tep::ServiceManager::instance());
    // Far longer than a refusal takes. The result must be LINK_CONNECT_FAILED and not the timeout
    // code of the test above.
    link.setConnectWait(30);
    EXPECT_EQ(tep::LINK_CONNECT_FAILED, link.init("im3", url.c_str()));
    ASSERT_EQ(1u, errors.messagesAt("ERROR").size());
    EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("Code[S40016]: ")) << errors.messagesAt("ERROR")[0];
    EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find(url));
}

// The two completion handlers end the instance manager when a call fails;
// a receiving failure once it is shutting down is not logged again.
TEST(ManagerLinkCompletionTest, AFailedSendOrReceiveShutsTheInstanceManagerDown) {
    // The instance manager is a process-wide singleton that stays shutting
    // down: in a child, so that the program's later cases find it running.
    testing_util::runInChild([] {
        tep::ServiceManager* manager = tep::ServiceManager::instance();
        // Checks the starting state, without which the later check for shutting down would prove
        // nothing.
        ASSERT_FALSE(manager->isShuttingDown());
        {
            LogCollector errors("tep.frontend.ITepSessionServer", log4cxx::Level::getError());
            tep::ITepSessionServer* server = new tep::ITepSessionServer(nullptr, *tep::ServiceManager::instance());
            // A call received before the end is the one the line names.
            server->complete(0, new ITepSession::setLogLevel_Call());
            // A failed receive comes without a call, so the line can name only the one remembered
            // from the completion before it.
            server->complete(-3, nullptr);
            ASSERT_EQ(1u, errors.messagesAt("ERROR").size());
            EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("Code[S40068]: "));
            EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("(call setLogLevel, result -3)"))
                << errors.messagesAt("ERROR")[0];
            EXPECT_TRUE(manager->isShuttingDown());
            // The manager is already shutting down by now, so this second failure must add no line
            // and the count stays at one.
            server->complete(-4, nullptr);
            EXPECT_EQ(1u, errors.messagesAt("ERROR").size());
            server->destroy();
        }
        // The client logs under another name than the server, so it needs a collector of its own.
        LogCollector errors("tep.frontend.ITepRespClient", log4cxx::Level::getError());
        tep::ITepRespClient* client = new tep::ITepRespClient(nullptr, *tep::ServiceManager::instance());
        // In contrast to the server, the client logs its failure although the manager is already
        // shutting down. With no call to name, the text says "null".
        client->notify(nullptr, -7);
        ASSERT_EQ(1u, errors.messagesAt("ERROR").size());
        EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("Code[S40067]: "));
        EXPECT_NE(std::string::npos, errors.messagesAt("ERROR")[0].find("The call null to the session manager failed "
                                                                         "with result -7"));
        // Status 0 is a call that went out, so the count of errors must not grow.
        client->notify(new ITepSessionResp::Register_Call(), 0);
        EXPECT_EQ(1u, errors.messagesAt("ERROR").size());
        client->destroy();
    });
}

}  // namespace
