// The pieces of the server's lifecycle that run inside hux, tested in this
// process: the argument splitting, the socket pair, and the ways of ending
// the server (its own child, and an orphan answering on the port).
#include "ank/install/hux/tests/HuxInstall.h"
#include "ank/install/hux/HuxSettings.h"
#include "ank/install/hux/server_child.h"
#include "ank/install/hux/startup.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/TempDir.h"
#include "ank/base/support/rud_log.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::processRuns;
using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

namespace {

TEST(ServerArguments, EntriesSplitAsTheFirstPlatformsParserDid) {
    struct Case {
        std::string entry;
        std::vector<std::string> words;
    } cases[] = {
        {"/jre/bin/java ", {"/jre/bin/java"}},
        {"-Djava.library.path=\"/a b:/c\" ", {"-Djava.library.path=/a b:/c"}},
        {"\"/jre/lib/tools.jar:/t/bin/bootstrap.jar\" ", {"/jre/lib/tools.jar:/t/bin/bootstrap.jar"}},
        {"org.apache.catalina.startup.Bootstrap -config \"/g conf/server.xml\" ",
         {"org.apache.catalina.startup.Bootstrap", "-config", "/g conf/server.xml"}},
        {"\"\" ", {""}},
        {"a\tb  c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        appendEntryWords(c.entry, words);
        EXPECT_EQ(c.words, words) << c.entry;
    }
}

TEST(ServerArguments, EndorsedDirsOptionIsLeftOut) {
    huxSettings.argList = {"/j/bin/java ", "-Xmx1g ", "-Djava.endorsed.dirs=\"/t/common/endorsed\" ", "start "};
    EXPECT_EQ((std::vector<std::string>{"/j/bin/java", "-Xmx1g", "start"}), serverArguments());
}

TEST(SocketPair, StreamPairsOfTheTwoFamiliesOnly) {
    struct Case {
        int family;
        int type;
        int result;
    } cases[] = {{AF_INET, SOCK_STREAM, 0}, {AF_INET6, SOCK_STREAM, 0}, {AF_UNIX, SOCK_STREAM, -1},
                 {AF_INET, SOCK_DGRAM, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family * 100 + c.type);
        int pair[2] = {-1, -1};
        errno = 0;
        ASSERT_EQ(c.result, socketpair_(c.family, c.type, 0, pair));
        if (c.result != 0) {
            EXPECT_EQ(ESOCKTNOSUPPORT, errno);
            continue;
        }
        EXPECT_EQ(FD_CLOEXEC, fcntl(pair[0], F_GETFD) & FD_CLOEXEC);
        ASSERT_EQ(2, write(pair[1], "ok", 2));
        char buffer[4] = "";
        EXPECT_EQ(2, read(pair[0], buffer, sizeof buffer));
        close(pair[0]);
        close(pair[1]);
    }
}

class EndingTheServer : public ::testing::Test {
protected:
    void SetUp() override {
        rud_openlogFile("hux", dir.path().c_str(), 0, "LOG_DEBUG");
        huxSettings.hostName = "localhost";
        huxSettings.webPort = testing_util::freeLoopbackPort();
        huxSettings.checkInterval = 1;
        huxSettings.replyWait = 1;
        huxSettings.catalinaHome = dir.file("tomcat");
        huxSettings.stopCommand = huxSettings.catalinaHome + "/bin/catalina.sh stop";
        huxSettings.childPid = 0;
        mkdir(dir.file("tomcat").c_str(), 0755);
        mkdir(dir.file("tomcat/bin").c_str(), 0755);
        writeFile(dir.file("server.xml"), "<Server><Connector port=\"" + std::to_string(huxSettings.webPort) + "\"/></Server>");
    }
    void TearDown() override { rud_closelog(); }

    std::string log() const { return readHuxLog(dir.path()); }

    // console_fake on the port, not a child of hux.
    std::unique_ptr<ChildProcess> startOrphan() {
        auto server = std::make_unique<ChildProcess>(
            std::vector<std::string>{CONSOLE_FAKE, "-config", dir.file("server.xml")},
            std::map<std::string, std::string>{{"CONSOLE_FAKE_MARKER", dir.file("server.pid")}});
        EXPECT_TRUE(eventually([&] { return childHeartbeat() == 1; }, 30000));
        return server;
    }

    void writeStopScript(const std::string& body) {
        const std::string script = dir.file("tomcat/bin/catalina.sh");
        writeFile(script, "#!/bin/sh\n" + body + "\n");
        chmod(script.c_str(), 0755);
    }

    TempDir dir;
};

TEST_F(EndingTheServer, OrphanIsStoppedWithTheStopCommand) {
    auto server = startOrphan();
    writeStopScript("[ \"$1\" = stop ] && kill $(cat '" + dir.file("server.pid") + "')");
    terminateChild();
    EXPECT_EQ(0, childHeartbeat());
    EXPECT_NE(std::string::npos, log().find("stopcommand is " + huxSettings.catalinaHome + "/bin/catalina.sh stop"));
}

TEST_F(EndingTheServer, OrphanThatKeepsAnsweringEndsHux) {
    auto server = startOrphan();
    writeStopScript("exit 0");
    EXPECT_EXIT(stopOrphanServer(), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(std::string::npos, log().find("Cannot shutdown orphan tomcat, exiting"));
}

TEST_F(EndingTheServer, NoServerAnsweringIsLeftAlone) {
    writeStopScript("touch '" + dir.file("ran") + "'");
    stopOrphanServer();
    EXPECT_FALSE(testing_util::fileExists(dir.file("ran")));
}

// A child that ignores SIGTERM is killed after the grace and reaped; a pid
// that is gone is reported.
TEST_F(EndingTheServer, OwnChildIsEndedAndReaped) {
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t stubborn = fork();
    if (stubborn == 0) {
        signal(SIGTERM, SIG_IGN);
        (void)!write(ready[1], "r", 1);
        for (;;) pause();
    }
    char byte;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    close(ready[0]);
    close(ready[1]);
    huxSettings.childPid = stubborn;
    terminateChild();
    EXPECT_EQ(-1, waitpid(stubborn, nullptr, WNOHANG)) << "not reaped";
    EXPECT_NE(std::string::npos, log().find("child process " + std::to_string(stubborn) + " is killed"));

    huxSettings.childPid = 2147483647;  // above any process id
    terminateChild();
    EXPECT_NE(std::string::npos, log().find("OpenProcess() failed, "));
}

}  // namespace
