#include "AgentClient.h"
#include "ChildProcess.h"
#include "FreePort.h"
#include "KeloI18n.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <thread>
#include <unistd.h>

namespace {

using agent_test::Connection;
using agent_test::request;
using testing_util::ChildProcess;
using testing_util::TempDir;
using testing_util::fileExists;
using testing_util::readFile;
using testing_util::writeFile;

const std::string NUL(1, '\0');

bool eventually(const std::function<bool()>& condition, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

bool processExists(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return !stat.empty() && close != std::string::npos && stat[close + 2] != 'Z';
}

std::string link(const std::string& path) {
    char buffer[4096];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? "" : std::string(buffer, static_cast<size_t>(n));
}

// Live children of a process whose command line (arguments joined by blanks) is the given text.
std::vector<pid_t> childrenRunning(pid_t parent, const std::string& commandLine) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid != parent || state == "Z") continue;
        std::string cmdline = readFile("/proc/" + std::to_string(pid) + "/cmdline");
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        if (!cmdline.empty()) cmdline.pop_back();
        if (cmdline == commandLine) found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// The catalogue text of an agent message, as the agent prints it.
std::string text(int32_t id) { return vor::messageText(id).c_str(); }

// A KELO_HOME with a resource file and stand-in programs, and the agent run on it.
class AgentStackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    void SetUp() override {
        mkdir(home.file("logs").c_str(), 0755);
        mkdir(home.file("conf").c_str(), 0755);
        mkdir(home.file("bin").c_str(), 0755);
    }

    // A program that records its folder, arguments and environment in
    // <path>.out, then runs until it is ended (or ends after `life` seconds).
    std::string standIn(const std::string& name, const std::string& life = "300") {
        std::string path = home.file("bin/" + name);
        writeFile(path, "#!/bin/sh\n"
                        "{ echo \"pid=$$\"; echo \"cwd=$(pwd)\"; for a in \"$@\"; do echo \"arg=$a\"; done; env; } "
                        "> \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n"
                        "exec sleep " + life + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    std::string recorded(const std::string& path) {
        EXPECT_TRUE(eventually([&] { return fileExists(path + ".out"); })) << path;
        return readFile(path + ".out");
    }

    pid_t recordedPid(const std::string& path) {
        std::smatch m;
        std::string out = recorded(path);
        return std::regex_search(out, m, std::regex("pid=(\\d+)")) ? std::stoi(m[1]) : -1;
    }

    void writeConf(const std::string& services) {
        writeFile(conf, "# test stack\nAGENT:" + std::to_string(port) + ":localhost:1:4:Linux64:1.0\n" + services);
    }

    void startAgent(std::vector<std::string> options, std::map<std::string, std::string> env = {}) {
        std::vector<std::string> argv = {LOCALAGENT};
        argv.insert(argv.end(), options.begin(), options.end());
        env["KELO_HOME"] = home.path();
        agent = std::make_unique<ChildProcess>(argv, env, "", output);
    }

    void startServingAgent(std::vector<std::string> options, std::map<std::string, std::string> env = {}) {
        options.push_back("-c");
        options.push_back(conf);
        startAgent(options, env);
        ASSERT_TRUE(agent_test::waitForListener(port)) << readFile(output);
    }

    std::string log() { return readFile(home.file("logs/agent." + hostName() + ".log")); }

    static std::string hostName() {
        char name[256] = "";
        gethostname(name, sizeof name);
        return name;
    }

    TempDir home;
    int port = testing_util::freeLoopbackPort();
    std::string conf = home.file("conf/rud_resource.conf");
    std::string output = home.file("agent.out");
    std::unique_ptr<ChildProcess> agent;
};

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
    for (const char* option : {"-h", "-Z", "-c"}) {
        startAgent({option});
        EXPECT_EQ(0, agent->wait(10000)) << option;
        EXPECT_EQ(usage, readFile(output)) << option;
    }
    startAgent({"-V"});
    EXPECT_EQ(0, agent->wait(10000));
    EXPECT_TRUE(std::regex_match(readFile(output), std::regex("Voralis 4\\.0\\.0\\.100654, [A-Z][a-z]{2} [ 0-9]\\d \\d{4}\n")))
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
    EXPECT_EQ(0, agent->wait(15000));
    EXPECT_FALSE(processExists(lumPid));
    EXPECT_FALSE(processExists(baxPid));
}

TEST_F(AgentStackTest, StartsAndKillsContainersByTheirIds) {
    writeConf("");
    startServingAgent({"-x", "-q", "-e"});

    EXPECT_EQ("Y", request(port, "start:C1:/bin/sleep 300"));
    std::vector<pid_t> sleepers = childrenRunning(agent->pid(), "/bin/sleep 300");
    ASSERT_EQ(1u, sleepers.size());
    EXPECT_EQ(home.file("work"), link("/proc/" + std::to_string(sleepers[0]) + "/cwd"));
    EXPECT_EQ(sleepers[0], getsid(sleepers[0])) << "a container is detached";

    // A second start under a recorded id is refused before anything runs.
    EXPECT_EQ("N", request(port, "start:C1:/bin/sleep 301"));
    EXPECT_TRUE(childrenRunning(agent->pid(), "/bin/sleep 301").empty());

    EXPECT_EQ("Y", request(port, "kill:C1:"));
    EXPECT_FALSE(processExists(sleepers[0]));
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
    std::string brief = standIn("brief", "0.1");
    EXPECT_EQ("Y", request(port, "start:C5:" + brief));
    recorded(brief);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ("Y", request(port, "kill:C5:"));
    EXPECT_EQ("N", request(port, "kill:C5:"));

    EXPECT_EQ("", request(port, "status")) << "closed without a reply";
    EXPECT_EQ("", request(port, "Start:C5:/bin/sleep 300")) << "words compare with case";
    EXPECT_EQ("", request(port, "Internal_ShutDown now"));
    EXPECT_EQ("", request(port, ""));
    EXPECT_EQ("Y", request(port, "start:C6:/bin/sleep 302")) << "the agent goes on serving";
    EXPECT_NE(std::string::npos, log().find(vor::formatMessage(70035, "Start").c_str())) << log();
}

TEST_F(AgentStackTest, RequestClosedBeforeItsNulStartsNothing) {
    writeConf("");
    startServingAgent({"-x", "-q", "-e"});
    {
        Connection connection(port);
        connection.send("start:C1:/bin/sleep 303");
    }
    EXPECT_TRUE(eventually([&] { return log().find(text(70034)) != std::string::npos; })) << log();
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
    EXPECT_EQ("", silent.readUntilClosed(5000, closed));
    EXPECT_TRUE(closed) << "the silent connection is closed by the agent";

    Connection endless(port);
    endless.send(std::string(200, 'a'));
    EXPECT_EQ("", endless.readUntilClosed(5000, closed));
    EXPECT_TRUE(closed) << "a request past the length cap is closed without a reply";
    EXPECT_EQ("N", request(port, "kill:unknown:"));
}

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
    EXPECT_EQ(253, agent->wait(15000));
    close(taken);
    EXPECT_NE(std::string::npos, readFile(output).find(text(70069)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fileExists(lum + ".out")) << "nothing was spawned";
}

TEST_F(AgentStackTest, DirectorEndingByItselfEndsTheStack) {
    std::string lum = standIn("lum", "1");
    std::string bax = standIn("bax");
    writeConf("LUM_ADMIN:7101:localhost:" + lum + "\nLUM_SDK:7102:localhost\nBAX:7103:localhost:" + bax + "\n");
    startServingAgent({"-e"});
    EXPECT_EQ("Y", request(port, "start:C1:/bin/sleep 306"));
    pid_t baxPid = recordedPid(bax);
    std::vector<pid_t> sleepers = childrenRunning(agent->pid(), "/bin/sleep 306");
    ASSERT_EQ(1u, sleepers.size());
    EXPECT_EQ(255, agent->wait(20000));
    EXPECT_NE(std::string::npos, readFile(output).find(text(70064))) << readFile(output);
    EXPECT_FALSE(processExists(baxPid));
    EXPECT_FALSE(processExists(sleepers[0]));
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
    EXPECT_EQ(255, agent->wait(15000));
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
    EXPECT_EQ(255, agent->wait(15000));
    std::string out = readFile(output);
    EXPECT_NE(std::string::npos, out.find("unknown type word: LUM:1:h")) << out;
    EXPECT_NE(std::string::npos, out.find(text(70069)));

    startAgent({"-c", home.file("conf/missing.conf")});
    EXPECT_EQ(255, agent->wait(15000));
    EXPECT_NE(std::string::npos, readFile(output).find("missing.conf cannot be opened"));
}

// Tools of the program that other parts of the system provide are reported, not run.
TEST_F(AgentStackTest, StopAndConsoleAddressOptionsReportTheyAreNotAvailable) {
    writeConf("");
    startAgent({"-s", "-c", conf});
    EXPECT_EQ(0, agent->wait(10000));
    EXPECT_NE(std::string::npos, readFile(output).find(text(70006))) << readFile(output);
    startAgent({"-u", "-c", conf});
    EXPECT_EQ(255, agent->wait(10000));
    EXPECT_NE(std::string::npos, readFile(output).find("option -u")) << readFile(output);
}

TEST_F(AgentStackTest, ConsoleStandInIsStartedInItsFolderWithItsPort) {
    std::string folder = home.file("gui/1.2/tomcat/bin");
    ASSERT_EQ(0, system(("mkdir -p '" + folder + "' && cp '" CONSOLE_STANDIN "' '" + folder + "/'").c_str()));
    writeConf("WEBGUI:7104:localhost:startguiservice\n");
    startServingAgent({"-x", "-q"});
    EXPECT_TRUE(eventually([&] { return readFile(output).find(text(70092)) != std::string::npos; }));
    EXPECT_TRUE(eventually([&] { return readFile(output).find("stand-in") != std::string::npos; })) << readFile(output);
    EXPECT_NE(std::string::npos, readFile(output).find("7104"));
    kill(agent->pid(), SIGTERM);
    EXPECT_EQ(0, agent->wait(15000));
}

TEST(AgentCatalogueTest, EveryAgentMessageHasAText) {
    KeloI18n::instance()->init(0, nullptr);
    std::ifstream in(AGENT_MESSAGES_HEADER);
    std::stringstream content;
    content << in.rdbuf();
    std::string source = content.str();
    std::regex id("\\b(70\\d{3})\\b");
    std::set<int> ids;
    for (std::sregex_iterator m(source.begin(), source.end(), id), end; m != end; ++m) ids.insert(std::stoi((*m)[1]));
    ASSERT_GT(ids.size(), 50u);
    for (int messageId : ids) {
        ACE_CString text;
        EXPECT_EQ(0, KeloI18n::instance()->i18n(messageId, text)) << messageId;
    }
}

}  // namespace
