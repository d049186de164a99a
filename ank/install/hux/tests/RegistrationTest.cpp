// hux and the orchestration kernel daemon: what ends hux before and after
// its registration. hux, the fake daemon and console_fake run as real
// processes.
#include "ank/install/hux/tests/DaemonReplies.h"
#include "ank/install/hux/tests/HuxInstall.h"

#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "ank/base/support/rud_log.h"

#include <gtest/gtest.h>

#include <memory>

using testing_util::eventually;
using testing_util::freeLoopbackPort;
using testing_util::processRuns;
using testing_util::RudkdFake;

namespace {

const char kConf[] = "LOG_LEVEL=DEBUG\nCHECK_INTERVAL=1\nEVENT_LEVEL=INFO\n";

// A fresh installation with the server stand-in and events on.
std::unique_ptr<HuxInstall> installation() {
    auto install = std::make_unique<HuxInstall>();
    install->writeServerXmlPort(freeLoopbackPort());
    install->installServer();
    install->enableEvents();
    install->env()["ANKSC_INSTANCE_SEQNO"] = "7";
    install->writeHuxConf(kConf);
    return install;
}

// The server was started and is ended; hux reported it down once.
void expectStopSequence(const HuxInstall& install) {
    EXPECT_GT(install.serverPid(), 0);
    EXPECT_FALSE(processRuns(install.serverPid())) << "the server is left behind";
    EXPECT_EQ(1, countOf(install.events(), " GUI_EXIT "));
    EXPECT_NE(std::string::npos, install.log().find("child process " + std::to_string(install.serverPid()) + " is killed"));
}

TEST(HuxRegistration, FailuresBeforeWatchingRunTheStopSequence) {
    const std::string refused = rud_strerror(5);
    struct Case {
        const char* name;
        std::string script;  // empty: no daemon listens
        std::vector<std::string> logged;
    } cases[] = {
        {"no daemon", "", {"rud_open failed, cannot contact rudkd"}},
        {"cluster name refused", "0 error status=5\n", {"rud_uname failed: " + refused}},
        {"registration refused",
         "0 reply body=" + unameReplyHex("cl1") + "\n4 error status=5\n",
         {"failed to register GUIURL_7, " + refused, "Failed to register GUIURL: " + refused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto install = installation();
        std::unique_ptr<RudkdFake> daemon;
        if (c.script.empty()) {
            install->useDaemon("127.0.0.1", freeLoopbackPort());
        } else {
            daemon = std::make_unique<RudkdFake>(c.script);
            install->useDaemon(daemon->address(), daemon->port());
        }
        EXPECT_EQ(1, install->run());
        const std::string log = install->log();
        for (const std::string& text : c.logged) EXPECT_NE(std::string::npos, log.find(text)) << text << "\n" << log;
        EXPECT_EQ(std::string::npos, log.find("WEB service is started."));
        expectStopSequence(*install);
    }
}

// The daemon goes away and refuses the client's own re-registration: hux
// opens a new handle and registers again with flags 2; refused again, it
// stops.
TEST(HuxRegistration, RecoveryFailedReopensThenStops) {
    RudkdFake daemon(acceptingScript());
    auto install = installation();
    install->useDaemon(daemon.address(), daemon.port());
    auto hux = install->start();
    ASSERT_TRUE(eventually([&] { return install->log().find("WEB service is started.") != std::string::npos; }, 60000))
        << install->log();
    const size_t before = daemon.messages(4).size();
    // The refusal is the registration answer with a status word.
    daemon.restart("0 reply body=" + unameReplyHex("cl1") + "\n4 reply status=5\n");
    EXPECT_EQ(1, hux->wait(120000));

    const auto registrations = daemon.messages(4);
    ASSERT_GE(registrations.size(), before + 2) << "the client's and hux's registrations after the restart";
    const Registration last = decodeRegistration(registrations.back());
    ASSERT_TRUE(last.decoded);
    EXPECT_EQ("GUIURL_7", last.name);
    EXPECT_EQ(2, last.flags);
    EXPECT_EQ(0, last.timeToLive);
    EXPECT_NE(std::string::npos, install->log().find("failed to register GUIURL_7, " + std::string(rud_strerror(5))));
    expectStopSequence(*install);
}

// The same loss with a daemon that accepts again: the client recovers by
// itself and hux goes on watching.
TEST(HuxRegistration, RecoveredConnectionKeepsWatching) {
    RudkdFake daemon(acceptingScript());
    auto install = installation();
    install->useDaemon(daemon.address(), daemon.port());
    auto hux = install->start();
    ASSERT_TRUE(eventually([&] { return install->log().find("WEB service is started.") != std::string::npos; }, 60000));
    const size_t before = daemon.messages(4).size();
    daemon.restart(acceptingScript());
    ASSERT_TRUE(daemon.waitMessages(4, before + 1, 60000));
    const int passes = countOf(install->log(), "child_pid is ");
    ASSERT_TRUE(eventually([&] { return countOf(install->log(), "child_pid is ") >= passes + 2; }, 60000));
    EXPECT_EQ(before + 1, daemon.messages(4).size()) << "hux registered again although the client recovered";
    EXPECT_TRUE(install->events().find(" GUI_EXIT ") == std::string::npos);
}

}  // namespace
