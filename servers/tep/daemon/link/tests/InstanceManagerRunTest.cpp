// An instance manager's run as its session manager sees it: it registers
// first, and its event loop ends when it is deregistered or loses the link.
#include "servers/tep/daemon/link/tests/LinkTestSupport.h"
#include "testing/Regex.h"

#include <functional>

namespace {

class InstanceManagerRunTest : public tep_test::HostTest {};

TEST_F(InstanceManagerRunTest, TheFirstCallIsRegisterWithTheIdTheProcessIdAndTheVersion) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::vector<testing_util::TepAnswer> answers = fake->answers();
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ("Register", answers[0].method);
    EXPECT_EQ(0, answers[0].state);
    EXPECT_EQ("im1", answers[0].tepId);
    EXPECT_EQ(std::to_string(host->pid()), answers[0].tepInfo);
    EXPECT_EQ("4.0.0", answers[0].version);
}

TEST_F(InstanceManagerRunTest, DeregisterEndsTheRunWithoutAnAnswerWhateverItsCodeOrBody) {
    struct Case {
        const char* name;
        std::function<int(testing_util::FakeSessionManager&)> send;
    };
    const Case cases[] = {
        {"code 0", [](testing_util::FakeSessionManager& f) { return f.requests()->Deregister(int16_t(0)); }},
        {"code 5", [](testing_util::FakeSessionManager& f) { return f.requests()->Deregister(int16_t(5)); }},
        {"body cut short",
         [](testing_util::FakeSessionManager& f) {
             ITepSession::Deregister_Call call;
             call.marshal(int16_t(0));
             return f.sendCut(call, call.getMessageBlock()->total_length() - 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startHost());
        ASSERT_EQ(0, c.send(*fake));
        EXPECT_EQ(0, host->wait(30000)) << hostLog();
        EXPECT_TRUE(fake->waitForEnd());
        EXPECT_TRUE(fake->answersTo("DeregisterResult").empty());
        const std::string log = hostLog();
        EXPECT_NE(std::string::npos, log.find("ServiceManager::run(): Exit event loop")) << log;
        EXPECT_EQ(std::string::npos, log.find("Exit error")) << log;
        // Ending the channel at shutdown is no failure of the link.
        EXPECT_EQ(std::string::npos, log.find("Code[S40068]")) << log;
        host.reset();
    }
}

// The line names the call last received, since the channel's end comes with
// none: "none" before the first.
TEST_F(InstanceManagerRunTest, ALostConnectionIsLoggedWithTheLastCallAndEndsTheRunWithItsResult) {
    struct Case {
        bool keepAliveFirst;
        const char* call;
    };
    for (const Case& c : {Case{false, "none"}, Case{true, "KeepAlive"}}) {
        SCOPED_TRACE(c.call);
        ASSERT_NO_FATAL_FAILURE(startHost());
        if (c.keepAliveFirst) {
            ASSERT_EQ(0, fake->requests()->KeepAlive(7u));
            ASSERT_TRUE(fake->waitForAnswersTo("KeepAliveResult", 1));
        }
        fake->closeConnection();
        EXPECT_EQ(0, host->wait(30000)) << hostLog();
        const std::string log = hostLog();
        testing_util::RegexMatch found;
        ASSERT_TRUE(testing_util::regexSearch(log, found,
                                      testing_util::Regex(std::string("ERROR tep\\.frontend\\.ITepSessionServer - Code\\[S40068\\]: "
                                                             "[^\\n]*\\(call ") +
                                                 c.call + ", result (-[0-9]+)\\)")))
            << log;
        const std::string result = found[1].str();
        EXPECT_NE(std::string::npos, log.find("ServiceManager::run(): Exit error: " + result + "\n")) << log;
        // Logged once: the end of the channel during the shutdown it caused is not.
        EXPECT_EQ(log.find("Code[S40068]"), log.rfind("Code[S40068]")) << log;
        host.reset();
    }
}

}  // namespace
