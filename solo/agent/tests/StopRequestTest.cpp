// The program's stop mode: "-slocal" asks this host's agent to shut down,
// "-s" every agent of the resource file. Stand-in agents record what arrives.
#include "solo/agent/tests/AgentStack.h"

#include <gtest/gtest.h>

namespace {

using namespace agent_test;

const std::string SHUTDOWN_REQUEST = std::string("Internal_ShutDown") + '\0';

std::string agentLine(const std::string& host, int port) {
    return "AGENT:" + std::to_string(port) + ":" + host + ":1:4:Linux64:1.0\n";
}

// Three hosts on loopback addresses, in the host table's (name) order: this
// host's agent on 127.0.0.1, then 127.0.0.2 and 127.0.0.3.
class StopRequestTest : public AgentStackTest {
protected:
    void SetUp() override {
        AgentStackTest::SetUp();
        writeFile(conf, agentLine("127.0.0.1", port) + agentLine("127.0.0.2", second) + agentLine("127.0.0.3", third));
    }

    int runStop(std::vector<std::string> options) {
        options.push_back("-c");
        options.push_back(conf);
        startAgent(options);
        return agent->wait();
    }

    bool printed(int32_t id) { return readFile(output).find(text(id)) != std::string::npos; }

    int second = testing_util::freeLoopbackPort();
    int third = testing_util::freeLoopbackPort();
};

struct StopCase {
    std::vector<std::string> options;
    bool everyHost;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    for (const std::string& option : c.options) *out << option << " ";
}

class StopScopeTest : public StopRequestTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopScopeTest, SendsTheShutdownRequestToItsScope) {
    RecordingListener self("127.0.0.1", port);
    RecordingListener other1("127.0.0.2", second);
    RecordingListener other2("127.0.0.3", third);
    ASSERT_TRUE(self.listening() && other1.listening() && other2.listening());
    EXPECT_EQ(0, runStop(GetParam().options));

    const std::vector<std::string> one = {SHUTDOWN_REQUEST};
    const std::vector<std::string> none;
    const std::vector<std::string>& others = GetParam().everyHost ? one : none;
    // Each listener records a request once the sender has closed it.
    EXPECT_TRUE(eventually([&] {
        return self.received() == one && other1.received() == others && other2.received() == others;
    })) << readFile(output);
    EXPECT_EQ(one, self.received());
    EXPECT_EQ(others, other1.received());
    EXPECT_EQ(others, other2.received());
    EXPECT_EQ(GetParam().everyHost, printed(70078)) << readFile(output);
    EXPECT_EQ(!GetParam().everyHost, printed(70023)) << readFile(output);
}

INSTANTIATE_TEST_SUITE_P(Scopes, StopScopeTest,
                         ::testing::Values(StopCase{{"-slocal"}, false}, StopCase{{"-s"}, true},
                                           StopCase{{"-sall"}, true},
                                           // A separate word is an operand, not the scope.
                                           StopCase{{"-s", "local"}, true}));

TEST_F(StopRequestTest, HostThatIsDownIsReportedAndTheOthersAreStillAsked) {
    RecordingListener first("127.0.0.1", port);
    RecordingListener last("127.0.0.3", third);
    EXPECT_EQ(1, runStop({"-s"})) << "a request not sent is a failure";
    const std::vector<std::string> one = {SHUTDOWN_REQUEST};
    EXPECT_TRUE(eventually([&] { return first.received() == one && last.received() == one; }));
    EXPECT_NE(std::string::npos,
              readFile(output).find(vor::formatMessage(70020, "127.0.0.2", std::to_string(second).c_str()).c_str()))
        << readFile(output);
    EXPECT_FALSE(printed(70078));
}

TEST_F(StopRequestTest, LocalAgentThatIsDownIsReported) {
    EXPECT_EQ(1, runStop({"-slocal"}));
    EXPECT_TRUE(printed(70022)) << readFile(output);
    EXPECT_FALSE(printed(70023));
}

}  // namespace
