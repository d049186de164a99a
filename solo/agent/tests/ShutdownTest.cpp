// The agent's shutdown on a running stack of stand-in daemons: the director
// is asked to stop with SIGTERM, the stop programs under <home>/bin and the
// console's stop script run, every recorded process ends, and the agent
// exits, saying so when the stop was asked for.
#include "solo/agent/tests/AgentStack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace agent_test;
using Clock = std::chrono::steady_clock;

// A stop wait no shutdown of these stacks comes near unless a wait runs to its limit.
const int LONG_STOP_WAIT = 30;
const std::map<std::string, std::string> LONG_STOP_WAIT_SETTING = {
    {"KELO_AGENT_STOP_WAIT", std::to_string(LONG_STOP_WAIT)}};

class ShutdownTest : public AgentStackTest {
protected:
    // A stop program in <home>/bin that records its arguments and, when a
    // daemon is named, ends that daemon's stand-in (or runs for `life` seconds).
    std::string stopProgram(const std::string& name, const std::string& daemon, const std::string& life = "0") {
        std::string path = home.file("bin/" + name);
        std::string script = "#!/bin/sh\necho \"$@\" > \"$0.out\"\n";
        if (!daemon.empty()) script += "kill $(sed -n 's/^pid=//p' \"$(dirname \"$0\")/" + daemon + ".out\")\n";
        script += "exec sleep " + life + "\n";
        writeFile(path, script);
        chmod(path.c_str(), 0755);
        return path;
    }

    // A program in <home>/bin that records its pid as standIn does and, on
    // SIGTERM, sends the request to the agent, keeps the answer in
    // <path>.answer and ends with 0: as a daemon that stops has the agent
    // end its own containers.
    std::string requestingOnStop(const std::string& name, const std::string& requestText) {
        const std::string path = home.file("bin/" + name);
        writeFile(path, "#!/bin/bash\n"
                        "echo \"pid=$$\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n"
                        "stop() {\n"
                        "  exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + "\n"
                        "  printf '" + requestText + "\\0' >&3\n"
                        "  head -c 1 <&3 > \"$0.answer\"\n"
                        "  exit 0\n"
                        "}\n"
                        "trap stop TERM\n"
                        "while :; do sleep 0.05; done\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    // Director, repository service and two containers.
    void startStack(std::map<std::string, std::string> env = {}) {
        lum = standIn("lum");
        bax = standIn("bax");
        writeConf("LUM_ADMIN:7101:localhost:" + lum + "\nLUM_SDK:7102:localhost\nBAX:7103:localhost:" + bax + "\n");
        startServingAgent({"-e"}, env);
        ASSERT_EQ("Y", request(port, "start:C1:/bin/sleep 310"));
        ASSERT_EQ("Y", request(port, "start:C2:/bin/sleep 311"));
        started = {recordedPid(lum), recordedPid(bax)};
        for (const char* line : {"/bin/sleep 310", "/bin/sleep 311"})
            for (pid_t pid : childrenRunning(agent->pid(), line)) started.push_back(pid);
        ASSERT_EQ(4u, started.size());
    }

    void expectAllEnded() {
        for (pid_t pid : started) EXPECT_FALSE(processRuns(pid)) << pid;
    }

    std::string lum;
    std::string bax;
    std::vector<pid_t> started;
};

// How the shutdown request reaches the agent.
enum class Sender { Request, StopLocalOption };

class ShutdownRequestTest : public ShutdownTest, public ::testing::WithParamInterface<Sender> {};

TEST_P(ShutdownRequestTest, StopsTheDaemonsEndsEveryRecordedProcessAndExits) {
    // The director is not stopped through a tool that would need a credential.
    std::string keloclose = stopProgram("keloclose", "");
    std::string kelodeploy = stopProgram("kelodeploy", "bax");
    startStack(LONG_STOP_WAIT_SETTING);
    auto begun = Clock::now();
    if (GetParam() == Sender::Request) {
        EXPECT_EQ("", request(port, "Internal_ShutDown")) << "closed without a reply";
    } else {
        ChildProcess stop({LOCALAGENT, "-slocal", "-c", conf}, {{"KELO_HOME", home.path()}}, "",
                          home.file("stop.out"));
        EXPECT_EQ(0, stop.wait(60000));
        EXPECT_NE(std::string::npos, readFile(home.file("stop.out")).find(text(70023)));
    }
    EXPECT_EQ(0, agent->wait(60000));
    EXPECT_LT(Clock::now() - begun, std::chrono::seconds(LONG_STOP_WAIT)) << "no wait ran to its limit";
    EXPECT_FALSE(fileExists(keloclose + ".out"));
    EXPECT_EQ("shutdown\n", readFile(kelodeploy + ".out"));
    expectAllEnded();
    for (int id : {70019, 70113, 70115, 70066}) EXPECT_NE(std::string::npos, log().find(text(id))) << id << log();
    EXPECT_NE(std::string::npos, log().find("Stopping the director (process " + std::to_string(started[0]) + ")."))
        << log();
    EXPECT_NE(std::string::npos, readFile(output).find(text(70115))) << readFile(output);
}

// The director's own stop has the agent end its session managers'
// containers: the agent answers such requests while it waits for the director.
TEST_F(ShutdownTest, ServesTheDirectorsRequestsWhileTheDirectorStops) {
    const std::string director = requestingOnStop("lum", "kill:C1:");
    writeConf("LUM_ADMIN:7101:localhost:" + director + "\nLUM_SDK:7102:localhost\n");
    startServingAgent({"-e", "-q"}, LONG_STOP_WAIT_SETTING);
    ASSERT_EQ("Y", request(port, "start:C1:/bin/sleep 314"));
    started = childrenRunning(agent->pid(), "/bin/sleep 314");
    ASSERT_EQ(1u, started.size());
    recordedPid(director);
    auto begun = Clock::now();
    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    EXPECT_EQ(0, agent->wait(60000));
    EXPECT_LT(Clock::now() - begun, std::chrono::seconds(LONG_STOP_WAIT)) << "the director was not waited out";
    EXPECT_EQ("Y", readFile(director + ".answer"));
    expectAllEnded();
    EXPECT_NE(std::string::npos, log().find(text(70113))) << log();
}

// A container that, told to end, first has the agent end another one (as a
// session manager ends its instance managers): answered while the agent
// waits for the first, which then ends by itself, not at the grace's end.
TEST_F(ShutdownTest, ServesRequestsWhileAContainerEnds) {
    const std::string manager = requestingOnStop("manager", "kill:C2:");
    writeConf("");
    startServingAgent({"-x", "-q", "-e"});
    ASSERT_EQ("Y", request(port, "start:C1:" + manager));
    ASSERT_EQ("Y", request(port, "start:C2:/bin/sleep 316"));
    const std::vector<pid_t> second = childrenRunning(agent->pid(), "/bin/sleep 316");
    ASSERT_EQ(1u, second.size());
    recordedPid(manager);
    EXPECT_EQ("Y", request(port, "kill:C1:"));
    EXPECT_EQ("Y", readFile(manager + ".answer")) << log();
    EXPECT_FALSE(processRuns(second[0]));
    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    EXPECT_EQ(0, agent->wait(60000));
}

// A repository service the agent did not start (-q) is not told to stop,
// though the resource file places it on this host.
TEST_F(ShutdownTest, RepositoryNotStartedIsNotToldToStop) {
    std::string kelodeploy = stopProgram("kelodeploy", "");
    lum = standIn("lum");
    writeConf("LUM_ADMIN:7101:localhost:" + lum + "\nLUM_SDK:7102:localhost\nBAX:7103:localhost:/bin/sleep 30\n");
    startServingAgent({"-e", "-q"});
    started = {recordedPid(lum)};
    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    EXPECT_EQ(0, agent->wait(60000));
    EXPECT_FALSE(fileExists(kelodeploy + ".out"));
    expectAllEnded();
}

// A second shutdown request while the stack stops starts no second shutdown.
TEST_F(ShutdownTest, SecondRequestWhileStoppingIsOnlyClosed) {
    // A director that takes a moment to stop.
    const std::string slow = home.file("bin/slowlum");
    writeFile(slow, "#!/bin/sh\necho \"pid=$$\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n"
                    "trap 'sleep 1; exit 0' TERM\nwhile :; do sleep 0.05; done\n");
    chmod(slow.c_str(), 0755);
    writeConf("LUM_ADMIN:7101:localhost:" + slow + "\nLUM_SDK:7102:localhost\n");
    startServingAgent({"-e", "-q"}, LONG_STOP_WAIT_SETTING);
    started = {recordedPid(slow)};
    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    ASSERT_TRUE(eventually([&] { return log().find("Stopping the director") != std::string::npos; }));
    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    EXPECT_EQ(0, agent->wait(60000));
    expectAllEnded();
    const std::string agentLog = log();
    EXPECT_EQ(agentLog.find(text(70019)), agentLog.rfind(text(70019))) << "one shutdown" << agentLog;
    EXPECT_EQ(agentLog.find(text(70066)), agentLog.rfind(text(70066))) << agentLog;
}

INSTANTIATE_TEST_SUITE_P(Senders, ShutdownRequestTest, ::testing::Values(Sender::Request, Sender::StopLocalOption),
                         [](const ::testing::TestParamInfo<Sender>& info) {
                             return info.param == Sender::Request ? "Request" : "StopLocalOption";
                         });

TEST_F(ShutdownTest, MissingStopProgramsLeaveTheDaemonsToTheRegistryWithoutWaiting) {
    startStack(LONG_STOP_WAIT_SETTING);
    auto begun = Clock::now();
    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    EXPECT_EQ(0, agent->wait(60000));
    EXPECT_LT(Clock::now() - begun, std::chrono::seconds(LONG_STOP_WAIT)) << "no wait ran to its limit";
    expectAllEnded();
}

TEST_F(ShutdownTest, StopProgramThatRunsTooLongIsEndedAndItsDaemonTerminated) {
    std::string kelodeploy = stopProgram("kelodeploy", "", "300");
    startStack({{"KELO_AGENT_STOP_WAIT", "3"}});
    auto begun = Clock::now();
    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    ASSERT_TRUE(eventually([&] { return fileExists(kelodeploy + ".out"); }));
    auto stopProgramSeen = Clock::now();
    EXPECT_EQ(0, agent->wait(60000));
    EXPECT_GE(Clock::now() - begun, std::chrono::seconds(3)) << "the stop program had the stop wait";
    // Waiting for the repository service too would take another 3 seconds.
    EXPECT_LT(Clock::now() - stopProgramSeen, std::chrono::seconds(6))
        << "the repository service is not waited for after the time-out";
    expectAllEnded();
    EXPECT_NE(std::string::npos, readFile(kelodeploy + ".out").find("shutdown"));
}

// The director ending without the agent's request: with status 0 it was
// stopped in order (keloclose asked it) and the stack stops as on request;
// any other end is a failure.
struct DirectorEnd {
    const char* name;
    int directorStatus;
    int agentStatus;
    int message;
    bool asFailure;
};

class DirectorEndTest : public ShutdownTest, public ::testing::WithParamInterface<DirectorEnd> {};

TEST_P(DirectorEndTest, ShutsTheStackDownInOrder) {
    const DirectorEnd& end = GetParam();
    std::string keloclose = stopProgram("keloclose", "");
    std::string kelodeploy = stopProgram("kelodeploy", "bax");
    lum = standInUntilReleased("lum", end.directorStatus);
    bax = standIn("bax");
    writeConf("LUM_ADMIN:7101:localhost:" + lum + "\nLUM_SDK:7102:localhost\nBAX:7103:localhost:" + bax + "\n");
    startServingAgent({"-e"});
    ASSERT_EQ("Y", request(port, "start:C1:/bin/sleep 312"));
    started = childrenRunning(agent->pid(), "/bin/sleep 312");
    started.push_back(recordedPid(bax));
    release(lum);
    EXPECT_EQ(end.agentStatus, agent->wait(60000));
    const std::string said = readFile(output);
    EXPECT_NE(std::string::npos, said.find(text(end.message))) << said;
    EXPECT_EQ(end.agentStatus == 0, said.find(text(70115)) != std::string::npos) << said;
    // Logged at the level the end deserves.
    const std::string agentLog = log();
    const size_t logged = agentLog.find(text(end.message));
    ASSERT_NE(std::string::npos, logged) << agentLog;
    const std::string line = agentLog.substr(agentLog.rfind('\n', logged) + 1, logged - agentLog.rfind('\n', logged));
    EXPECT_NE(std::string::npos, line.find(end.asFailure ? " ERROR " : " INFO ")) << line;
    EXPECT_FALSE(fileExists(keloclose + ".out"));
    EXPECT_EQ("shutdown\n", readFile(kelodeploy + ".out"));
    expectAllEnded();
    EXPECT_NE(std::string::npos, log().find(text(70066)));
}

INSTANTIATE_TEST_SUITE_P(Ends, DirectorEndTest,
                         ::testing::Values(DirectorEnd{"Failed", 3, 255, 70064, true},
                                           DirectorEnd{"Stopped", 0, 0, 70110, false}),
                         [](const ::testing::TestParamInfo<DirectorEnd>& info) { return info.param.name; });

// The web console: its stop script runs from the console folder once the
// console has reached its minimum age, and is given time to finish. Without a
// stop script the agent waits for the console, then ends its descendants and
// the console itself. The minimum age and the wait for a console without a
// stop script (10 seconds each by default) are set short here; a stop script
// is given a long wait, which it does not use up.
class ConsoleShutdownTest : public ShutdownTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConsoleShutdownTest, StopsTheConsoleAfterItsMinimumAge) {
    const bool withStopScript = GetParam();
    const std::string folder = home.file("gui/1.2/tomcat/bin");
    ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
    // A console whose server is a process of its own; its stop script ends
    // that server after a moment, and the console then ends by itself.
    writeFile(folder + "/startguiservice.sh", "#!/bin/sh\nsleep 313 &\necho $! > server.pid\nwait\n");
    chmod((folder + "/startguiservice.sh").c_str(), 0755);
    if (withStopScript) {
        writeFile(folder + "/stopguiservice.sh", "#!/bin/sh\nsleep 0.5\nkill $(cat server.pid) && pwd > stopped\n");
        chmod((folder + "/stopguiservice.sh").c_str(), 0755);
    }
    writeConf("WEBGUI:7104:localhost:startguiservice\n");
    const int minimumAge = 2;
    const int stopWait = withStopScript ? LONG_STOP_WAIT : 2;
    auto begun = Clock::now();
    startServingAgent({"-x", "-q"}, {{"KELO_AGENT_CONSOLE_MIN_AGE", std::to_string(minimumAge)},
                                     {"KELO_AGENT_STOP_WAIT", std::to_string(stopWait)}});
    // The shell creates the file before it writes the number into it.
    ASSERT_TRUE(eventually([&] { return readFile(folder + "/server.pid").find('\n') != std::string::npos; }));
    pid_t server = std::stoi(readFile(folder + "/server.pid"));
    std::vector<pid_t> consoles = childrenRunning(agent->pid(), "/bin/sh " + folder + "/startguiservice.sh");
    ASSERT_EQ(1u, consoles.size());

    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    EXPECT_EQ(0, agent->wait(60000));
    auto took = Clock::now() - begun;
    // With the script: the minimum age; without: the age, then the wait for the console.
    const int expected = withStopScript ? minimumAge : minimumAge + stopWait;
    EXPECT_GE(took, std::chrono::seconds(expected));
    // Short of any wait that runs to its default (10 seconds) or to the script's long limit.
    EXPECT_LT(took, std::chrono::seconds(expected + 8));
    EXPECT_FALSE(processRuns(consoles[0]));
    EXPECT_FALSE(processRuns(server));
    if (withStopScript) {
        EXPECT_EQ(folder + "\n", readFile(folder + "/stopped"));
        EXPECT_NE(std::string::npos, log().find(text(70091).substr(0, 30))) << log();
    } else {
        EXPECT_NE(std::string::npos, readFile(output).find(text(70090))) << readFile(output);
    }
}

INSTANTIATE_TEST_SUITE_P(StopScript, ConsoleShutdownTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Present" : "Missing";
                         });

}  // namespace
