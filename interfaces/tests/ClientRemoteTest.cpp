// The client interfaces between two processes over loopback: this process
// plays the client library (typed senders of the forward interfaces,
// recording receivers of the answers); clientif_peer plays the session
// manager's front end.
#include "interfaces/tests/FrontEndTestServers.h"
#include "interfaces/tests/PeerFixture.h"
#include "interfaces/client/ReceiverNames.h"
#include "interfaces/tests/Recorders.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace clientiftest;

const int WAIT_MS = 10000;

// The first line starting with the prefix, waiting for it; "" on time-out.
std::string waitForLine(const interfacetest::Lines& lines, const std::string& prefix, int timeoutMs = WAIT_MS) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const std::string& line : lines.all())
            if (line.compare(0, prefix.size(), prefix) == 0) return line;
        if (std::chrono::steady_clock::now() >= deadline) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<std::string> linesStarting(const interfacetest::Lines& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines.all())
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

// Waits until count lines start with the prefix.
bool waitForCount(const interfacetest::Lines& lines, const std::string& prefix, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (linesStarting(lines, prefix).size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The number after name= in a line.
uint32_t numberOf(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(line.substr(at + name.size() + 2)));
}

// The value of name='...' in a line.
std::string valueOf(const std::string& line, const std::string& name) {
    testing_util::RegexMatch match;
    const testing_util::Regex pattern(name + "='([^']*)'");
    return testing_util::regexSearch(line, match, pattern) ? match[1].str() : "";
}

bool clientRemoteTestIsUuidText(const std::string& name) {
    return testing_util::regexMatch(name, testing_util::Regex("[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}"));
}

ACE_Message_Block* clientRemoteTestBlockOf(const std::string& bytes) {
    ACE_Message_Block* block = new ACE_Message_Block(bytes.size() + 1);
    block->copy(bytes.data(), bytes.size());
    return block;
}

AttributeList attributesOf(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    AttributeList list;
    for (const auto& pair : pairs) {
        list.names.push_back(pair.first);
        list.values.push_back(pair.second);
    }
    return list;
}

// This process's side of one client connection or session: the receiver of
// the answers bound under a name of the client's choice, and the typed
// sender addressed to the session manager's receiver.
template <class Receiver, class Sender>
struct Link {
    Receiver* answers = nullptr;
    tranzo::Stub* stub = nullptr;
    tranzo::Proxy* proxy = nullptr;
    Sender* requests = nullptr;
    ACE_CString remoteName;

    void close() {
        if (requests) requests->destroy();
        if (proxy) proxy->destroy();
        if (stub) stub->destroy();
        if (answers) answers->destroy();
    }
};
typedef Link<ConnectionAnswerRecorder, IVorAPI2ORKConnectionClient> Connection;
typedef Link<SessionAnswerRecorder, IVorAPI2ORKSessionClient> Session;

class ClientRemoteTest : public interfacetest::PeerFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PeerFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(startPeer({CLIENTIF_PEER, "ork"}));
        ASSERT_NO_FATAL_FAILURE(connectTo("client", port));
        ASSERT_NO_FATAL_FAILURE(waitConnected());
        ASSERT_NE("", peerLineStarting("accepted client 0"));
        // The client's connection-manager receiver, then its sender to the session manager's.
        ASSERT_EQ(0, bindStub(IVorORK2APIConnectionManager::InterfaceNameTable[0], managerAnswers,
                              &IVorORK2APIConnectionManager::registerPrototypes));
        managerProxy = new IVorAPI2ORKConnectionManagerProxy(IVorAPI2ORKConnectionManager::InterfaceNameTable[0],
                                                             channel);
        manager = new IVorAPI2ORKConnectionManagerClient(managerProxy);
    }

    void TearDown() override {
        for (Session& session : sessions) session.close();
        for (Connection& connection : connections) connection.close();
        if (manager) manager->destroy();
        if (managerProxy) managerProxy->destroy();
        for (tranzo::Stub* stub : stubs) stub->destroy();
        managerAnswers->destroy();
        PeerFixture::TearDown();
    }

    int32_t bindStub(const char* name, tranzo::CallCompletion* receiver, corvCDRMarshal::PrototypeMaker make,
                     tranzo::Stub** bound = nullptr) {
        tranzo::Stub* stub = new tranzo::Stub(name, channel);
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        make(prototypes);
        const int32_t result = stub->bind(prototypes, receiver);
        if (bound) *bound = stub;
        else stubs.push_back(stub);
        return result;
    }

    // The answer that repeats the conID.
    std::string answerTo(const char* conID) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        for (;;) {
            for (const std::string& line : managerAnswers->lines.all())
                if (valueOf(line, "conID") == conID) return line;
            if (std::chrono::steady_clock::now() >= deadline) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Sends connect and returns its answer's line.
    std::string sendConnect(const char* conID, const VorVersion& version) {
        const ACE_CString id(conID), application("app");
        ACE_Message_Block token(size_t(4)), profile(size_t(8));
        token.copy("tok", 3);
        profile.copy("<app/>", 6);
        EXPECT_EQ(0, manager->connect(&id, &token, &application, &profile, &version));
        return answerTo(conID);
    }

    // A connection whose receiver is bound and named by init.
    Connection& openConnection(const char* conID, const char* receiverName, bool init = true) {
        connections.emplace_back();
        Connection& connection = connections.back();
        const std::string answer = sendConnect(conID, vor::productVersion());
        connection.remoteName = valueOf(answer, "connectionName").c_str();
        EXPECT_TRUE(clientRemoteTestIsUuidText(connection.remoteName.c_str())) << answer;
        connection.answers = new ConnectionAnswerRecorder();
        EXPECT_EQ(0, bindStub(receiverName, connection.answers, &IVorORK2APIConnection::registerPrototypes,
                              &connection.stub));
        connection.proxy = new IVorAPI2ORKConnectionProxy(connection.remoteName.c_str(), channel);
        connection.requests = new IVorAPI2ORKConnectionClient(connection.proxy);
        if (init) {
            EXPECT_EQ(0, connection.requests->init(ACE_CString(receiverName)));
            EXPECT_NE("", waitForLine(connection.answers->lines, "initFinished state=0"));
        }
        return connection;
    }

    // A session created on the connection, its receiver bound and named by init.
    Session& openSession(Connection& connection, const char* contextID, const char* receiverName, bool sendAsap) {
        SessionRequest request;
        request.name = "session";
        request.type = "batch";
        request.sendAsap = sendAsap;
        request.attributes = attributesOf({{attributeNames::submissionUser, "ann"}});
        const ACE_CString context(contextID);
        EXPECT_EQ(0, connection.requests->createSession(&context, &request));
        const std::string answer =
            waitForLine(connection.answers->lines, std::string("sessionCreated state=0 contextID='") + contextID);
        sessions.emplace_back();
        Session& session = sessions.back();
        session.remoteName = valueOf(answer, "sessionReceiverName").c_str();
        EXPECT_TRUE(clientRemoteTestIsUuidText(session.remoteName.c_str())) << answer;
        session.answers = new SessionAnswerRecorder();
        EXPECT_EQ(0, bindStub(receiverName, session.answers, &IVorORK2APISession::registerPrototypes, &session.stub));
        session.proxy = new IVorAPI2ORKSessionProxy(session.remoteName.c_str(), channel);
        session.requests = new IVorAPI2ORKSessionClient(session.proxy);
        EXPECT_EQ(0, session.requests->init(ACE_CString(receiverName)));
        EXPECT_NE("", waitForLine(session.answers->lines, "initFinished state=0"));
        return session;
    }

    void submit(Session& session, const char* contextID, const std::string& input) {
        TaskSubmission task;
        task.input = clientRemoteTestBlockOf(input);
        task.attributes = attributesOf({{attributeNames::priorityTask, "false"}, {attributeNames::taskTag, "t"}});
        const ACE_CString context(contextID);
        ASSERT_EQ(0, session.requests->submitTask(&context, &task));
    }

    ConnectionManagerAnswerRecorder* managerAnswers = new ConnectionManagerAnswerRecorder();
    std::vector<tranzo::Stub*> stubs;
    IVorAPI2ORKConnectionManagerProxy* managerProxy = nullptr;
    IVorAPI2ORKConnectionManagerClient* manager = nullptr;
    std::deque<Connection> connections;
    std::deque<Session> sessions;
};

TEST_F(ClientRemoteTest, AConnectIsRefusedWithItsOwnIdWhenMajorOrMinorDifferButNotForThePatch) {
    const VorVersion& own = vor::productVersion();
    struct Case {
        const char* conID;
        VorVersion version;
        bool accepted;
    };
    const Case cases[] = {
        {"c-minor", VorVersion(own.getMajor(), own.getMinor() + 1, own.getPatch(), "client"), false},
        {"c-major", VorVersion(own.getMajor() + 1, own.getMinor(), own.getPatch(), "client"), false},
        {"c-patch", VorVersion(own.getMajor(), own.getMinor(), own.getPatch() + 1, "client"), true},
    };
    for (const Case& c : cases) {
        const std::string answer = sendConnect(c.conID, c.version);
        if (c.accepted) {
            EXPECT_EQ(0u, answer.find(std::string("connectionEstablished state=0 conID='") + c.conID)) << answer;
            EXPECT_TRUE(clientRemoteTestIsUuidText(valueOf(answer, "connectionName"))) << answer;
        } else {
            EXPECT_EQ(std::string("connectionFailed state=0 conID='") + c.conID + "' errorInfo=error(" +
                          std::to_string(TEST_VERSION_REFUSED) + ",version refused)",
                      answer);
        }
    }
    // A refused connect bound no receiver: only the accepted one names one.
    EXPECT_EQ(1u, linesStarting(managerAnswers->lines, "connectionEstablished").size());
}

TEST_F(ClientRemoteTest, TwoConnectionsOnOneChannelGetTwoReceiverNames) {
    Connection& first = openConnection("c1", "client-connection-1");
    Connection& second = openConnection("c2", "client-connection-2");
    EXPECT_NE(first.remoteName, second.remoteName);
    // Each connection's calls reach its own receiver and are answered on the client's receiver it named.
    ASSERT_EQ(0, second.requests->getSessions());
    EXPECT_EQ("getSessionsResult state=0 sessionArray=[]", waitForLine(second.answers->lines, "getSessionsResult"));
    EXPECT_TRUE(linesStarting(first.answers->lines, "getSessionsResult").empty());
}

TEST_F(ClientRemoteTest, AnAnswerBeforeInitIsNotSentTheSendersResultIsMinus9) {
    Connection& connection = openConnection("c1", "client-connection", false);
    const ACE_CString early("early");
    SessionRequest request;
    ASSERT_EQ(0, connection.requests->createSession(&early, &request));
    EXPECT_NE("", peerLineStarting("createSession early request('','',pull,<>,{}) answer sessionCreated result=-9"));

    ASSERT_EQ(0, connection.requests->init(ACE_CString("client-connection")));
    ASSERT_NE("", waitForLine(connection.answers->lines, "initFinished state=0"));
    const ACE_CString later("later");
    ASSERT_EQ(0, connection.requests->createSession(&later, &request));
    EXPECT_NE("", waitForLine(connection.answers->lines, "sessionCreated state=0 contextID='later'"));
    EXPECT_TRUE(linesStarting(connection.answers->lines, "sessionCreated state=0 contextID='early'").empty());
}

TEST_F(ClientRemoteTest, AskTaskResultsIsAnsweredByEachReadyResultNumberedOneToCountThenConfirmed) {
    Connection& connection = openConnection("c1", "client-connection");
    Session& session = openSession(connection, "create-1", "client-session", false);

    const ACE_CString ask("ask-0");
    ASSERT_EQ(0, session.requests->askTaskResults(&ask, 10u));
    EXPECT_NE("", waitForLine(session.answers->lines, "askTaskResultsNotReady state=0 contextID='ask-0'"));

    for (const char* input : {"in-1", "in-2", "in-3"}) submit(session, input, input);
    for (const char* input : {"in-1", "in-2", "in-3"})
        EXPECT_NE("", waitForLine(session.answers->lines, std::string("taskPersisted state=0 contextID='") + input));
    std::vector<uint32_t> ids;
    for (const std::string& line : linesStarting(session.answers->lines, "taskSubmitted"))
        ids.push_back(numberOf(line, "taskID"));
    ASSERT_EQ(3u, ids.size());

    const ACE_CString askAll("ask-1");
    ASSERT_EQ(0, session.requests->askTaskResults(&askAll, 10u));
    ASSERT_NE("", waitForLine(session.answers->lines, "returnTaskResult state=0 contextID='ask-1' count=3 index=3"));
    const std::vector<std::string> results = linesStarting(session.answers->lines, "returnTaskResult");
    ASSERT_EQ(3u, results.size());
    for (size_t i = 0; i < 3; ++i) {
        const std::string expected = "returnTaskResult state=0 contextID='ask-1' count=3 index=" + std::to_string(i + 1) +
                                     " task=output(" + std::to_string(ids[i]) + ",done,<in-" + std::to_string(i + 1) +
                                     ">,{priorityTask=false,taskTag=t})";
        EXPECT_EQ(expected, results[i]);
    }

    TaskIdList taken;
    taken.assign(ids.begin(), ids.end());
    ASSERT_EQ(0, session.requests->confirmTaskResults(&taken));
    EXPECT_NE("", peerLineStarting("confirmTaskResults tasks=[" + std::to_string(ids[0]) + "," +
                                   std::to_string(ids[1]) + "," + std::to_string(ids[2]) + "]"));
    // Nothing is left, and no pushed result came.
    const ACE_CString again("ask-2");
    ASSERT_EQ(0, session.requests->askTaskResults(&again, 10u));
    EXPECT_NE("", waitForLine(session.answers->lines, "askTaskResultsNotReady state=0 contextID='ask-2'"));
    EXPECT_EQ(2u, linesStarting(session.answers->lines, "askTaskResultsNotReady").size());
    EXPECT_TRUE(linesStarting(session.answers->lines, "taskResult").empty());
}

TEST_F(ClientRemoteTest, ASessionCreatedWithSendAsapGetsEveryResultPushedWithoutARequestId) {
    Connection& connection = openConnection("c1", "client-connection");
    Session& session = openSession(connection, "create-1", "client-session", true);
    submit(session, "in-1", "pushed");
    const std::string line = waitForLine(session.answers->lines, "taskResult state=0");
    EXPECT_NE(std::string::npos, line.find(",done,<pushed>,{priorityTask=false,taskTag=t})")) << line;

    // A refused task gets submitTaskFailed only.
    submit(session, "in-2", "");
    EXPECT_NE("", waitForLine(session.answers->lines, "submitTaskFailed state=0 contextID='in-2'"));
    EXPECT_EQ(1u, linesStarting(session.answers->lines, "taskSubmitted").size());
}

TEST_F(ClientRemoteTest, SessionsOfAConnectionAreListedAttachedUpdatedAndClosed) {
    Connection& connection = openConnection("c1", "client-connection");
    ASSERT_EQ(0, connection.requests->getSessions());
    EXPECT_EQ("getSessionsResult state=0 sessionArray=[]", waitForLine(connection.answers->lines, "getSessionsResult"));

    Session& session = openSession(connection, "create-1", "client-session", false);
    const std::string created = waitForLine(connection.answers->lines, "sessionCreated");
    const std::string sessionId = std::to_string(numberOf(created, "sessionId"));
    EXPECT_NE(std::string::npos, created.find("attributes={recoverable=false}")) << created;
    EXPECT_NE("", peerLineStarting("createSession create-1 request('session','batch',pull,<>,{submissionUser=ann})"));

    ASSERT_EQ(0, connection.requests->getSessions());
    ASSERT_TRUE(waitForCount(connection.answers->lines, "getSessionsResult", 2));
    EXPECT_EQ("getSessionsResult state=0 sessionArray=[" + sessionId + ":" + session.remoteName.c_str() + "]",
              linesStarting(connection.answers->lines, "getSessionsResult").back());

    AttributeList user = attributesOf({{attributeNames::submissionUser, "bob"}});
    const ACE_CString attach("attach-1"), unknown("attach-2");
    ASSERT_EQ(0, connection.requests->attachSession(&attach, numberOf(created, "sessionId"), user));
    ASSERT_EQ(0, connection.requests->attachSession(&unknown, 999u, user));
    const std::string attached = waitForLine(connection.answers->lines, "sessionAttached state=0 contextID='attach-1'");
    EXPECT_TRUE(clientRemoteTestIsUuidText(valueOf(attached, "sessionReceiverName"))) << attached;
    EXPECT_NE(session.remoteName.c_str(), valueOf(attached, "sessionReceiverName"));
    EXPECT_EQ("attachSessionFailed state=0 contextID='attach-2' errorInfo=error(" +
                  std::to_string(TEST_UNKNOWN_SESSION) + ",unknown session)",
              waitForLine(connection.answers->lines, "attachSessionFailed"));
    EXPECT_NE("", peerLineStarting("attachSession attach-1 {submissionUser=bob} answer sessionAttached result=0"));

    ASSERT_EQ(0, session.requests->getAttributes());
    EXPECT_EQ("returnAttributes state=0 attributes={recoverable=false}",
              waitForLine(session.answers->lines, "returnAttributes"));
    SessionUpdate update;
    update.commonData = clientRemoteTestBlockOf("new data");
    update.attributes = attributesOf({{"k", "v"}});
    const ACE_CString updating("update-1");
    ASSERT_EQ(0, session.requests->update(&updating, &update));
    EXPECT_EQ("updateResult state=0 contextID='update-1' result=result(null,{k=v})",
              waitForLine(session.answers->lines, "updateResult"));
    ASSERT_EQ(0, session.requests->signalEndOfInput());
    EXPECT_NE("", peerLineStarting("signalEndOfInput session=" + sessionId));
    ASSERT_EQ(0, session.requests->close(1));
    EXPECT_NE("", waitForLine(session.answers->lines, "closeReturn state=0"));
    EXPECT_NE("", peerLineStarting("close detachOnly=1 answer closeReturn result=0"));
    ASSERT_EQ(0, connection.requests->close());
    EXPECT_NE("", waitForLine(connection.answers->lines, "closeReturn state=0"));
}

TEST_F(ClientRemoteTest, AReconnectOfAnUnknownConnectionIsRefusedWithItsId) {
    const ACE_CString id("lost");
    ACE_Message_Block token(size_t(4));
    token.copy("tok", 3);
    ASSERT_EQ(0, manager->reconnect(&id, &token));
    EXPECT_EQ("connectionFailed state=0 conID='lost' errorInfo=error(" + std::to_string(TEST_UNKNOWN_CONNECTION) +
                  ",unknown connection)",
              answerTo("lost"));
}

}  // namespace
