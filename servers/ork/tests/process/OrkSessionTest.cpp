// Client sessions against a real session manager started without a director
// for "app", whose profile defines the session type T and a broken-channel
// delay of 5 seconds (long enough for a loaded machine): creating and using a session, attaching to it from
// another connection, and a connection's broken channel.
#include "servers/ork/frontend/tests/ClientSessionSide.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "servers/ork/tests/OrkProcess.h"
#include "servers/ork/tests/OrkUsers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using orktest::ClientConnection;
using orktest::ClientSession;
using orktest::Message;
using orktest::OrkProcess;
using orktest::Pairs;
using orktest::TestClient;

const int32_t SESSION_NOT_BOUND = static_cast<int32_t>(0x8900791c);
const int32_t ORK_SESSION_TEST_CONNECTION_NOT_FOUND = static_cast<int32_t>(0x89007922);
const int32_t ATTACH_REFUSED = static_cast<int32_t>(0x89007931);
const int32_t ATTACH_NO_SESSION = static_cast<int32_t>(0x89007d26);

const std::string ORK_SESSION_TEST_PROFILE =
    "<Profile version=\"4.0\"><Consumer applicationName=\"app\" consumerId=\"/app\""
    " transientDisconnectionTimeout=\"5\"/><KELO version=\"4.0\"><TEP><osTypes><osType name=\"Linux64\"/>"
    "</osTypes></TEP></KELO><SessionTypes><Type name=\"T\"/></SessionTypes>"
    "<Service name=\"S\" default=\"true\"><osTypes/></Service></Profile>";

// A session manager with the users u1 and u2, and the test's messaging.
class OrkSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = testing_util::freeLoopbackPort();
        ork.reset(new OrkProcess({"-d", "x", "-i", "m1", "-a", "app", "-p", "127.0.0.1:" + std::to_string(port)},
                                 true));
        ASSERT_NO_FATAL_FAILURE(orktest::addUser(*ork, "u1", "first-Passw0rd"));
        ASSERT_NO_FATAL_FAILURE(orktest::addUser(*ork, "u2", "second-Passw0rd"));
        ASSERT_TRUE(ork->waitForLog("Session manager m1 has started.")) << ork->log();
        tokens["u1"] = orktest::tokenOf("u1", "first-Passw0rd");
        tokens["u2"] = orktest::tokenOf("u2", "second-Passw0rd");
        ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
        KeloI18n::instance()->init(0, nullptr);
        io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    }

    void TearDown() override {
        sessions.clear();
        connections.clear();
        transports.clear();
        tranzo::fini();
        if (ork) {
            EXPECT_EQ(0, ork->stop(SIGTERM));
        }
    }

    TestClient& transport() {
        transports.emplace_back(new TestClient(io, port));
        EXPECT_TRUE(transports.back()->connected());
        return *transports.back();
    }

    // Connects the id as the user over a new channel and initialises the connection.
    ClientConnection& connect(const std::string& id, const std::string& user, std::string* guid = nullptr) {
        TestClient& channel = transport();
        const orktest::Answer answer = channel.connect(id, tokens[user], "app", ORK_SESSION_TEST_PROFILE);
        EXPECT_EQ("connectionEstablished", answer.method) << id;
        if (guid) *guid = answer.guid;
        return initialised(channel, answer.guid);
    }

    ClientConnection& initialised(TestClient& channel, const std::string& guid) {
        connections.emplace_back(new ClientConnection(channel, guid));
        owner[connections.back().get()] = &channel;
        EXPECT_EQ("initFinished", connections.back()->init().method);
        return *connections.back();
    }

    ClientSession& session(ClientConnection& connection, const std::string& guid) {
        sessions.emplace_back(new ClientSession(*owner[&connection], guid));
        return *sessions.back();
    }

    int port = 0;
    std::unique_ptr<OrkProcess> ork;
    std::map<std::string, std::string> tokens;
    tranzo::IODriver* io = nullptr;
    std::vector<std::unique_ptr<TestClient>> transports;
    std::vector<std::unique_ptr<ClientConnection>> connections;
    std::map<ClientConnection*, TestClient*> owner;
    std::vector<std::unique_ptr<ClientSession>> sessions;
};

TEST_F(OrkSessionTest, ANewUsersSessionIsCreatedUsedAndTakenOverByAnotherConnection) {
    ClientConnection& first = connect("c1", "u1");
    const Message created = first.createSession("ctx", "T");
    EXPECT_EQ("sessionCreated", created.method);
    EXPECT_EQ("ctx", created.text);
    EXPECT_EQ(std::vector<uint32_t>{1}, created.numbers);
    ASSERT_EQ(1u, created.names.size());
    const std::string guid = created.names[0];
    EXPECT_EQ(36u, guid.size());
    EXPECT_EQ((Pairs{{"recoverable", "false"}}), created.attributes);

    Message listed = first.getSessions();
    EXPECT_EQ(std::vector<uint32_t>{1}, listed.numbers);
    EXPECT_EQ(std::vector<std::string>{guid}, listed.names);
    listed = connect("c0", "u1").getSessions();
    EXPECT_EQ("getSessionsResult", listed.method);
    EXPECT_TRUE(listed.numbers.empty() && listed.names.empty());

    ClientSession& used = session(first, guid);
    ASSERT_TRUE(used.init());
    EXPECT_EQ("initFinished", used.log().next().method);
    ASSERT_TRUE(used.submitTask("t1"));
    Message answer = used.log().next();
    EXPECT_EQ("taskSubmitted", answer.method);
    EXPECT_EQ("t1", answer.text);
    EXPECT_EQ(std::vector<uint32_t>{1}, answer.numbers);
    ASSERT_TRUE(used.askTaskResults("a", 10));
    answer = used.log().next();
    EXPECT_EQ("askTaskResultsNotReady", answer.method);
    EXPECT_EQ("a", answer.text);
    // The list itself is the session object's.
    ASSERT_TRUE(used.getAttributes());
    EXPECT_EQ("returnAttributes", used.log().next().method);

    // Another connection of the same user takes the session over.
    ClientConnection& second = connect("c2", "u1");
    const Message attached = second.attachSession("att", 1);
    EXPECT_EQ("sessionAttached", attached.method);
    EXPECT_EQ("att", attached.text);
    ASSERT_EQ(1u, attached.names.size());
    const std::string takenGuid = attached.names[0];
    EXPECT_NE(guid, takenGuid);
    const Message terminated = used.log().next();
    EXPECT_EQ("terminate", terminated.method);
    EXPECT_EQ("The session <1> is no longer accessible from this client. Another client (with connection id: <c2>) "
              "is now attached to this session.",
              terminated.text);
    EXPECT_EQ(0, terminated.code);
    EXPECT_TRUE(ork->waitForLog("DEBUG workload - Session 1 of application app was attached for user u1 in state 0 "
                                "(tasks: 'total=1;done=0;pending=1;error=0;cancelled=0')."))
        << ork->log();

    struct Refusal {
        const char* what;
        ClientConnection* from;
        uint32_t sessionId;
        Pairs attributes;
        int32_t code;
        std::vector<std::string> arguments;
    };
    ClientConnection& stranger = connect("c3", "u2");
    const Refusal refusals[] = {
        {"no such session", &second, 7, {}, ATTACH_NO_SESSION, {"7", "app:7"}},
        // The token's user counts, not the name the client claims.
        {"another user claiming the owner's name", &stranger, 1, {{"submissionUser", "u1"}}, ATTACH_REFUSED,
         {"c3", "1"}},
    };
    for (const Refusal& refusal : refusals) {
        const Message refused = refusal.from->attachSession("no", refusal.sessionId, refusal.attributes);
        EXPECT_EQ("attachSessionFailed", refused.method) << refusal.what;
        EXPECT_EQ(refusal.code, refused.code) << refusal.what;
        EXPECT_EQ(refusal.arguments, refused.arguments) << refusal.what;
    }
    // The owner keeps it: its session works, and attaching again from its
    // own connection after init is refused.
    // Its init resynchronises: the pending task is acknowledged again first
    // (a session that is not recoverable keeps no submission context).
    ClientSession& taken = session(second, takenGuid);
    ASSERT_TRUE(taken.init());
    ASSERT_TRUE(taken.submitTask("t2"));
    std::vector<std::string> received;
    for (int i = 0; i < 3; ++i) {
        answer = taken.log().next();
        received.push_back(answer.method + " " + answer.text +
                           (answer.numbers.empty() ? "" : " " + std::to_string(answer.numbers[0])));
    }
    EXPECT_EQ((std::vector<std::string>{"taskSubmitted  1", "initFinished ", "taskSubmitted t2 2"}), received);
    const Message again = second.attachSession("again", 1);
    EXPECT_EQ("attachSessionFailed", again.method);
    EXPECT_EQ(SESSION_NOT_BOUND, again.code);
    EXPECT_EQ((std::vector<std::string>{"c2", "1"}), again.arguments);
}

TEST_F(OrkSessionTest, ABrokenChannelWaitsForAReconnectThenReportsItsSessions) {
    std::string guid;
    ClientConnection& first = connect("c1", "u1", &guid);
    ASSERT_EQ("sessionCreated", first.createSession("ctx", "T").method);

    // Back within the delay: the same connection and guid, its session still
    // listed. The new channel is opened first, so only the reconnect falls
    // inside the delay.
    TestClient& back = transport();
    owner[&first]->disconnect();
    // The reconnect follows the manager's word that the old channel broke:
    // a break it learns of only after the reconnect would end the new channel.
    ASSERT_TRUE(ork->waitForLog("Connection::channelEnded() : GUID=" + guid + " : the channel broke")) << ork->log();
    const orktest::Answer reconnected = back.reconnect("c1", tokens["u1"]);
    EXPECT_EQ("connectionEstablished", reconnected.method);
    EXPECT_EQ(guid, reconnected.guid);
    EXPECT_EQ(std::vector<uint32_t>{1}, initialised(back, guid).getSessions().numbers);

    // A closed connection ends at once, its session reported without a
    // delay, and starts none when its channel breaks.
    ClientConnection& closing = connect("c4", "u1");
    ASSERT_EQ("sessionCreated", closing.createSession("ctx", "T").method);
    EXPECT_EQ("closeReturn", closing.close().method);
    EXPECT_TRUE(ork->waitForLog("ARM::connectionBroken Entered: Session Id: <2>", 20000)) << ork->log();
    owner[&closing]->disconnect();

    // Not back: after the delay the session's connection is reported broken
    // and the connection is gone.
    back.disconnect();
    EXPECT_TRUE(ork->waitForLog("ARM::connectionBroken Entered: Session Id: <1>", 20000))
        << ork->log();
    EXPECT_EQ(ORK_SESSION_TEST_CONNECTION_NOT_FOUND, transport().reconnect("c1", tokens["u1"]).code);
    EXPECT_EQ(ORK_SESSION_TEST_CONNECTION_NOT_FOUND, transport().reconnect("c4", tokens["u1"]).code);
    // c4's delay, had it started, would have ended before c1's.
    const std::string log = ork->log();
    const std::string second = "ARM::connectionBroken Entered: Session Id: <2>";
    EXPECT_EQ(log.find(second), log.rfind(second)) << "session 2 reported once";
}

TEST_F(OrkSessionTest, AReconnectRightAfterABreakKeepsTheNewChannel) {
    ClientConnection& first = connect("c1", "u1");
    ASSERT_EQ("sessionCreated", first.createSession("ctx", "T").method);
    // The manager may learn of the old channel's end before or after the
    // reconnect: either way the new channel stays, for the calls and past
    // the broken delay.
    ClientConnection* current = &first;
    for (int round = 0; round < 5; ++round) {
        TestClient& back = transport();
        owner[current]->disconnect();
        const orktest::Answer reconnected = back.reconnect("c1", tokens["u1"]);
        ASSERT_EQ("connectionEstablished", reconnected.method) << round;
        current = &initialised(back, reconnected.guid);
        EXPECT_EQ(std::vector<uint32_t>{1}, current->getSessions().numbers) << round;
    }
    EXPECT_FALSE(ork->waitForLog("ARM::connectionBroken Entered: Session Id: <1>", 7000)) << ork->log();
    EXPECT_EQ(std::vector<uint32_t>{1}, current->getSessions().numbers);
}

}  // namespace
