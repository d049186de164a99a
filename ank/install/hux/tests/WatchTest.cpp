// The server's lifecycle and watch loop: hux runs as a real process with
// console_fake as its server on a free port, events going to a file.
#include "ank/install/hux/tests/HuxInstall.h"

#include "ank/install/hux/tests/DaemonReplies.h"

#include "testing/Eventually.h"
#include "testing/FreePort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::freeLoopbackPort;
using testing_util::processRuns;
using testing_util::readFile;
using testing_util::RudkdFake;

namespace {

const char kDebugConf[] = "LOG_LEVEL=DEBUG\nCHECK_INTERVAL=1\nEVENT_LEVEL=INFO\n";

// What the server answers on the port, or "" when nothing does.
std::string ask(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0) {
        const char request[] = "GET / HTTP/1.0\r\n\r\n";
        send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        char buffer[256];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
}

// The text between "<prefix>" and the next ">" in text.
std::string between(const std::string& text, const std::string& prefix) {
    size_t at = text.find(prefix);
    if (at == std::string::npos) return "";
    at += prefix.size();
    return text.substr(at, text.find('>', at) - at);
}

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = freeLoopbackPort();
        install.writeServerXmlPort(port);
        install.installServer();
        install.enableEvents();
        install.useDaemon(daemon.address(), daemon.port());
    }

    // Starts hux and waits until it watches the server.
    void startWatching(const std::string& conf) {
        install.writeHuxConf(conf);
        hux = install.start();
        ASSERT_TRUE(eventually([&] { return install.log().find("WEB service is started.") != std::string::npos; },
                               60000))
            << install.log();
    }

    void waitPasses(int passes) {
        ASSERT_TRUE(eventually([&] { return countOf(install.log(), "child_pid is ") >= passes; }, 60000))
            << install.log();
    }

    // Kills the server from outside: hux's next probe fails.
    int killServerAndWait() {
        const int server = install.serverPid();
        EXPECT_GT(server, 0);
        if (server > 0) kill(server, SIGKILL);
        int status = hux->wait(60000);
        EXPECT_FALSE(processRuns(server)) << "the server is left behind";
        return status;
    }

    int port = 0;
    RudkdFake daemon{acceptingScript()};
    HuxInstall install;
    std::unique_ptr<ChildProcess> hux;
};

TEST_F(WatchTest, ProbesEachPassAndReportsTheServerDown) {
    install.env()["ANKSC_INSTANCE_SEQNO"] = "7";
    startWatching(kDebugConf);
    ASSERT_TRUE(eventually([&] { return countOf(readFile(install.catalinaOut()), "request ") >= 2; }, 60000));

    // Every request the server saw is exactly the probe; the server wrote
    // each line on its standard output and its standard error.
    std::istringstream lines(readFile(install.catalinaOut()));
    std::map<int, int> timesSeen;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("request ", 0) != 0) continue;
        const int number = std::atoi(line.c_str() + 8);
        ++timesSeen[number];
        EXPECT_EQ("request " + std::to_string(number) + ": get /corvane HTTP/1.0\\n\\n", line);
    }
    for (const auto& [number, times] : timesSeen) EXPECT_EQ(2, times) << number;
    EXPECT_NE(std::string::npos, readFile(install.catalinaOut()).find("console_fake started on port"));

    const std::string host = between(install.events(), "Web server start up on host: <");
    EXPECT_FALSE(host.empty()) << install.events();
    EXPECT_NE(std::string::npos,
              install.events().find("with port: <" + std::to_string(port) + "> in cluster <cl1>"));

    // Opened, asked the cluster's name, registered the console's URL.
    const auto messages = daemon.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(0, messages[0].opCode());
    EXPECT_EQ(4, messages[1].opCode());
    const Registration reg = decodeRegistration(messages[1]);
    ASSERT_TRUE(reg.decoded);
    EXPECT_EQ("GUIURL_7", reg.name);
    EXPECT_EQ("http://" + host + ":" + std::to_string(port) + "/corvane", reg.description);
    EXPECT_EQ(6, reg.flags);
    EXPECT_EQ(0, reg.timeToLive);

    EXPECT_EQ(1, killServerAndWait());
    const std::string events = install.events();
    EXPECT_EQ(1, countOf(events, " GUI_EXIT "));
    EXPECT_NE(std::string::npos, events.find("Web Server on host <" + host + "> in cluster <cl1> is Down."));
    ASSERT_TRUE(daemon.waitMessages(6, 1));
    EXPECT_NE(std::string::npos, daemon.messages(6)[0].body.find("GUIURL_7"));
    const std::string log = install.log();
    EXPECT_NE(std::string::npos, log.find("child process " + std::to_string(install.serverPid()) + " is killed"));
    EXPECT_NE(std::string::npos, log.find("Trigger Event SYS_GUI_SERVER_DOWN"));
    EXPECT_NE(std::string::npos, log.find("trigger Event SYS_GUI_SERVER_UP"));
    EXPECT_NE(std::string::npos, log.find("get cluster name: cl1"));
    EXPECT_NE(std::string::npos, log.find("client register OK."));
    EXPECT_NE(std::string::npos, log.find("GUIURL is unregistered from ANK"));
}

TEST_F(WatchTest, PortAlreadyAnsweringStartsNoServer) {
    const std::string otherMarker = install.top() + "/other.pid";
    ChildProcess other({CONSOLE_FAKE, "-config", install.guiConfDir() + "/server.xml"},
                       {{"CONSOLE_FAKE_MARKER", otherMarker}});
    ASSERT_TRUE(eventually([&] { return !ask(port).empty(); }, 30000));
    install.writeHuxConf(kDebugConf);
    EXPECT_EQ(1, install.run());
    EXPECT_NE(std::string::npos,
              install.log().find("HTTP listen port :" + std::to_string(port) + " is occupied, please clean up"))
        << install.log();
    EXPECT_EQ(0, install.serverPid()) << "a server was started";
    EXPECT_TRUE(install.events().empty());
}

// A server that stops answering ends hux after one GUI_EXIT.
TEST_F(WatchTest, ServerThatStopsAnswering) {
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        const char* logged;
    } cases[] = {
        {"never answers", "CONSOLE_FAKE_SILENT", "1", "childHeartbeat: child has no reply"},
        {"dies after two requests", "CONSOLE_FAKE_DIE_AFTER", "2", "Can not connect to child. connect() failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HuxInstall run;
        const int runPort = freeLoopbackPort();
        run.writeServerXmlPort(runPort);
        run.installServer();
        run.enableEvents();
        run.useDaemon(daemon.address(), daemon.port());
        run.env()[c.variable] = c.value;
        run.writeHuxConf(kDebugConf);
        EXPECT_EQ(1, run.run());
        EXPECT_EQ(1, countOf(run.events(), " GUI_EXIT "));
        EXPECT_NE(std::string::npos, run.log().find(c.logged));
        EXPECT_FALSE(processRuns(run.serverPid()));
    }
}

TEST_F(WatchTest, HighWaterEventsInEveryPassAtTheMark) {
    startWatching(std::string(kDebugConf) + "MEM_HIGH_MARK=0.0\nCPU_HIGH_MARK=0.0\n");
    waitPasses(3);
    EXPECT_EQ(1, killServerAndWait());
    const std::string log = install.log();
    const std::string events = install.events();
    // The pass that found the server gone logs no sample.
    const int passes = countOf(log, "child_pid is ");
    EXPECT_GE(passes, 3);
    EXPECT_EQ(passes, countOf(events, " GUI_MEM_HIGH "));
    EXPECT_EQ(passes, countOf(events, " GUI_CPU_HIGH "));
    EXPECT_NE(std::string::npos, events.find("reached its high water mark <0.0M> on host <"));
    EXPECT_NE(std::string::npos, events.find("Web server CPU usage <"));
    EXPECT_NE(std::string::npos, log.find("Generate Event: SYS_GUI_MEMORY_HI_WATER_MARK <memory usage="));
    EXPECT_NE(std::string::npos, log.find("Generate Event: SYS_GUI_CPU_HI_WATER_MARK <CPU usage="));
}

TEST_F(WatchTest, DefaultMemoryMarkIsShownAsInTheTable) {
    install.env()["CONSOLE_FAKE_HOLD_MB"] = "120";
    startWatching(std::string(kDebugConf) + "CPU_HIGH_MARK=100.0\n");
    ASSERT_TRUE(eventually([&] { return install.events().find(" GUI_MEM_HIGH ") != std::string::npos; }, 60000));
    EXPECT_NE(std::string::npos, install.events().find("reached its high water mark <100.0M>"));
    EXPECT_EQ(1, killServerAndWait());
}

TEST_F(WatchTest, EventsOffStillLogsThePasses) {
    install.env()["ANK_EVENT_PLUGIN"] = "";
    install.env()["ANK_SEC_CONF"] = "";
    startWatching(std::string(kDebugConf) + "MEM_HIGH_MARK=0.0\nCPU_HIGH_MARK=0.0\n");
    waitPasses(2);
    EXPECT_EQ(1, killServerAndWait());
    EXPECT_FALSE(testing_util::fileExists(install.eventFile()));
    const std::string log = install.log();
    EXPECT_NE(std::string::npos, log.find("ankconf_loadeventplug() failed"));
    EXPECT_EQ(std::string::npos, log.find("Generate Event"));
}

// catalina.out cannot be opened and the server writes 50 MB at its start:
// the passes still wait and read the output, so the server is not blocked.
TEST_F(WatchTest, UnwritableOutputFileStillPacesAndDrains) {
    ASSERT_EQ(0, mkdir(install.catalinaOut().c_str(), 0755));
    install.env()["CONSOLE_FAKE_MB"] = "50";
    startWatching(kDebugConf);
    const size_t started = install.log().find("WEB service is started.");
    std::this_thread::sleep_for(std::chrono::seconds(5));  // five check intervals
    const std::string log = install.log().substr(started);
    EXPECT_LE(countOf(log, "Entering childHeartbeat"), 6);
    EXPECT_NE(std::string::npos, log.find("failed to open log file: " + install.catalinaOut()));
    EXPECT_NE(std::string::npos, ask(port).find("HTTP/1.0 200 OK\r\n\r\nok"));
    EXPECT_EQ(1, killServerAndWait());
}

}  // namespace
