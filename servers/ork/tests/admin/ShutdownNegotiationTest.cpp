// The director connector's shutdown negotiation with participants that
// record what they are asked, its wake-up of the main thread, and its
// request queue, in one process.
#include "testing/LogCollector.h"
#include "servers/ork/frontend/director/OrkAdminTask.h"
#include "servers/ork/frontend/director/OrkLumConnector.h"
#include "testing/RunInChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>

namespace {

using testing_util::LogCollector;

// Participants that note every notify and rollback; the named one fails
// at its given ask (1 the first time it is asked, 2 the second).
class Recorded {
public:
    Recorded(const std::string& failing = "", int failingAsk = 1) : failing_(failing), failingAsk_(failingAsk) {}

    ShutdownParticipants participants() {
        ShutdownParticipants p;
        p.arms = make("arms");
        p.frontEnd = make("frontEnd");
        p.connector = make("connector");
        p.orchestration = make("orchestration");
        p.instanceManagers = make("instanceManagers");
        p.admin = make("admin");
        return p;
    }
    std::vector<std::string> rollbacks;
    std::vector<std::string> asked;

private:
    ShutdownParticipant make(const std::string& name) {
        return {name,
                [this, name](bool& agreed) {
                    asked.push_back(name);
                    if (name == failing_ && ++asks_[name] == failingAsk_) return -1;
                    agreed = true;
                    return 0;
                },
                [this, name] {
                    rollbacks.push_back(name);
                    return 0;
                }};
    }
    std::string failing_;
    int failingAsk_;
    std::map<std::string, int> asks_;
};

bool waitReturns(OrkLumConnector* connector) {
    auto waited = std::async(std::launch::async, [connector] { connector->waitForShutdown(); });
    return waited.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

TEST(ShutdownNegotiationTest, ARefusalUndoesTheAgreementsBeforeIt) {
    struct Case {
        const char* failing;
        int ask;
        std::vector<std::string> undone;
    };
    const Case cases[] = {
        {"frontEnd", 1, {"arms"}},
        {"connector", 1, {"arms", "frontEnd"}},
        {"orchestration", 1, {"arms", "frontEnd", "connector"}},
        {"instanceManagers", 1, {"arms", "frontEnd", "orchestration", "connector"}},
        // The instance-manager connections that agreed are undone too.
        {"admin", 1, {"arms", "frontEnd", "orchestration", "connector", "instanceManagers"}},
        {"instanceManagers", 2, {"arms", "frontEnd", "orchestration", "connector", "admin", "instanceManagers"}},
    };
    OrkLumConnector* connector = OrkLumConnector::instance();
    for (const Case& c : cases) {
        Recorded recorded(c.failing, c.ask);
        connector->setParticipants(recorded.participants());
        LogCollector log("ork.OrkLumConnector");
        EXPECT_FALSE(connector->notifyComponentsAboutShutdown()) << c.failing;
        EXPECT_EQ(c.undone, recorded.rollbacks) << c.failing << " " << c.ask;
        EXPECT_TRUE(log.contains("DEBUG", "OrkLumConnector::notifyComponentsAboutShutdown() :  Return fase."));
    }

    // The resource managers refusing touches nobody else.
    Recorded arms("arms");
    connector->setParticipants(arms.participants());
    connector->shutdown();
    EXPECT_EQ(std::vector<std::string>{"arms"}, arms.asked);
    EXPECT_TRUE(arms.rollbacks.empty());

    // All agreeing, in order, twice over for the instance-manager connections.
    Recorded all;
    connector->setParticipants(all.participants());
    EXPECT_TRUE(connector->notifyComponentsAboutShutdown());
    EXPECT_EQ((std::vector<std::string>{"arms", "frontEnd", "connector", "orchestration", "instanceManagers", "admin",
                                        "instanceManagers"}),
              all.asked);
    EXPECT_TRUE(all.rollbacks.empty());
    connector->shutdown();
    EXPECT_TRUE(waitReturns(connector));
}

TEST(ShutdownNegotiationTest, ALostDirectorChannelWakesTheMainThreadOnlyWhileShuttingDown) {
    OrkLumConnector* connector = OrkLumConnector::instance();
    {
        LogCollector log("ork.OrkLumConnector");
        connector->onLinkLost();
        EXPECT_TRUE(log.contains("DEBUG", "the director channel ended; waiting for the director."));
    }
    bool agreed = false;
    ASSERT_EQ(0, connector->notifyAboutShutdown(agreed));
    EXPECT_TRUE(agreed && connector->isShuttingDown());
    connector->onLinkLost();
    EXPECT_TRUE(waitReturns(connector));
    ASSERT_EQ(0, connector->shutdownRollBack());
    EXPECT_FALSE(connector->isShuttingDown());

    // A signal given before anyone waits is kept for the wait.
    connector->signalCleanUp();
    EXPECT_TRUE(waitReturns(connector));
}

// In a child: the clean-up closes the process's connector queue for good.
TEST(ShutdownNegotiationTest, AStopBlockOvertakesWaitingQueriesWhichAreNeverRun) {
    testing_util::runInChild([] {
        OrkLumConnector* connector = OrkLumConnector::instance();
        connector->notifyGetAppInfoQueue(new AdminTask());
        connector->notifyGetSessionInfoQueue(new AdminTask());
        ACE_Message_Block* stop = new ACE_Message_Block(size_t(0), ACE_Message_Block::MB_STOP);
        stop->msg_priority(1);
        ASSERT_NE(-1, connector->msg_queue()->enqueue_prio(stop));
        LogCollector log("ork.OrkLumConnector");
        ASSERT_EQ(0, connector->open());
        connector->wait();
        EXPECT_EQ(2u, connector->msg_queue()->message_count());
        EXPECT_FALSE(log.contains("DEBUG", "KELO_GETAPPINFO processing"));
        // The clean-up drops them and closes the queue: a later query is dropped too.
        EXPECT_TRUE(connector->cleanupSvc());
        EXPECT_EQ(0u, connector->msg_queue()->message_count());
        connector->notifyGetTaskInfoQueue(new AdminTask());
        EXPECT_EQ(0u, connector->msg_queue()->message_count());
    });
}

}  // namespace
