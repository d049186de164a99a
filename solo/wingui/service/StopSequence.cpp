#include "solo/wingui/service/StopSequence.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace keloservice {

namespace {

bool waitFor(pid_t pid, int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || r < 0)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

void runAndWait(const std::vector<std::string>& argv, int timeoutMs)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return;
    if (waitFor(pid, timeoutMs))
        return;
    ::kill(pid, SIGTERM);
    if (!waitFor(pid, 2000)) {
        ::kill(pid, SIGKILL);
        waitFor(pid, 10000);
    }
}

void runStopSequence(agentlib::AgentLibrary& library, const std::string& home)
{
    bool console = true, director = true, repository = true;
    library.isGUILocal(&console);
    if (console)
        runAndWait({home + "/gui/1.2/tomcat/bin/stopguiservice.sh"}, 10000);
    library.isLUMBAXLocal(&director, &repository);
    if (director)
        runAndWait({home + "/bin/keloclose"}, 10000);
    if (repository)
        runAndWait({home + "/bin/kelodeploy", "shutdown"}, 10000);
}

}  // namespace keloservice
