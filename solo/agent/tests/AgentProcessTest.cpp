#include "solo/agent/tests/AgentStack.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <poll.h>
#include <arpa/inet.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace agent_test;

TEST_F(AgentStackTest, HelpPrintsTheUsageTextAndExitsZero) {
    const std::string p = LOCALAGENT;
    const std::string usage =
        "Usage: " + p + " [options]\n"
        "       " + p + " -h\n"
        "       " + p + " -V\n"
        "       " + p + " [-x] [-q] [-e] [-s] [slocal] [-c <rud_resource.conf>] [-w <wait_time>] "
        "[-l <log.property.file>]\n"
        "       " + p + " -u\n"
        "\n"
        "       options:\n"
        "       -x                      to skip LUM startup\n"
        "       -q                      to skip BAX startup\n"
        "       -e                      to skip WEBGUI startup\n"
        "       -s                      to stop all agents\n"
        "       -slocal                 to stop local agent\n"
        "       -c <rud_resource.conf>  Voralis Solo rud_resource.conf file\n"
        "       -w <wait_time>          seconds to wait for Voralis Solo Windows service to start before failing \n"
        "       -l <log.property.file>  specify log4j property file\n"
        "       -u                      get WEBGUI URL\n"
        "\n";
    for (const char* word : {"-h", "--help"}) {
        startAgent({word});
        EXPECT_EQ(0, agent->wait()) << word;
        EXPECT_EQ(usage, readFile(output)) << word;
    }
    startAgent({"-V"});
    EXPECT_EQ(0, agent->wait());
    EXPECT_TRUE(testing_util::regexMatch(readFile(output), testing_util::Regex("Voralis 4\\.0\\.0\\.100654, [A-Z][a-z]{2} [ 0-9]\\d \\d{4}\n")))
        << readFile(output);
}

TEST_F(AgentStackTest, LaunchesDirectorAndRepositoryWithTheirPortsInOrder) {
    std::string lum = standIn("lum");
    std::string bax = standIn("bax");
    writeConf("LUM_ADMIN:7101:localhost:${ANK_TOP}/bin/lum -admin\n"
              "LUM_SDK:7102:localhost\n"
              "BAX:7103:" + hostName() + ":${ANK_TOP}/bin/bax\n"
              "WEBGUI:7104:localhost:startguiservice\n");
    startServingAgent({"-e"});

    std::string lumOut = recorded(lum);
    EXPECT_NE(std::string::npos, lumOut.find("\nLUM_ADMIN_PORT=7101\n"));
    EXPECT_NE(std::string::npos, lumOut.find("\nLUM_SDK_PORT=7102\n"));
    EXPECT_EQ(std::string::npos, lumOut.find("REPOSITORY_SERVICE_PORT="));
    EXPECT_NE(std::string::npos, lumOut.find("\narg=-admin\n"));
    EXPECT_NE(std::string::npos, lumOut.find("\ncwd=" + home.file("work") + "\n"));
    std::string baxOut = recorded(bax);
    for (const char* line : {"\nLUM_ADMIN_PORT=7101\n", "\nLUM_SDK_PORT=7102\n", "\nREPOSITORY_SERVICE_PORT=7103\n"})
        EXPECT_NE(std::string::npos, baxOut.find(line)) << line;
    EXPECT_EQ(std::string::npos, baxOut.find("WEBGUI_SERVICE_PORT="));

    // Every host line names this host: only loopback peers can reach the agent.
    EXPECT_EQ("127.0.0.1", agent_test::listeningAddress(port));
    EXPECT_TRUE(eventually([&] { return readFile(output).find(text(70067)) != std::string::npos; }))
        << readFile(output);

    // An orderly stop ends the daemons the agent started.
    pid_t lumPid = recordedPid(lum);
    pid_t baxPid = recordedPid(bax);
    kill(agent->pid(), SIGTERM);
    EXPECT_EQ(0, agent->wait());
    EXPECT_FALSE(processRuns(lumPid));
    EXPECT_FALSE(processRuns(baxPid));
}

TEST_F(AgentStackTest, StartsAndKillsContainersByTheirIds) {
    writeConf("");
    startServingAgent({"-x", "-q", "-e"});

    EXPECT_EQ("Y", request(port, "start:C1:/bin/sleep 300"));
    // The answer may come before the child has replaced its image with sleep.
    std::vector<pid_t> sleepers;
    ASSERT_TRUE(eventually([&] {
        sleepers = childrenRunning(agent->pid(), "/bin/sleep 300");
        return sleepers.size() == 1;
    }));
    EXPECT_EQ(home.file("work"), link("/proc/" + std::to_string(sleepers[0]) + "/cwd"));
    EXPECT_EQ(sleepers[0], getsid(sleepers[0])) << "a container is detached";

    // A second start under a recorded id is refused before anything runs.
    EXPECT_EQ("N", request(port, "start:C1:/bin/sleep 301"));
    EXPECT_TRUE(childrenRunning(agent->pid(), "/bin/sleep 301").empty());

    EXPECT_EQ("Y", request(port, "kill:C1:"));
    EXPECT_TRUE(eventually([&] { return !processRuns(sleepers[0]); }));
    EXPECT_EQ("N", request(port, "kill:C1:"));

    EXPECT_EQ("N", request(port, "start:C2:/no/such/program -a"));
    writeFile(home.file("not-executable"), "data");
    EXPECT_EQ("N", request(port, "start:C3:" + home.file("not-executable")));

    // Everything after the second ':' is the command line, ':' included.
    std::string recorder = standIn("recorder");
    EXPECT_EQ("Y", request(port, "start:C4:" + recorder + " a:b \"c d\""));
    std::string out = recorded(recorder);
    EXPECT_NE(std::string::npos, out.find("\narg=a:b\narg=c d\n")) << out;
    EXPECT_EQ("Y", request(port, "kill:C4")) << "kill without its closing ':'";

    // A container that ended by itself is forgotten by its kill, answered "Y".
    // It ends only once it has been recorded: one that ends before the agent
    // has seen it run is refused instead.
    std::string brief = standInUntilReleased("brief");
    EXPECT_EQ("Y", request(port, "start:C5:" + brief));
    pid_t briefPid = recordedPid(brief);
    release(brief);
    EXPECT_TRUE(eventually([&] { return !processRuns(briefPid); }));
    EXPECT_EQ("Y", request(port, "kill:C5:"));
    EXPECT_EQ("N", request(port, "kill:C5:"));

    EXPECT_EQ("", request(port, "status")) << "closed without a reply";
    EXPECT_EQ("", request(port, "Start:C5:/bin/sleep 300")) << "words compare with case";
    EXPECT_EQ("", request(port, "Internal_ShutDown now"));
    EXPECT_EQ("", request(port, ""));
    // A container without an id could never be killed.
    EXPECT_EQ("N", request(port, "start::/bin/sleep 309"));
    EXPECT_TRUE(childrenRunning(agent->pid(), "/bin/sleep 309").empty());
    EXPECT_EQ("Y", request(port, "start:C6:/bin/sleep 302")) << "the agent goes on serving";
    EXPECT_NE(std::string::npos, log().find(vor::formatMessage(70035, "Start").c_str())) << log();
    EXPECT_NE(std::string::npos, log().find(vor::formatMessage(70100, "/bin/sleep 309").c_str())) << log();
}

TEST_F(AgentStackTest, RequestClosedBeforeItsNulStartsNothing) {
    writeConf("");
    startServingAgent({"-x", "-q", "-e"});
    {
        // The client ends its side but holds its socket, so the agent still
        // knows who it is and reads the end of the request.
        Connection connection(port);
        connection.send("start:C1:/bin/sleep 303");
        connection.finishSending();
        EXPECT_TRUE(eventually([&] { return log().find(text(70034)) != std::string::npos; })) << log();
    }
    EXPECT_EQ("Y", request(port, "start:C2:/bin/sleep 304"));
    EXPECT_TRUE(childrenRunning(agent->pid(), "/bin/sleep 303").empty());
}

TEST_F(AgentStackTest, SilentOrEndlessClientIsCutOffAndOthersAreServed) {
    writeConf("");
    startServingAgent({"-x", "-q", "-e"},
                      {{"KELO_AGENT_REQUEST_TIMEOUT", "1"}, {"KELO_AGENT_REQUEST_MAX_LENGTH", "64"}});
    Connection silent(port);
    ASSERT_TRUE(silent.connected());
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ("Y", request(port, "start:C1:/bin/sleep 305"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    bool closed = false;
    EXPECT_EQ("", silent.readUntilClosed(30000, closed));
    EXPECT_TRUE(closed) << "the silent connection is closed by the agent";

    Connection endless(port);
    endless.send(std::string(200, 'a'));
    EXPECT_EQ("", endless.readUntilClosed(30000, closed));
    EXPECT_TRUE(closed) << "a request past the length cap is closed without a reply";
    EXPECT_EQ("N", request(port, "kill:unknown:"));
    // Each is logged with the limit it broke.
    EXPECT_TRUE(eventually([&] {
        return log().find("within 1 seconds (KELO_AGENT_REQUEST_TIMEOUT)") != std::string::npos &&
               log().find("limit of 64 bytes (KELO_AGENT_REQUEST_MAX_LENGTH)") != std::string::npos;
    })) << log();
}

TEST_F(AgentStackTest, IdleConnectionsHoldUpNoOtherClient) {
    writeConf("");
    // Idle clients are given a minute: one the agent waited for would hold the others up that long.
    startServingAgent({"-x", "-q", "-e"}, {{"KELO_AGENT_REQUEST_TIMEOUT", "60"}});
    // Two clients that never finish their requests.
    Connection idle1(port);
    Connection idle2(port);
    idle1.send("start:I1");
    idle2.send("start:I2:/bin/sleep");
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ("Y", request(port, "start:C1:/bin/sleep 314"));
    EXPECT_EQ("Y", request(port, "kill:C1:"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "answered at once";
    // The idle ones are still open and are answered once they finish.
    idle2.send(std::string(" 315") + '\0');
    bool closed = false;
    EXPECT_EQ("Y", idle2.readUntilClosed(30000, closed));
    EXPECT_EQ("N", request(port, "kill:I1:")) << "I1 never started";
}

// A process the root test turns into nobody, which connects and sends a
// request, then reports what came back: 0 closed without a reply, 1 a reply,
// 2 no close within 5 seconds, 3 no connection.
int requestAsNobody(int port, const std::string& text) {
    const std::string request = text + '\0';
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(4);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) _exit(3);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) _exit(2);
        char reply;
        _exit(recv(fd, &reply, 1, 0) > 0 ? 1 : 0);
    }
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(AgentStackTest, ConnectionOfAnotherUserIsClosedWithoutAnAnswer) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as nobody";
    writeConf("");
    startServingAgent({"-x", "-q", "-e"});
    EXPECT_EQ(0, requestAsNobody(port, "start:N1:/bin/sleep 327"));
    EXPECT_TRUE(childrenRunning(agent->pid(), "/bin/sleep 327").empty());
    EXPECT_TRUE(eventually([&] { return log().find("the user of its socket (65534)") != std::string::npos; }))
        << log();
    EXPECT_EQ("Y", request(port, "start:N2:/bin/sleep 328")) << "the agent's own user is served";
}

// How a container is ended: by its kill, or by the agent's shutdown.
enum class Ending { Kill, Shutdown };

class ContainerTreeTest : public AgentStackTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ContainerTreeTest, EndsEveryProcessTheContainerStarted) {
    writeConf("");
    startServingAgent({"-x", "-q", "-e"});
    const int base = GetParam() == Ending::Kill ? 340 : 350;
    auto sleep = [&](int offset) { return "sleep " + std::to_string(base + offset); };
    // Containers run in the work folder, and their processes stay there.
    const std::string work = home.file("work");
    // A grandchild in the container's group; one that left the group (its
    // own session) while its parent runs; one whose parent has gone (now
    // init's) but that is still in the group.
    const std::vector<std::string> commands = {
        "/bin/sh -c \"" + sleep(1) + "; true\"",
        "/bin/sh -c \"setsid " + sleep(2) + " & " + sleep(3) + "; true\"",
        "/bin/sh -c \"(" + sleep(4) + " &); " + sleep(5) + "; true\"",
    };
    for (size_t i = 0; i < commands.size(); ++i)
        ASSERT_EQ("Y", request(port, "start:T" + std::to_string(i) + ":" + commands[i])) << commands[i];
    for (int offset = 1; offset <= 5; ++offset)
        ASSERT_TRUE(eventually([&] { return processesRunning(sleep(offset), work).size() == 1; })) << sleep(offset);
    std::vector<pid_t> grandchildren;
    for (int offset = 1; offset <= 5; ++offset) grandchildren.push_back(processesRunning(sleep(offset), work)[0]);

    if (GetParam() == Ending::Kill) {
        for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ("Y", request(port, "kill:T" + std::to_string(i) + ":"));
    } else {
        EXPECT_EQ("", request(port, "Internal_ShutDown"));
        EXPECT_EQ(0, agent->wait());
    }
    for (pid_t pid : grandchildren) EXPECT_TRUE(eventually([&] { return !processRuns(pid); })) << pid;
}

INSTANTIATE_TEST_SUITE_P(Endings, ContainerTreeTest, ::testing::Values(Ending::Kill, Ending::Shutdown),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return info.param == Ending::Kill ? "Kill" : "Shutdown";
                         });

TEST_F(AgentStackTest, TakenPortEndsTheAgentBeforeAnythingIsLaunched) {
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(taken, 1));
    std::string lum = standIn("lum");
    writeConf("LUM_ADMIN:7101:localhost:" + lum + "\nLUM_SDK:7102:localhost\n");
    startAgent({"-q", "-e", "-c", conf});
    EXPECT_EQ(253, agent->wait());
    close(taken);
    EXPECT_NE(std::string::npos, readFile(output).find(text(70069)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fileExists(lum + ".out")) << "nothing was spawned";
}

struct BadLaunch {
    const char* services;
    int32_t message;
};

void PrintTo(const BadLaunch& c, std::ostream* out) { *out << "message " << c.message; }

class BadLaunchTest : public AgentStackTest, public ::testing::WithParamInterface<BadLaunch> {};

TEST_P(BadLaunchTest, StopsTheAgentWithTheLaunchMessage) {
    writeConf(GetParam().services);
    startAgent({"-c", conf});
    EXPECT_EQ(255, agent->wait());
    EXPECT_NE(std::string::npos, readFile(output).find(text(GetParam().message))) << readFile(output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLaunchTest,
    ::testing::Values(BadLaunch{"LUM_ADMIN:7101:localhost:/no/such/lum\nLUM_SDK:7102:localhost\n", 70031},
                      BadLaunch{"LUM_ADMIN:7101:localhost\nLUM_SDK:7102:localhost\n", 70063},
                      BadLaunch{"LUM_ADMIN:7101:localhost:/bin/sleep 30\n", 70025},
                      BadLaunch{"LUM_ADMIN:7101:otherhost:/bin/sleep 30\nLUM_SDK:7102:otherhost\n"
                                "BAX:7103:localhost:\n",
                                70062}));

TEST_F(AgentStackTest, RejectedResourceFileIsReported) {
    writeFile(conf, "AGENT:" + std::to_string(port) + ":localhost:1:4:Linux64:1.0\nLUM:1:h\n");
    startAgent({"-c", conf});
    EXPECT_EQ(255, agent->wait());
    std::string out = readFile(output);
    EXPECT_NE(std::string::npos, out.find("unknown type word: LUM:1:h")) << out;
    EXPECT_NE(std::string::npos, out.find(text(70069)));

    startAgent({"-c", home.file("conf/missing.conf")});
    EXPECT_EQ(255, agent->wait());
    EXPECT_NE(std::string::npos, readFile(output).find("missing.conf cannot be opened"));
}

TEST_F(AgentStackTest, ConsoleScriptIsStartedInItsFolderWithItsPort) {
    std::string folder = home.file("gui/1.2/tomcat/bin");
    ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
    writeFile(folder + "/startguiservice.sh",
              "#!/bin/sh\necho \"console script in $(pwd) on port $WEBGUI_SERVICE_PORT\"\nexec sleep 600\n");
    chmod((folder + "/startguiservice.sh").c_str(), 0755);
    writeConf("WEBGUI:7104:localhost:startguiservice\n");
    startServingAgent({"-x", "-q"});
    EXPECT_TRUE(eventually([&] { return readFile(output).find(text(70092)) != std::string::npos; }));
    EXPECT_TRUE(eventually([&] {
        return readFile(output).find("console script in " + folder + " on port 7104") != std::string::npos;
    })) << readFile(output);
    kill(agent->pid(), SIGTERM);
    EXPECT_EQ(0, agent->wait());
}

TEST(AgentCatalogueTest, EveryAgentMessageHasAText) {
    KeloI18n::instance()->init(0, nullptr);
    std::ifstream in(AGENT_MESSAGES_HEADER);
    std::stringstream content;
    content << in.rdbuf();
    std::string source = content.str();
    testing_util::Regex id("\\b(70\\d{3})\\b");
    std::set<int> ids;
    for (const auto& m : testing_util::regexFindAll(source, id)) ids.insert(std::stoi(m[1]));
    ASSERT_GT(ids.size(), 50u);
    for (int messageId : ids) {
        ACE_CString text;
        EXPECT_EQ(0, KeloI18n::instance()->i18n(messageId, text)) << messageId;
    }
}

}  // namespace
