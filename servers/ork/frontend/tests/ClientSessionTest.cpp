// Client connections and client sessions of the front end in this process,
// with test clients over loopback and an instance manager registered with the
// application: results pushed and fetched, closing, terminating, the sends
// that fail, halting, and attaches racing channel switches.
#include "servers/ork/arm/ARM.h"
#include "servers/ork/tests/ARMDoubles.h"
#include "servers/ork/tests/ARMTestAccess.h"
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "servers/ork/frontend/tests/ClientSessionSide.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/frontend/tests/FrontEndFixture.h"
#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "servers/ork/frontend/Session.h"
#include "servers/ork/tests/SessionDoubles.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using orktest::ClientConnection;
using orktest::ClientSession;
using orktest::Message;
using orktest::Pairs;
using orktest::TestClient;
using testing_util::LogCollector;

const Pairs NOT_RECOVERABLE{{"recoverable", "false"}};

// An element of the boundary manager with a fixed name.
using Element = boundary_test::NamedElement;

class ClientSessionTest : public orktest::FrontEndFixture {
protected:
    void TearDown() override {
        if (instance) instance->join();
        sessions.clear();
        connections.clear();
        orktest::FrontEndFixture::TearDown();
    }
    // The shutdown's clean-up is answered on a thread of the instance's own.
    void applicationsEnded() override {
        if (instance) instance->join();
    }

    // A connected and initialised client connection of the token's user.
    ClientConnection& connection(const std::string& id, const std::string& token = "key-u1") {
        TestClient& transport = client();
        const orktest::Answer answer = transport.connect(id, token, "app", orktest::profileOf("app"));
        EXPECT_EQ("connectionEstablished", answer.method);
        connections.emplace_back(new ClientConnection(transport, answer.guid));
        transportOf[connections.back().get()] = &transport;
        EXPECT_EQ("initFinished", connections.back()->init().method);
        return *connections.back();
    }

    // The client's session object for the guid, on the connection's channel.
    ClientSession& session(ClientConnection& owner, const std::string& guid) {
        sessions.emplace_back(new ClientSession(*transportOf[&owner], guid));
        return *sessions.back();
    }

    // Creates a session and initialises the client's object for it.
    ClientSession& created(ClientConnection& owner, bool sendAsap, uint32_t& id) {
        const Message answer = owner.createSession("ctx", "T", sendAsap);
        EXPECT_EQ("sessionCreated", answer.method);
        id = answer.numbers.empty() ? 0 : answer.numbers[0];
        ClientSession& made = session(owner, answer.names.empty() ? "" : answer.names[0]);
        EXPECT_TRUE(made.init());
        EXPECT_EQ("initFinished", made.log().nextOf("initFinished").method);
        return made;
    }

    Ref<ARM> arm() {
        Ref<IARM> found;
        if (ARMManager::instance()->getARM("app", found) < 0) delete vor::takeLastError();
        return Ref<ARM>(dynamic_cast<ARM*>(found.get()));
    }

    Ref<ISSN> ssn(uint32_t id) {
        Ref<ISSN> found;
        if (arm()->getSession(id, found) < 0) delete vor::takeLastError();
        return found;
    }

    // Registers an instance manager that answers its binds with the
    // application (made on first use): the scheduling gives it the work.
    Ref<armtest::BindingTep> registeredInstance() {
        if (!instance) {
            instance = new armtest::BindingTep("t1", "h1", arm().get());
            ARMTestAccess::addStarting(*arm(), Ref<IVorTep>(instance.get()));
            VorActionsInfo ready(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_REGISTER, 0);
            arm()->onReady(0, Ref<IVorTep>(instance.get()), "", &ready);
        }
        return instance;
    }

    // Submits a task and routes its result with the output text, as an
    // instance that holds the task would. The acceptance may reach the client
    // before the task reaches the instance: wait for this task's dispatch, not
    // for any task's. The scheduling threads may take the instance's tasks
    // back (to run them again) at any moment, so the task is taken off the
    // instance before its result goes, and one taken back is waited for again.
    void runTask(ClientSession& client, uint32_t, const std::string& output) {
        registeredInstance();
        const size_t dispatchedBefore = instance->tasksSoFar().size();
        ASSERT_TRUE(client.submitTask("t"));
        ASSERT_EQ("taskSubmitted", client.log().nextOf("taskSubmitted").method);
        Ref<ITask> dispatched;
        ASSERT_TRUE(testing_util::eventually(
            [&] {
                const std::vector<Ref<ITask>> held = instance->tasksSoFar();
                if (held.size() <= dispatchedBefore) return false;
                dispatched = held.back();
                return instance->forget(dispatched);
            },
            10000));
        EXPECT_EQ(0, armtest::routeResult(*arm(), Ref<sessiontest::FakeTep>(instance.get()), dispatched, output));
    }

    std::vector<uint32_t> serverSessions(const std::string& connectionId) {
        Ref<frontend::Connection> found = frontend::ConnectionTable::instance()->find(connectionId.c_str());
        return found ? found->sessionIds() : std::vector<uint32_t>();
    }

    std::vector<std::unique_ptr<ClientConnection>> connections;
    std::map<ClientConnection*, TestClient*> transportOf;
    std::vector<std::unique_ptr<ClientSession>> sessions;
    Ref<armtest::BindingTep> instance;
};

TEST_F(ClientSessionTest, ResultsArePushedToCallbackSessionsAndNumberedForFetchingOnes) {
    ClientConnection& owner = connection("c1");
    uint32_t pushedId = 0, fetchedId = 0;
    ClientSession& pushed = created(owner, true, pushedId);
    ClientSession& fetched = created(owner, false, fetchedId);
    registeredInstance();

    for (const char* output : {"r1", "r2"}) {
        runTask(pushed, pushedId, output);
        const Message result = pushed.log().next();
        EXPECT_EQ("taskResult", result.method);
        EXPECT_EQ(output, result.output);
        EXPECT_FALSE(result.failed);
    }

    ASSERT_TRUE(fetched.askTaskResults("early", 10));
    EXPECT_EQ("early", fetched.log().nextOf("askTaskResultsNotReady").text);
    for (const char* output : {"a", "b", "c"}) runTask(fetched, fetchedId, output);
    // Unconfirmed results stay with the session: a second request gets them again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(fetched.askTaskResults("a", 10));
        for (uint32_t index = 1; index <= 3; ++index) {
            const Message result = fetched.log().nextOf("returnTaskResult");
            EXPECT_EQ("a", result.text);
            EXPECT_EQ((std::vector<uint32_t>{3, index, index}), result.numbers) << "count, index, task id";
            EXPECT_EQ(std::string(1, static_cast<char>('a' + index - 1)), result.output);
        }
    }
    // A request for no results is the session object's refusal.
    ASSERT_TRUE(fetched.askTaskResults("none", 0));
    const Message refused = fetched.log().nextOf("askTaskResultsFailed");
    EXPECT_EQ("none", refused.text);
    EXPECT_EQ(static_cast<int32_t>(0x89007d12), refused.code);
}

TEST_F(ClientSessionTest, CloseKeepsOrEndsTheSessionByItsFlag) {
    struct Case {
        int32_t detachOnly;
        bool kept;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{-3, false}}) {
        SCOPED_TRACE(c.detachOnly);
        ClientConnection& owner = connection("c" + std::to_string(connections.size()));
        uint32_t id = 0;
        ClientSession& client = created(owner, false, id);
        const std::string guid = owner.getSessions().names.at(0);
        ASSERT_TRUE(client.close(c.detachOnly));
        EXPECT_EQ("closeReturn", client.log().nextOf("closeReturn").method);
        // Released from the connection once the answer was written.
        EXPECT_TRUE(testing_util::eventually([&] { return owner.getSessions().numbers.empty(); }, 10000));

        ClientConnection& other = connection("o" + std::to_string(connections.size()));
        const Message attached = other.attachSession("again", id, {{"submissionUser", "u1"}});
        if (c.kept) {
            EXPECT_EQ("sessionAttached", attached.method);
            // The front-end session of no connection is used again.
            EXPECT_EQ(std::vector<std::string>{guid}, attached.names);
        } else {
            EXPECT_EQ("attachSessionFailed", attached.method);
            EXPECT_EQ(frontend::ATTACH_NO_SESSION, attached.code);
            EXPECT_EQ((std::vector<std::string>{std::to_string(id), "app:" + std::to_string(id)}),
                      attached.arguments);
        }
    }
}

TEST_F(ClientSessionTest, AClosedConnectionAndItsSessionsLetGoOfEachOther) {
    ClientConnection& owner = connection("c1");
    uint32_t id = 0;
    created(owner, false, id);
    Ref<frontend::Session> server(dynamic_cast<frontend::Session*>(ssn(id)->getFrontEnd().get()));
    ASSERT_TRUE(server);
    ASSERT_TRUE(testing_util::eventually([&] { return serverSessions("c1") == std::vector<uint32_t>{id}; }, 10000));
    ASSERT_TRUE(server->getConnection());

    EXPECT_EQ("closeReturn", owner.close().method);
    EXPECT_TRUE(testing_util::eventually([&] { return !frontend::ConnectionTable::instance()->find("c1"); }, 10000));
    // The session holds the connection no longer, so nothing keeps it alive.
    EXPECT_TRUE(testing_util::eventually([&] { return !server->getConnection(); }, 10000));
}

// A reconnect on another channel takes the connection's own sessions along:
// the client's init of a session it had reaches the session there, and the
// session takes tasks again.
TEST_F(ClientSessionTest, AReconnectedConnectionTakesItsSessionsToTheNewChannel) {
    ClientConnection& owner = connection("c1");
    uint32_t id = 0;
    created(owner, false, id);
    const std::string guid = owner.getSessions().names.at(0);

    TestClient& again = client("again");
    ASSERT_EQ("connectionEstablished", again.reconnect("c1", "key-u1").method);
    sessions.emplace_back(new ClientSession(again, guid));
    ClientSession& moved = *sessions.back();
    ASSERT_TRUE(moved.init());
    EXPECT_EQ("initFinished", moved.log().nextOf("initFinished").method);
    registeredInstance();
    ASSERT_TRUE(moved.submitTask("t"));
    EXPECT_EQ("taskSubmitted", moved.log().nextOf("taskSubmitted").method);
}

TEST_F(ClientSessionTest, ATerminateIsSentKeptForInitOrLetGo) {
    ClientConnection& owner = connection("c1");

    // A channel but no proxy: kept, then sent by init with an empty error.
    Message answer = owner.createSession("ctx", "T");
    const uint32_t kept = answer.numbers.at(0);
    ClientSession& late = session(owner, answer.names.at(0));
    Ref<IVorCore2FrontEndSession> frontEnd = ssn(kept)->getFrontEnd();
    // The session is entered in the table right after the client heard of it.
    ASSERT_TRUE(testing_util::eventually([&] { return serverSessions("c1") == std::vector<uint32_t>{kept}; }, 10000));
    EXPECT_EQ(0, frontEnd->terminate("going away", nullptr));
    EXPECT_EQ(std::vector<uint32_t>{kept}, serverSessions("c1"));
    ASSERT_TRUE(late.init());
    const Message terminated = late.log().next();
    EXPECT_EQ("terminate", terminated.method);
    EXPECT_EQ("going away", terminated.text);
    EXPECT_EQ(0, terminated.code);
    EXPECT_EQ("", terminated.errorName);
    EXPECT_TRUE(terminated.arguments.empty());
    EXPECT_TRUE(testing_util::eventually([&] { return serverSessions("c1").empty(); }, 10000))
        << "released once written";

    // Neither proxy nor channel: released at once.
    answer = owner.createSession("ctx2", "T");
    const uint32_t gone = answer.numbers.at(0);
    ASSERT_TRUE(testing_util::eventually([&] { return serverSessions("c1") == std::vector<uint32_t>{gone}; }, 10000));
    Ref<frontend::Connection> server = frontend::ConnectionTable::instance()->find("c1");
    Ref<frontend::Session> detached(dynamic_cast<frontend::Session*>(ssn(gone)->getFrontEnd().get()));
    ASSERT_TRUE(detached);
    detached->cleanComm();
    EXPECT_EQ(0, detached->terminate("gone", nullptr));
    EXPECT_TRUE(serverSessions("c1").empty());
    EXPECT_FALSE(detached->getConnection());
}

TEST_F(ClientSessionTest, ResultsNeedTheClientsInitAndStopAtTheFirstFailedSend) {
    ClientConnection& owner = connection("c1");
    const Message answer = owner.createSession("ctx", "T");
    const uint32_t id = answer.numbers.at(0);
    ClientSession& client = session(owner, answer.names.at(0));
    Ref<IVorCore2FrontEndSession> frontEnd = ssn(id)->getFrontEnd();

    TaskOutput first, second, third;
    first.taskId = 1;
    second.taskId = 2;
    third.taskId = 3;
    // Lists of different lengths cannot be written: that send fails.
    second.attributes.names.push_back("only a name");

    EXPECT_EQ(frontend::NO_CLIENT_RECEIVER, frontEnd->returnTaskResult(first));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_TRUE(error);
    EXPECT_EQ((vor::ArgList{"1", std::to_string(id).c_str()}), error->getArguments());

    ASSERT_TRUE(client.init());
    ASSERT_EQ("initFinished", client.log().nextOf("initFinished").method);
    EXPECT_EQ(frontend::RESULT_NOT_SENT, frontEnd->returnTaskResult(std::vector<TaskOutput*>{&first, &second, &third}));
    error.reset(vor::takeLastError());
    ASSERT_TRUE(error);
    EXPECT_EQ((vor::ArgList{"2", std::to_string(id).c_str(), "-100"}), error->getArguments());
    // Only the first went out: the next message is the answer to a later request.
    ASSERT_TRUE(client.askTaskResults("after", 5));
    EXPECT_EQ(1u, client.log().next().numbers.at(0));
    EXPECT_EQ("askTaskResultsNotReady", client.log().next().method);
}

TEST_F(ClientSessionTest, ASecondInitReplacesTheProxy) {
    ClientConnection& owner = connection("c1");
    uint32_t id = 0;
    ClientSession& client = created(owner, false, id);
    Ref<orktest::SessionMessages> other(new orktest::SessionMessages());
    other->destroy();  // the holder above keeps it
    ASSERT_TRUE(client.initAnother(other.get()));
    EXPECT_EQ("initFinished", other->log.nextOf("initFinished").method);
    ASSERT_TRUE(client.askTaskResults("a", 1));
    EXPECT_EQ("askTaskResultsNotReady", other->log.next().method);
    EXPECT_EQ(1u, client.log().count()) << "the first receiver got only its own initFinished";
}

TEST_F(ClientSessionTest, ANameAlreadyBoundOnTheChannelGetsANewGuid) {
    // Every guid the front end makes is the same text: the connection's
    // receiver takes it first, and its init and close collide with the session's.
    frontend::OrkFrontEnd::setGuidMaker([] { return ACE_CString("00000000-0000-0000-0000-000000000001"); });
    ClientConnection& owner = connection("c1");
    const Message answer = owner.createSession("ctx", "T");
    ASSERT_EQ("sessionCreated", answer.method);
    const std::string guid = answer.names.at(0);
    EXPECT_NE("00000000-0000-0000-0000-000000000001", guid);
    EXPECT_EQ(36u, guid.size());
    EXPECT_EQ(std::vector<std::string>{guid}, owner.getSessions().names);
    ClientSession& client = session(owner, guid);
    ASSERT_TRUE(client.init());
    EXPECT_EQ("initFinished", client.log().nextOf("initFinished").method);
}

TEST_F(ClientSessionTest, WhileHaltedNoSessionOrTaskIsTakenIn) {
    ClientConnection& owner = connection("c1");
    uint32_t id = 0;
    ClientSession& client = created(owner, false, id);
    Ref<Element> memory(new Element("AvailableMemory"));
    ASSERT_EQ(0, frontEnd->getBroker()->onEventTriggered(4, memory.get()));
    EXPECT_EQ("suspend", client.log().nextOf("suspend").method);

    LogCollector audit("workload");
    ASSERT_TRUE(client.submitTask("t1"));
    const Message refused = client.log().nextOf("submitTaskFailed");
    EXPECT_EQ("t1", refused.text);
    EXPECT_EQ(frontend::TASK_HALTED, refused.code);
    EXPECT_EQ((std::vector<std::string>{std::to_string(id), owner.getSessions().names.at(0)}), refused.arguments);
    EXPECT_EQ(0, ssn(id)->getNumPending());
    EXPECT_TRUE(audit.lines().empty()) << "no task was submitted to the session object";

    const Message notCreated = owner.createSession("ctx2", "T");
    EXPECT_EQ("createSessionFailed", notCreated.method);
    EXPECT_EQ(frontend::CREATE_HALTED, notCreated.code);
    EXPECT_FALSE(ssn(id + 1)) << "nothing created";
    EXPECT_EQ(std::vector<uint32_t>{id}, serverSessions("c1"));

    ASSERT_EQ(0, frontEnd->getBroker()->onEventTriggered(1, memory.get()));
    EXPECT_EQ("resume", client.log().nextOf("resume").method);
}

TEST_F(ClientSessionTest, TheTokensUserOwnsANewSessionWhateverTheClientClaims) {
    ClientConnection& owner = connection("c1");
    LogCollector warnings("ork.frontend.Connection", log4cxx::Level::getWarn());
    const struct {
        Pairs claimed;
        bool warned;
    } cases[] = {{{}, false}, {{{"submissionUser", "u1"}}, false}, {{{"submissionUser", "u2"}}, true}};
    for (const auto& c : cases) {
        const Message created = owner.createSession("ctx", "T", false, c.claimed);
        ASSERT_EQ("sessionCreated", created.method);
        EXPECT_STREQ("u1", ssn(created.numbers.at(0))->getSubmissionUser().c_str());
        EXPECT_EQ(c.warned, !warnings.messagesAt("WARN").empty());
    }
    EXPECT_NE(std::string::npos, warnings.messagesAt("WARN").at(0).find("named the user 'u2'"));
}

TEST_F(ClientSessionTest, ASessionWithoutAChannelIsNotBoundAndItsInitAnswersNothing) {
    Ref<frontend::Session> lone = frontend::Session::create("guid", "ctx");
    EXPECT_EQ(-1, lone->setComm(Ref<frontend::Connection>(), nullptr));
    lone->init("nobody");
    EXPECT_EQ(nullptr, lone->getProxy());
    // Without a proxy the terminate is let go at once.
    EXPECT_EQ(0, lone->terminate("bye", nullptr));
}

// Attaches that take a session over, each terminating the previous holder's
// front-end session, while the connections' channels are switched (as a
// reconnect does) and their session lists read: no lock is taken in the
// opposite order, so the rounds end.
TEST_F(ClientSessionTest, TakeOversRacingChannelSwitchesEndWithoutADeadlock) {
    connection("c1");
    connection("c2");
    const Message answer = connections[0]->createSession("ctx", "T");
    const uint32_t id = answer.numbers.at(0);
    Ref<frontend::Connection> servers[] = {frontend::ConnectionTable::instance()->find("c1"),
                                           frontend::ConnectionTable::instance()->find("c2")};
    tranzo::Channel* channels[] = {transportOf[connections[0].get()]->channel(),
                                   transportOf[connections[1].get()]->channel()};
    const int ROUNDS = 2000;
    std::atomic<bool> done{false};
    auto race = std::async(std::launch::async, [&] {
        std::thread switching([&] {
            for (int i = 0; !done; ++i) {
                servers[i % 2]->setComm(channels[i % 2]);
                servers[i % 2]->getSessions();
            }
        });
        for (int round = 0; round < ROUNDS; ++round) {
            Ref<frontend::Connection> taker = servers[round % 2];
            AttributeList attributes;
            taker->attachSession(corvCDRMarshal::Owned<ACE_CString>(new ACE_CString("race")), id, attributes);
            // The client initialises what it attached, so the next take-over sends a terminate.
            Ref<frontend::Session> attached(dynamic_cast<frontend::Session*>(taker->getSession(id).get()));
            if (attached) attached->init("nobody-listens");
        }
        done = true;
        switching.join();
    });
    if (race.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "deadlock: the rounds did not end";
        std::_Exit(1);
    }
}

}  // namespace
