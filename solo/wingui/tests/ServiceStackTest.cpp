// As a new user would: a stack folder laid out by scripts/run.sh, the stack's
// service registered and started through the stand-in manager, then stopped.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/LocalStack.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::readFile;
using testing_util::ScopedEnv;
using testing_util::TempDir;

namespace {

// Processes whose environment names the stack folder as KELO_HOME.
std::vector<std::string> stackProcesses(const std::string& home)
{
    std::vector<std::string> found;
    const std::string wanted = "KELO_HOME=" + home;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream environ("/proc/" + pid + "/environ", std::ios::binary);
        std::string env((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        std::string status = readFile("/proc/" + pid + "/stat");
        bool zombie = status.find(") Z ") != std::string::npos;
        size_t at = env.find(wanted);
        if (!zombie && at != std::string::npos && (at == 0 || env[at - 1] == '\0') &&
            (at + wanted.size() == env.size() || env[at + wanted.size()] == '\0'))
            found.push_back(pid + " " + readFile("/proc/" + pid + "/comm"));
    }
    if (proc)
        closedir(proc);
    return found;
}

// The agent's own liveness check: a connection carrying "status". (A bare
// connect-and-close is a request the agent could not read, logged as an error.)
bool listens(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    if (ok)
        send(fd, "status", sizeof "status", MSG_NOSIGNAL);
    close(fd);
    return ok;
}

// A stack folder laid out by run.sh (its resource file names this machine
// "localhost", as run.sh writes it) on free ports, with the director and the
// repository service (and the console) as programs that only run: the part of the tools under
// test is to bring the stack up and down, not what those do. (run.sh may have
// linked the built programs: the links are replaced.) The agent's port.
int layOutStack(testing_util::LocalStack& stack)
{
    int agentPort = testing_util::freeLoopbackPort();
    auto port = [] { return std::to_string(testing_util::freeLoopbackPort()); };
    testing_util::writeFile(stack.conf(), "AGENT:" + std::to_string(agentPort) + ":localhost:1:4:Linux64:1.0\n" +
                                              "LUM_ADMIN:" + port() + ":localhost:${ANK_TOP}/bin/lum\n" +
                                              "LUM_SDK:" + port() + ":localhost\n" +
                                              "BAX:" + port() + ":localhost:${ANK_TOP}/bin/bax\n" +
                                              "WEBGUI:" + port() + ":localhost:startguiservice\n");
    EXPECT_EQ(stack.layOut(stack.file("layout.out")), 0) << readFile(stack.file("layout.out"));
    for (const char* program : {"bin/lum", "bin/bax", "gui/1.2/tomcat/bin/startguiservice.sh"}) {
        unlink(stack.file(program).c_str());
        testing_util::writeFile(stack.file(program), "#!/bin/sh\nexec sleep 600\n");
        chmod(stack.file(program).c_str(), 0755);
    }
    return agentPort;
}

// The director, the repository service and the console, all stand-ins.
int sleepers(const std::string& home)
{
    int count = 0;
    for (const std::string& p : stackProcesses(home))
        count += p.find(" sleep") != std::string::npos;
    return count;
}

// The agent's log lines at ERROR or above (the agent runs inside the service
// or the panel): an orderly stop leaves none.
std::vector<std::string> agentErrors(const testing_util::LocalStack& stack)
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::vector<std::string> found;
    std::istringstream lines(readFile(stack.file(std::string("logs/agent.") + host + ".log")));
    for (std::string line; std::getline(lines, line);)
        if (line.find(" ERROR ") != std::string::npos || line.find(" FATAL ") != std::string::npos)
            found.push_back(line);
    return found;
}

TEST(ServiceStackTest, ServiceBringsUpAndEndsTheStack)
{
    TempDir sysconf;
    ScopedEnv sysconfEnv("KELO_SYSCONF", sysconf.path().c_str());
    testing_util::LocalStack stack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT);
    int agentPort = layOutStack(stack);
    ASSERT_FALSE(::testing::Test::HasFailure());

    auto run = [&](const std::vector<std::string>& argv) {
        ChildProcess child(argv, {{"KELO_HOME", ""}}, stack.path(), stack.file("tool.out"));
        return child.wait(120000);
    };
    ASSERT_EQ(run({stack.file("bin/keloservice"), "-register", "-top", stack.path()}), 0)
        << readFile(stack.file("tool.out"));
    ASSERT_EQ(run({stack.file("bin/svcctl"), "start", "keloservice.4.0.0"}), 0) << readFile(stack.file("tool.out"));

    EXPECT_TRUE(eventually([&] { return listens(agentPort); }, 60000));
    EXPECT_TRUE(eventually([&] { return sleepers(stack.path()) == 3; }, 60000));
    run({stack.file("bin/svcctl"), "query", "keloservice.4.0.0"});
    EXPECT_EQ(readFile(stack.file("tool.out")), "keloservice.4.0.0 RUNNING\n");

    ASSERT_EQ(run({stack.file("bin/svcctl"), "stop", "keloservice.4.0.0"}), 0) << readFile(stack.file("tool.out"));
    EXPECT_TRUE(eventually([&] { return stackProcesses(stack.path()).empty(); }, 90000));
    for (const std::string& p : stackProcesses(stack.path()))
        ADD_FAILURE() << "still running: " << p;
    EXPECT_TRUE(eventually(
        [&] {
            run({stack.file("bin/svcctl"), "query", "keloservice.4.0.0"});
            return readFile(stack.file("tool.out")) == "keloservice.4.0.0 STOPPED\n";
        },
        60000));
    EXPECT_FALSE(listens(agentPort));
    for (const std::string& line : agentErrors(stack))
        ADD_FAILURE() << line;
    run({stack.file("bin/keloservice"), "-unregister"});
}

// The tray control panel on the same folder, as a new user starts it:
// "-Start" runs the agent inside the panel, Exit stops it and everything it started.
TEST(ServiceStackTest, PanelStartsTheStackInProcessAndExitStopsIt)
{
    TempDir sysconf, ui;
    ScopedEnv sysconfEnv("KELO_SYSCONF", sysconf.path().c_str());
    testing_util::LocalStack stack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT);
    int agentPort = layOutStack(stack);
    ASSERT_FALSE(::testing::Test::HasFailure());

    const std::string title = "Voralis Solo Status (4.0.0)";
    const std::string statePath = ui.file(title + ".state");
    ChildProcess panel({stack.file("bin/kelotray"), "-Start", "-top", stack.path()},
                       {{"KELO_HOME", ""}, {"PLAT_UI_DIR", ui.path()}, {"PLAT_UI_LOG", ui.file("ui.log")},
                        {"DISPLAY", ""}},
                       stack.path(), stack.file("panel.out"));
    auto stateHas = [&](const std::string& line) {
        return eventually([&] { return readFile(statePath).find(line + "\n") != std::string::npos; }, 90000);
    };
    EXPECT_TRUE(stateHas("tray.icon=206")) << readFile(ui.file("ui.log")) << readFile(stack.file("panel.out"));
    EXPECT_TRUE(eventually([&] { return listens(agentPort); }, 60000));
    EXPECT_TRUE(eventually([&] { return sleepers(stack.path()) == 3; }, 60000));
    EXPECT_TRUE(stateHas("menu.10=2004,1,E&xit"));  // the catalogue's texts, through the real library

    // Exit, as the tray menu gives it.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, ui.file(title + ".sock").c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string lines = "tray 516\nmenu 2004\n";
    ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    close(fd);
    EXPECT_EQ(panel.wait(120000), 0) << readFile(stack.file("panel.out"));
    EXPECT_TRUE(eventually([&] { return stackProcesses(stack.path()).empty(); }, 90000));
    for (const std::string& p : stackProcesses(stack.path()))
        ADD_FAILURE() << "still running: " << p;
    EXPECT_FALSE(listens(agentPort));
    EXPECT_EQ(readFile(ui.file("ui.log")), "");
    for (const std::string& line : agentErrors(stack))
        ADD_FAILURE() << line;
    for (const char* ending : {".lock", ".sock"})
        EXPECT_FALSE(testing_util::fileExists(ui.file(title + ending))) << ending;
}

}  // namespace
