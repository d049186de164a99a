// The client listener and the connection broker in this process, on real
// loopback sockets: who gets a connection manager, who is closed, the two
// boundary levels, the accept failures, and stopping and starting again.
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "messaging/tests/CoreTestSupport.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/frontend/tests/FrontEndFixture.h"
#include "testing/LogCollector.h"

#include "testing/Eventually.h"
#include "servers/ork/frontend/director/OrkLumConnector.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using orktest::Answer;
using orktest::FrontEndFixture;
using orktest::TestClient;
using testing_util::LogCollector;

// Adds nothing of its own: the tests run with the fixture's rules, standalone until a test calls
// setRules again.
class FrontEndTest : public FrontEndFixture {};

// Answers one uid for every peer, or none.
class FixedPeer : public frontend::PeerCheck {
public:
    explicit FixedPeer(std::optional<uid_t> uid) : uid_(uid) {}
    // Both addresses are ignored, so the test case alone decides who owns the connection; an empty
    // optional plays an owner that could not be found.
    std::optional<uid_t> peerUid(const sockaddr_in&, const sockaddr_in&) const override { return uid_; }

private:
    std::optional<uid_t> uid_;
};

TEST_F(FrontEndTest, WithoutADirectorItsNamesAreClosedAndOtherNamesAreClients) {
    struct Case {
        const char* name;
        bool closed;
    };
    // The pairs mark the edge of the name rule: "LUM>7" still counts as the director's, while
    // "LUMX" does not, so a plain prefix match on "LUM" would fail here.
    const Case cases[] = {{"LUM", true}, {"LUM>7", true}, {"LUMX", false}, {"LU", false}};
    // Has to exist before the first client connects, and lives across the loop so that the final
    // count covers the accepted names too.
    LogCollector warnings("ork.frontend.ConnectionBroker", log4cxx::Level::getWarn());
    for (const Case& c : cases) {
        TestClient& peer = client(c.name);
        if (c.closed) {
            EXPECT_TRUE(peer.answers().waitClosed()) << c.name;
            EXPECT_TRUE(warnings.waitFor("WARN", std::string("channel '") + c.name + "' from 127.0.0.1:")) << c.name;
            // Looked at after the close, when no answer can follow any more: the channel ends
            // without a refusal message.
            EXPECT_EQ(0u, peer.answers().count()) << c.name;
        } else {
            const Answer answer = peer.connect(std::string("id-") + c.name, "key-u1", "app", orktest::profileOf("app"));
            EXPECT_EQ("connectionEstablished", answer.method) << c.name;
        }
    }
    // One warning for each of the two closed names; a warning about "LUMX" or "LU" would make it
    // three.
    EXPECT_EQ(2u, warnings.messagesAt("WARN").size());
}

TEST_F(FrontEndTest, UnderADirectorOnlyTheStackOwnersChannelReachesTheConnector) {
    struct Case {
        const char* what;
        std::shared_ptr<const frontend::PeerCheck> peers;
        const char* warned;  // null: handed on without a word
    };
    // The first two cases replace the owner lookup. The third uses the real PeerCheck, which finds
    // this process's own user because the test client connects from here.
    const Case cases[] = {
        {"another user", std::make_shared<FixedPeer>(4242), "(uid 4242) closed"},
        {"an unknown owner", std::make_shared<FixedPeer>(std::nullopt), "(uid unknown) closed"},
        {"this process (the kernel's answer)", std::make_shared<frontend::PeerCheck>(), nullptr},
    };
    for (const Case& c : cases) {
        // Replaces the standalone rules of SetUp and names OrkLumConnector as the director, with
        // this case's owner check.
        setRules(false, c.peers);
        // Made anew for each case: the last one expects no warning at all and must not see those
        // of the cases before it.
        LogCollector warnings("ork.frontend.ConnectionBroker", log4cxx::Level::getWarn());
        TestClient& director = client("LUM");
        if (c.warned) {
            EXPECT_TRUE(director.answers().waitClosed()) << c.what;
            EXPECT_TRUE(warnings.waitFor("WARN", c.warned)) << c.what;
        } else {
            // The director connector takes the channel as its new director link.
            EXPECT_TRUE(testing_util::eventually([] {
                // Held in a local so that the null test and the server test look at the same link,
                // even if the connector changes it in between.
                const DirectorLinkRef link = OrkLumConnector::instance()->currentLink();
                return link && link->server;
            })) << c.what;
            EXPECT_TRUE(warnings.messagesAt("WARN").empty()) << c.what;
        }
    }
    // The connector is a process-wide instance and TearDown does not drop its link, so the link of
    // the last case would otherwise outlive this test.
    OrkLumConnector::instance()->destroyLumConnection();
}

// An element of the boundary manager.
using Element = boundary_test::NamedElement;

// A connection that counts what the broker asks of it.
class RecordingConnection : public frontend::Connection {
public:
    // The constructor is private, which makes this the one way to get a connection: a Ref holds
    // the object before destroy() is called on it, and the same Ref goes to the caller.
    static Ref<RecordingConnection> make(const char* id) {
        Ref<RecordingConnection> made(new RecordingConnection(id));
        made->destroy();
        return made;
    }
    // Counts without calling the base class, since these connections are built with a null third
    // argument and have no client to pause.
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    int suspends = 0;
    int resumes = 0;

private:
    explicit RecordingConnection(const char* id) : frontend::Connection(id, "guid", nullptr, "u1") {}
};

TEST_F(FrontEndTest, ConnectionsAreSuspendedAndResumedOnceAcrossBothLevels) {
    Ref<RecordingConnection> first = RecordingConnection::make("r1"), second = RecordingConnection::make("r2");
    // The broker's rounds are expected to reach both table entries. The table gets plain pointers
    // here, while the two Refs stay in the test for reading the counters.
    frontend::ConnectionTable::instance()->bind("r1", first.get());
    frontend::ConnectionTable::instance()->bind("r2", second.get());
    Ref<frontend::ConnectionBroker> broker = frontEnd->getBroker();
    Ref<Element> memory(new Element("AvailableMemory")), space(new Element("AvailableVirtualAddressSpace"));
    // The expected counts are running totals since the start of the test, not changes made by the
    // step. The third step thus still expects 1 suspend and 0 resumes: memory is down to 2, but
    // space is still at 5.
    struct Step {
        Element* element;
        int32_t level;
        int suspends, resumes;
        bool halted;
    };
    const Step steps[] = {
        {memory.get(), 4, 1, 0, true},  // the first element above 3: one suspend round
        {space.get(), 5, 1, 0, true},   // the second as well: nothing more
        {memory.get(), 2, 1, 0, true},  // one comes back, the other is still above 3
        {space.get(), 1, 1, 1, false},  // the last comes back: one resume round
        {space.get(), 3, 1, 1, false},  // 3 is not above 3
    };
    for (const Step& step : steps) {
        EXPECT_EQ(0, broker->onEventTriggered(step.level, step.element));
        // Both connections are compared after each step, so a round that stopped after the first
        // table entry would show.
        for (RecordingConnection* connection : {first.get(), second.get()}) {
            EXPECT_EQ(step.suspends, connection->suspends) << step.level;
            EXPECT_EQ(step.resumes, connection->resumes) << step.level;
        }
        EXPECT_EQ(step.halted, broker->isHalted()) << step.level;
    }
    // Two events that must leave the broker as it is: an element whose name it does not handle,
    // answered with 1, and one built with the result -7, which comes back unchanged. Both arrive
    // at level 5, which would halt the broker if it were counted.
    Ref<Element> other(new Element("AvailableDisk")), failing(new Element("AvailableMemory", 0, -7));
    EXPECT_EQ(1, broker->onEventTriggered(5, other.get()));
    EXPECT_EQ(-7, broker->onEventTriggered(5, failing.get()));
    EXPECT_FALSE(broker->isHalted());
    EXPECT_EQ(1, first->suspends);
}

TEST_F(FrontEndTest, WhileHaltedConnectAndReconnectAreRefusedWithoutAnError) {
    TestClient& peer = client();
    // Connected before the halt, so that the later reconnect names a connection that exists and
    // can be refused for the halt alone.
    ASSERT_EQ("connectionEstablished", peer.connect("h1", "key-u1", "app", orktest::profileOf("app")).method);
    Ref<Element> memory(new Element("AvailableMemory"));
    ASSERT_EQ(0, frontEnd->getBroker()->onEventTriggered(4, memory.get()));
    LogCollector errors("ork.frontend.ConnectionMngr", log4cxx::Level::getError());
    // The braces are evaluated left to right before the loop body runs, so both requests are made
    // and answered while the broker is halted.
    for (const Answer& answer : {peer.connect("h2", "key-u1", "app", orktest::profileOf("app")),
                                 peer.reconnect("h1", "key-u1")}) {
        EXPECT_EQ("connectionFailed", answer.method);
        EXPECT_EQ(frontend::FRONT_END_HALTED, answer.code);
        // The connection id is the sole argument of the refusal.
        EXPECT_EQ(std::vector<std::string>{answer.conID}, answer.arguments);
    }
    // A line below ERROR may still arrive: the connect answered above logs
    // its count after the answer, and its level check may come before the
    // collector's.
    for (const LogCollector::Line& line : errors.lines()) {
        if (line.level == "ERROR" || line.level == "FATAL") { ADD_FAILURE() << line.level << " " << line.message; }
    }
    // The refused connect must leave no entry behind in the table.
    EXPECT_FALSE(frontend::ConnectionTable::instance()->find("h2"));
    // Takes back the one element above 3, which ends the halt before TearDown.
    ASSERT_EQ(0, frontEnd->getBroker()->onEventTriggered(1, memory.get()));
}

// A listener's failure below -1 is an error with its event; a connection
// that its client ended (reset, aborted, silent past the handshake's
// deadline, refused by a limit) is no failure of the listener, which goes on
// accepting: a WARN line, at most one per 10 s whatever the clients do.
TEST_F(FrontEndTest, AcceptFailuresBelowMinusOneAreErrorsWithTheirEvent) {
    const std::string address = frontEnd->getListenAddr().c_str();
    struct Case {
        int32_t code;
        bool reported;
    };
    {
        LogCollector broker("ork.frontend.ConnectionBroker");
        LogCollector events("kelo.common.EventAgent");
        // 700 calls in a quick run, seven codes a hundred times over, fall within one 10 s window.
        // The single warning therefore carries the code of the very first call, -10054.
        for (int i = 0; i < 100; ++i)
            for (const int32_t code : {-10054, -10053, -10057, -10060, -995, -11, -13})
                frontEnd->getBroker()->accept_CB(code, "", nullptr);
        EXPECT_FALSE(broker.contains("ERROR", "Code[S31017]: "));
        EXPECT_FALSE(events.contains("ERROR", "Code[S31017]: "));
        const std::vector<std::string> warnings = broker.messagesAt("WARN");
        ASSERT_EQ(1u, warnings.size());
        EXPECT_NE(std::string::npos, warnings[0].find("a client's connection ended before its handshake (result -10054)"))
            << warnings[0];
    }
    // The reported codes are below -1 and not among the client-ended ones above; -1 and 1 lie on
    // the other side of the limit. All five must still leave a DEBUG line with their code.
    for (const Case& c : {Case{-104, true}, Case{-2, true}, Case{-24, true}, Case{-1, false}, Case{1, false}}) {
        // New collectors for each code, because a line left from an earlier case would satisfy the
        // search for "Code[S31017]: " and hide a difference.
        LogCollector broker("ork.frontend.ConnectionBroker");
        LogCollector events("kelo.common.EventAgent");
        frontEnd->getBroker()->accept_CB(c.code, "", nullptr);
        const std::string text = "The client listener at " + address + " cannot accept new clients (result " +
                                 std::to_string(c.code) + ").";
        EXPECT_EQ(c.reported, broker.contains("ERROR", "Code[S31017]: ")) << c.code;
        EXPECT_EQ(c.reported, broker.contains("ERROR", text)) << c.code;
        // The same text is expected twice, in the broker's own log and as an event of the event
        // agent.
        EXPECT_EQ(c.reported, events.contains("ERROR", "Code[S31017]: " + text)) << c.code;
        EXPECT_TRUE(broker.contains("DEBUG", "error " + std::to_string(c.code))) << c.code;
    }
}

TEST_F(FrontEndTest, TheUnusedCallbacksReportAnInternalError) {
    // Listens at the root logger, so the check does not depend on which logger the assertion
    // writes to.
    LogCollector root(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    Ref<frontend::ConnectionBroker> broker = frontEnd->getBroker();
    broker->connect_CB(0, "", nullptr);
    broker->receive_CB(0, "", nullptr, nullptr);
    broker->send_CB(nullptr, 0, nullptr);
    // The texts are matched to the letter, including the blank before the colon that the first one
    // lacks.
    for (const char* text : {"Enter ConnectionBroker::connect_CB(): internal error - not implemented.",
                             "Enter ConnectionBroker::receive_CB() : internal error - not implemented.",
                             "Enter ConnectionBroker::send_CB() : internal error - not implemented."})
        EXPECT_TRUE(root.contains("ERROR", std::string("VOR_ASSERT: <!\"") + text + "\"> failed File: ")) << text;
}

TEST_F(FrontEndTest, AfterAShutdownRollBackTheSameAddressAcceptsAgain) {
    // Kept as a copy to compare with after the stop and again after the restart: the address must
    // survive both.
    const ACE_CString address = frontEnd->getListenAddr();
    ASSERT_NE(0u, address.length());
    bool ready = false;
    ASSERT_EQ(0, frontEnd->notifyAboutShutdown(ready));
    EXPECT_TRUE(ready);
    EXPECT_FALSE(frontEnd->isStarted());
    EXPECT_STREQ(address.c_str(), frontEnd->getListenAddr().c_str());
    // A plain socket connect to the same port must fail, which shows that the listener is really
    // closed and not just marked as stopped.
    EXPECT_EQ(-1, coretest::RawSocket(coretest::rawConnect(port)).fd);
    ASSERT_EQ(0, frontEnd->shutdownRollBack());
    EXPECT_TRUE(frontEnd->isStarted());
    EXPECT_STREQ(address.c_str(), frontEnd->getListenAddr().c_str());
    // A full connect shows that the restarted listener serves clients again, beyond accepting
    // their sockets.
    EXPECT_EQ("connectionEstablished", client().connect("r1", "key-u1", "app", orktest::profileOf("app")).method);
}

TEST_F(FrontEndTest, DumpListsEveryConnection) {
    TestClient& peer = client();
    const Answer first = peer.connect("d1", "key-u1", "app", orktest::profileOf("app"));
    const Answer second = peer.connect("d2", "key-u2", "app", orktest::profileOf("app"));
    // Created after both connects, so that it holds just what dump() writes. Comparing whole
    // vectors also fixes the number of lines and their order, d1 before d2.
    LogCollector frontEndLog("ork.frontend.OrkFrontEnd"), connections("ork.frontend.Connection");
    frontEnd->dump();
    EXPECT_EQ((std::vector<std::string>{"OrkFrontEnd::dump() - start:", "OrkFrontEnd::dump() - finished."}),
              frontEndLog.messagesAt("INFO"));
    EXPECT_EQ((std::vector<std::string>{"Connection::dump(): ConnectionId=d1 GUID=" + first.guid + " .",
                                        "Connection::dump(): ConnectionId=d2 GUID=" + second.guid + " ."}),
              connections.messagesAt("INFO"));
}

TEST_F(FrontEndTest, ASecondCleanupDoesNothing) {
    // A nonzero registration first, so that the zero after cleanup proves a change. TearDown calls
    // cleanup once more, which makes it the third call in this test.
    EXPECT_NE(0u, frontEnd->getBroker()->getRegistration());
    frontEnd->cleanup();
    EXPECT_FALSE(frontEnd->isStarted());
    EXPECT_EQ(0u, frontEnd->getBroker()->getRegistration());
    frontEnd->cleanup();
    EXPECT_FALSE(frontEnd->isStarted());
    EXPECT_EQ(0u, frontEnd->getBroker()->getRegistration());
}

}  // namespace
