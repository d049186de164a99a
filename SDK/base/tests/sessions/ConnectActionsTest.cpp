#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/actions/ConnectLum.h"
#include "SDK/base/actions/CreateConnection.h"
#include "SDK/base/tests/sessions/DeliveryTestSupport.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/connections/PhysicalConnection.h"
#include "SDK/base/streams/StreamAllocation.h"
#include "SDK/base/core/WaitHandle.h"

#include "testing/LogCollector.h"
#include "testing/Regex.h"

#include <ace/Message_Block.h>

#include <gtest/gtest.h>


// The director-connect and connection actions against the director and
// session-manager stand-ins on loopback, which print each call as it
// arrives: the order of a connection's and a session's calls and what each
// carries, the token kept out of every other call and every log line, the
// connection id as CreateConnection's context, its reconnect form, and the
// director's answers that lack an attribute or come twice.
namespace {

using kelo::BaseConnection;
using kelo::BaseSession;
using kelo::IAction;
using kelo::InterfaceSmartPtr;
using testing_util::LogCollector;

const testing_util::Regex CONNECT_ACTIONS_TEST_UUID_TEXT("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

// The bytes of a hexadecimal text (the stand-in's records).
std::string octetsOf(const std::string& hex) {
    std::string octets;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) octets += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return octets;
}

std::string hexOf(const std::string& octets) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char octet : octets) {
        hex += digits[octet >> 4];
        hex += digits[octet & 0xF];
    }
    return hex;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

ACE_Message_Block* blockOf(const std::string& text) {
    ACE_Message_Block* block = new ACE_Message_Block(text.size() + 1);
    block->copy(text.data(), text.size());
    return block;
}

template <class T>
corvCDRMarshal::Owned<T> owned(T* made) {
    return corvCDRMarshal::Owned<T>(made);
}

corvCDRMarshal::Owned<VorStringVector> texts(const std::vector<std::string>& values) {
    auto* made = new VorStringVector();
    for (const std::string& value : values) made->push_back(ACE_CString(value.c_str()));
    return owned(made);
}

class ConnectActionsTest : public kelo_test::DeliveryFixture {
protected:
    // Another connection of alice (or with the callback given), kept for the test.
    BaseConnection* connect(kelo::IConnectionSecurityCallback* callback) {
        kelo::IObjectUnknown* made = nullptr;
        EXPECT_EQ(0, keloConnectToCluster("", "app1", nullptr, callback, nullptr, &made));
        if (!made) return nullptr;
        held_.emplace_back(made);
        made->Release();
        return dynamic_cast<BaseConnection*>(made);
    }

    // The director's connect line of the connection id: context and credential.
    testing_util::RegexMatch directorLine(const std::string& id, std::string& line) {
        for (const std::string& each : director_->linesStartingWith("connect "))
            if (each.find(" id=" + id + " ") != std::string::npos) line = each;
        testing_util::RegexMatch match;
        testing_util::regexMatch(line, match, testing_util::Regex("connect (\\S+) app1 (\\S+) id=\\S+ channel=\\d+ credential=(.*)"));
        return match;
    }

    // A ConnectLum on the fixture's connection, as the connection manager
    // holds it while it waits; it is never sent.
    InterfaceSmartPtr<IAction> connectLum(kelo::ConnectLum** made) {
        *made = new kelo::ConnectLum(connection_, connection_->getPhysicalConnection(), "");
        InterfaceSmartPtr<IAction> action;
        *&action = *made;
        InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
        *&waitHandle = new kelo::WaitHandle();
        action->setWaitHandle(waitHandle.get());
        return action;
    }

    // Runs the action on the process's connection manager as it runs its own.
    InterfaceSmartPtr<kelo::IWaitHandle> runOnManager(IAction* action) {
        InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
        *&waitHandle = kelo::KeloAPI::getConnectionManager()->submit(action, true);
        waitHandle->wait(60);
        kelo::KeloAPI::getConnectionManager()->cancel(action);
        return waitHandle;
    }
};

// One connection and one session, as their submitters run the actions: the
// director and the session manager receive, in order, the director's
// connect, the manager's connect with the director's token, init of the
// connection, createSession, init of the session, close of the session and
// close of the connection. The token appears only where it is carried:
// in no other call and in no log line.
TEST_F(ConnectActionsTest, WireOrderOfAConnectionAndASession) {
    LogCollector everything(log4cxx::Logger::getRootLogger());
    BaseConnection* connection = connect(&alice_);
    ASSERT_NE(nullptr, connection);
    const std::string id = connection->getConnectionId();
    std::string directorText;
    const testing_util::RegexMatch asked = directorLine(id, directorText);
    ASSERT_EQ(4u, asked.size()) << directorText;
    EXPECT_TRUE(testing_util::regexMatch(asked[1].str(), CONNECT_ACTIONS_TEST_UUID_TEXT)) << "ConnectLum's context";
    EXPECT_EQ("alice", asked[2].str());
    const std::string tokenHex = asked[3];
    const std::string token = octetsOf(tokenHex);
    ASSERT_FALSE(token.empty());

    BaseSession* session = nullptr;
    kelo::IObjectUnknown* made = nullptr;
    InterfaceSmartPtr<kelo::IOutputStream> common;
    ASSERT_EQ(0, kelo::ikeloAllocateOutputStream(&common));
    ASSERT_EQ(0, connection->createSession("wire", "type1", 0, nullptr, common.get(), nullptr, &made));
    held_.emplace_back(made);
    made->Release();
    session = kelo_test::sessionOf(made);
    const std::string sessionName = session->getRemoteSessionName();
    const std::string sessionStub = session->getStubName();
    EXPECT_EQ(0, session->close(1, 0));
    const std::string connectionName = connection->getStubName();
    EXPECT_EQ(0, connection->close(-1, -1));
    managerLinesAtLeast("close - on " + connectionName, 1);

    // This connection's lines, in the order they arrived.
    std::vector<std::string> lines;
    for (const std::string& line : manager_->lines())
        if (line.find(id) != std::string::npos || endsWith(line, " on " + connectionName) ||
            endsWith(line, " on " + sessionName))
            lines.push_back(line);
    ASSERT_EQ(7u, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ("registration connect " + id + " token=" + tokenHex + " version=4.0.0 Voralis", lines[0]);
    EXPECT_EQ(0u, lines[1].find("connect " + id + " app1 profile=11 channel=")) << lines[1];
    EXPECT_EQ("init " + connectionName + " on " + connectionName, lines[2]) << "the remote instance id";
    testing_util::RegexMatch creation;
    ASSERT_TRUE(testing_util::regexMatch(lines[3], creation,
                                 testing_util::Regex("createSession (\\S+) name=wire type=type1 sendAsap=1 data=\\d+ "
                                            "attrs=submissionUser=alice -> \\d+ on " +
                                            connectionName)))
        << lines[3];
    EXPECT_TRUE(testing_util::regexMatch(creation[1].str(), CONNECT_ACTIONS_TEST_UUID_TEXT)) << "CreateSession's context";
    EXPECT_EQ("session-init " + sessionStub + " on " + sessionName, lines[4]);
    EXPECT_EQ("session-close 0 on " + sessionName, lines[5]);
    EXPECT_EQ("close - on " + connectionName, lines[6]);

    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(std::string::npos, lines[i].find(hexOf(token))) << lines[i];
        EXPECT_EQ(std::string::npos, lines[i].find(token)) << lines[i];
    }
    ASSERT_FALSE(everything.lines().empty());
    for (const LogCollector::Line& line : everything.lines()) {
        EXPECT_EQ(std::string::npos, line.message.find(token)) << line.message;
        EXPECT_EQ(std::string::npos, line.message.find(hexOf(token))) << line.message;
    }
}

// A security context without a token sends a zero-length credential, and
// the manager gets the director's (empty) token.
TEST_F(ConnectActionsTest, NoTokenSendsAnEmptyCredential) {
    BaseConnection* connection = connect(nullptr);
    ASSERT_NE(nullptr, connection);
    const std::string id = connection->getConnectionId();
    std::string line;
    const testing_util::RegexMatch asked = directorLine(id, line);
    ASSERT_EQ(4u, asked.size()) << line;
    EXPECT_EQ("", asked[3].str());
    EXPECT_EQ(1u, managerLines("registration connect " + id + " token= version=4.0.0 Voralis").size());
}

// CreateConnection's context is the connection id, and so is the name of
// its wait handle; the answer sets the connected flag and the interface id.
// The reconnect form sends reconnect with a token made for it from the
// connection's callback, which is asked again, and no profile.
TEST_F(ConnectActionsTest, CreateConnectionFormsAndContext) {
    kelo::IPhysicalConnection* physical = connection_->getPhysicalConnection();
    const std::string id = "c0ffee00-0000-4000-8000-000000000001";
    ACE_Message_Block* profile = blockOf("<profile/>");
    ACE_Message_Block* token = blockOf("tok");
    auto* first = new kelo::CreateConnection(id, physical, "app1", profile, token);
    profile->release();
    token->release();
    InterfaceSmartPtr<IAction> action;
    *&action = first;
    EXPECT_EQ(id, action->getContext());
    EXPECT_FALSE(first->getIsConnected());
    EXPECT_EQ("", first->getInterfaceId());
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle = runOnManager(action.get());
    EXPECT_EQ(id, waitHandle->getContext());
    ASSERT_EQ(kelo::ACTION_SUCCEEDED, action->getState());
    EXPECT_TRUE(first->getIsConnected());
    EXPECT_TRUE(testing_util::regexMatch(first->getInterfaceId(), CONNECT_ACTIONS_TEST_UUID_TEXT)) << first->getInterfaceId();
    EXPECT_EQ((std::vector<std::string>{"registration connect " + id + " token=" + hexOf("tok") +
                                        " version=4.0.0 Voralis"}),
              managerLines("registration connect " + id));
    EXPECT_EQ(1u, managerLines("connect " + id + " app1 profile=10 ").size());

    const std::string lost = "c0ffee00-0000-4000-8000-000000000002";
    auto* again = new kelo::CreateConnection(lost, physical, connection_->getSecurityContext());
    InterfaceSmartPtr<IAction> reconnect;
    *&reconnect = again;
    EXPECT_EQ(lost, reconnect->getContext());
    const size_t askedBefore = alice_.asked().size();
    runOnManager(reconnect.get());
    ASSERT_EQ(kelo::ACTION_SUCCEEDED, reconnect->getState());
    EXPECT_TRUE(again->getIsConnected());
    EXPECT_GT(alice_.asked().size(), askedBefore);
    const std::vector<std::string> reconnects = managerLines("registration reconnect " + lost + " token=");
    ASSERT_EQ(1u, reconnects.size());
    const std::string sent = octetsOf(reconnects[0].substr(reconnects[0].find("token=") + 6));
    EXPECT_NE(std::string::npos, sent.find("<Username>alice</Username>")) << sent;
    EXPECT_EQ(std::string::npos, sent.find("alice-pw")) << "the password itself never travels";
    EXPECT_EQ(1u, managerLines("reconnect " + lost + " channel=").size());
    EXPECT_TRUE(managerLines("connect " + lost).empty()) << "no profile goes with a reconnection";
}

// Made with a connection id, ConnectLum asks the director to reconnect that
// connection and never sends its own context; the answer brings the
// session manager's URL and a token, but no profile.
TEST_F(ConnectActionsTest, ConnectLumReconnectForm) {
    InterfaceSmartPtr<kelo::IPhysicalConnection> director = kelo::KeloAPI::getConnectionManager()->getAConnection(
        director_->address(), kelo::PhysicalConnection::PEER_DIRECTOR, true);
    auto* made = new kelo::ConnectLum(connection_, director.get(), "lost-connection");
    InterfaceSmartPtr<IAction> action;
    *&action = made;
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
    *&waitHandle = new kelo::WaitHandle();
    action->setWaitHandle(waitHandle.get());
    action->execute();
    EXPECT_EQ("reconnect lost-connection app1 channel=", director_->awaitLine("reconnect ").substr(0, 39));
    for (const std::string& line : director_->lines())
        EXPECT_EQ(std::string::npos, line.find(action->getContext())) << line;

    made->reconnectionEstablished("lost-connection", texts({"url-r"}), owned(blockOf("t2")));
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, action->getState());
    EXPECT_EQ("url-r", made->getSessionManagerUrl());
    EXPECT_EQ("", made->getUserName());
    ASSERT_NE(nullptr, made->getTokenBlock());
    EXPECT_EQ("t2", std::string(made->getTokenBlock()->rd_ptr(), made->getTokenBlock()->length()));
    LogCollector assertions("api.base", log4cxx::Level::getError());
    EXPECT_EQ(nullptr, made->getAppProfile());
    EXPECT_TRUE(assertions.contains("ERROR", "m_appProfile != KELO_NULL_PTR [ConnectLum::getAppProfile]"));
}

// The director's answers: with fewer than the two attributes (URL, user)
// the action fails with 0x86004E99 instead of reading past the list; a
// second answer logs the failed assertions that a profile and a token are
// already held.
TEST_F(ConnectActionsTest, DirectorAnswersThatBreakTheForm) {
    kelo::ConnectLum* short1 = nullptr;
    InterfaceSmartPtr<IAction> shortAction = connectLum(&short1);
    short1->connectionEstablished(ACE_CString(shortAction->getContext().c_str()), "id-1", texts({"url-only"}),
                                  owned(blockOf("t")), owned(blockOf("<p/>")));
    EXPECT_EQ(kelo::ACTION_FAILED, shortAction->getState());
    EXPECT_EQ(kelo::KELO_E_ASSERTION, kelo_test::lastExceptionOf(shortAction.get()).code);

    kelo::ConnectLum* twice = nullptr;
    InterfaceSmartPtr<IAction> twiceAction = connectLum(&twice);
    const ACE_CString context(twiceAction->getContext().c_str());
    twice->connectionEstablished(context, "id-2", texts({"url-a", "alice"}), owned(blockOf("t")),
                                 owned(blockOf("<p/>")));
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, twiceAction->getState());
    EXPECT_EQ("url-a", twice->getSessionManagerUrl());
    EXPECT_EQ("alice", twice->getUserName());
    EXPECT_EQ("id-2", twice->getConnectionId());
    LogCollector assertions("api.base", log4cxx::Level::getError());
    twice->connectionEstablished(context, "id-2", texts({"url-b", "bob"}), owned(blockOf("t")),
                                 owned(blockOf("<p/>")));
    EXPECT_TRUE(assertions.contains("ERROR", "m_appProfile == KELO_NULL_PTR [ConnectLum::connectionEstablished]"));
    EXPECT_TRUE(assertions.contains("ERROR", "m_token == KELO_NULL_PTR [ConnectLum::connectionEstablished]"));
}

}  // namespace
