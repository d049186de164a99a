#include "solo/librud/RemoteBroker.h"

#include "solo/librud/HostRetrySetting.h"
#include "testing/ScopedEnv.h"

#include "testing/FreePort.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "solo/librud/tests/StandInAgent.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using testing_util::LogCollector;
using testing_util::ScopedEnv;

// One command through a fresh broker, as the consumer sends it.
int sendCommand(int port, const std::string& command, const std::string& verb,
                const ACE_Time_Value& replyLimit = RemoteBroker::replyTimeLimit) {
    RemoteBroker broker("127.0.0.1", port, replyLimit);
    int connected = broker.connectToServer();
    if (connected != 0) return 100 + connected;
    return broker.sendToServer(command, verb);
}

TEST(RemoteBrokerTest, SendsTheTextAndOneNulThenJudgesTheReply) {
    struct Case {
        const char* name;
        StandInAgent::Answer answer;
        char byte;
        const char* verb;
        int expected;
    } cases[] = {
        {"start answered Y", StandInAgent::Answer::Byte, 'Y', "start", 0},
        {"start answered y", StandInAgent::Answer::Byte, 'y', "start", 0},
        {"start answered N", StandInAgent::Answer::Byte, 'N', "start", -4},
        {"kill answered N", StandInAgent::Answer::Byte, 'N', "kill", 0},
        {"start closed unanswered", StandInAgent::Answer::Close, 0, "start", -3},
        {"kill closed unanswered", StandInAgent::Answer::Close, 0, "kill", -3},
    };
    for (const Case& c : cases) {
        StandInAgent agent;
        if (c.answer == StandInAgent::Answer::Byte)
            agent.answerWith(c.byte);
        else
            agent.answerWith(c.answer);
        const std::string command = std::string(c.verb) + ":C1:/opt/kelo/bin/tep -u tcp://h:1";
        EXPECT_EQ(c.expected, sendCommand(agent.port(), command, c.verb)) << c.name;
        ASSERT_TRUE(agent.waitForRequests(1)) << c.name;
        EXPECT_EQ(command + std::string(1, '\0'), agent.requests()[0]) << c.name;
    }
}

TEST(RemoteBrokerTest, RefusalAndLostReplyAreLogged) {
    ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    LogCollector log("rud.api.stub.RemoteBroker");
    StandInAgent agent;
    agent.answerWith('N');
    EXPECT_EQ(0, sendCommand(agent.port(), "kill:C1:", "kill"));
    EXPECT_TRUE(log.messagesAt("ERROR").empty());
    bool gracefulLine = false;
    for (const auto& line : log.messagesAt("DEBUG"))
        gracefulLine |= line.find("Received failer to shutdown process") != std::string::npos;
    EXPECT_TRUE(gracefulLine);

    EXPECT_EQ(-4, sendCommand(agent.port(), "start:C2:prog", "start"));
    agent.answerWith(StandInAgent::Answer::Close);
    EXPECT_EQ(-3, sendCommand(agent.port(), "start:C3:prog", "start"));
    std::vector<std::string> errors = log.messagesAt("ERROR");
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("did not carry out the command start:C2:prog")) << errors[0];
    EXPECT_NE(std::string::npos, errors[1].find("No reply was read")) << errors[1];
}

TEST(RemoteBrokerTest, AnAgentThatNeverAnswersTimesOut) {
    StandInAgent agent;
    agent.answerWith(StandInAgent::Answer::Silent);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(-3, sendCommand(agent.port(), "start:C1:prog", "start", ACE_Time_Value(1)));
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST(RemoteBrokerTest, PortZeroAndNoListenerAreNotConnected) {
    RemoteBroker zero("127.0.0.1", 0);
    EXPECT_EQ(-1, zero.connectToServer());
    EXPECT_EQ(-1, zero.sendToServer("start:C1:prog", "start"));

    RemoteBroker nobody("127.0.0.1", testing_util::freeLoopbackPort());
    EXPECT_EQ(-2, nobody.connectToServer());
    EXPECT_EQ("Connection refused", nobody.connectFailure());

    RemoteBroker unresolved("no-such-host.invalid", 4000);
    EXPECT_EQ(-2, unresolved.connectToServer());
    EXPECT_EQ("host name not resolved", unresolved.connectFailure());

    // A failure the caller expects is logged at the level it asks for.
    LogCollector log("rud.api.stub.RemoteBroker");
    RemoteBroker quiet("127.0.0.1", testing_util::freeLoopbackPort());
    quiet.logConnectFailureAt(log4cxx::Level::getDebug());
    EXPECT_EQ(-2, quiet.connectToServer());
    EXPECT_TRUE(log.messagesAt("ERROR").empty());
    ASSERT_FALSE(log.messagesAt("DEBUG").empty());
    // The catalogue is not loaded here: the failure's line is the method and "ERROR".
    EXPECT_EQ("RemoteBroker::connectToServer ERROR", log.messagesAt("DEBUG").back());
}

TEST(RemoteBrokerTest, ANotificationIsTheTextAndOneNulWithoutWaitingForAReply) {
    StandInAgent agent;
    agent.answerWith(StandInAgent::Answer::Silent);
    RemoteBroker broker("127.0.0.1", agent.port());
    ASSERT_EQ(0, broker.connectToServer());
    EXPECT_EQ("", broker.connectFailure());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, broker.notifyServer("status"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(agent.waitForRequests(1));
    EXPECT_EQ("status" + std::string(1, '\0'), agent.requests()[0]);
}

TEST(HostRetrySetting, ReadsWholeSecondsFromOneTo3600AndBoundsTheAgentConnect) {
    struct Case {
        const char* text;
        int32_t limit;
        int connectSeconds;
    } cases[] = {
        {nullptr, 0, 30}, {"", 0, 30}, {"0", 0, 30}, {"abc", 0, 30}, {"5s", 0, 30}, {"-3", 0, 30},
        {"3601", 0, 30},  {"1", 1, 1}, {"3", 3, 3},  {"30", 30, 5},  {"3600", 3600, 5},
    };
    for (const Case& c : cases) {
        ScopedEnv setting("KELO_HOST_RETRY_SECONDS", c.text);
        EXPECT_EQ(c.limit, rud::hostRetryLimitSeconds()) << (c.text ? c.text : "unset");
        EXPECT_EQ(c.connectSeconds, rud::agentConnectLimit().sec()) << (c.text ? c.text : "unset");
    }
}


}  // namespace
