// svcsupervise <name> <ready fd>: runs one service for the stand-in service manager.
// Holds "<run folder>/<name>.sock" for status and stop requests, hands the
// service its control socket (PLAT_SVC_FD), relays the stop control, and
// restarts a service that ends without having reported stopped, after the
// record's failure-action delays.
#include "platform/svcctl/SvcInternal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Supervisor {
    std::string name;
    SERVICE_CONFIG config;
    int listener = -1;
    int control = -1;  // our end of the service's control socket
    pid_t child = -1;
    uint32_t state = SERVICE_START_PENDING;
    bool reportedStopped = false;
    bool stopRequested = false;
    Clock::time_point startedAt;

    bool listen()
    {
        std::string path = svc::socketPath(name);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof(addr.sun_path))
            return false;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0)
            return false;
        ::unlink(path.c_str());  // the caller found no supervisor answering on it
        return ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(listener, 16) == 0;
    }

    bool startChild()
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return false;
        pid_t pid = ::fork();
        if (pid < 0) {
            ::close(pair[0]);
            ::close(pair[1]);
            return false;
        }
        if (pid == 0) {
            int fd = pair[1];
            ::fcntl(fd, F_SETFD, 0);  // the service inherits its end
            ::setenv("PLAT_SVC_FD", std::to_string(fd).c_str(), 1);
            ::signal(SIGPIPE, SIG_DFL);
            execl(config.imagePath.c_str(), config.imagePath.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pair[1]);
        control = pair[0];
        child = pid;
        state = SERVICE_START_PENDING;
        reportedStopped = false;
        startedAt = Clock::now();
        return true;
    }

    void answer(int client)
    {
        std::string request;
        if (svc::readLine(client, &request, 2000) == 1) {
            if (request == "stop") {
                stopRequested = true;
                if (child > 0 && control >= 0) {
                    svc::writeLine(control, "stop");
                    if (state != SERVICE_STOPPED)
                        state = SERVICE_STOP_PENDING;
                } else {
                    state = SERVICE_STOPPED;
                }
            }
            svc::writeLine(client, svc::stateName(state));
        }
        ::close(client);
    }

    void applyLine(const std::string& line)
    {
        if (line.rfind("status ", 0) == 0) {
            state = svc::stateFromName(line.substr(7));
            if (state == SERVICE_STOPPED)
                reportedStopped = true;
        }
    }

    void readControl()
    {
        std::string line;
        int got = svc::readLine(control, &line, 0);
        if (got == 1)
            applyLine(line);
        else if (got < 0)
            closeControl();
    }

    // After the service ended: take its last reports, then let go.
    void drainControl()
    {
        std::string line;
        while (control >= 0 && svc::readLine(control, &line, 0) == 1)
            applyLine(line);
        closeControl();
    }

    void closeControl()
    {
        if (control >= 0)
            ::close(control);
        control = -1;
    }

    // Serves requests for up to waitMs (forever when negative); returns early
    // when the child ends or a stop is requested while no child runs.
    void serve(int waitMs)
    {
        Clock::time_point until = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
        for (;;) {
            if (child > 0) {
                int status = 0;
                if (::waitpid(child, &status, WNOHANG) == child) {
                    child = -1;
                    drainControl();
                    return;
                }
            } else if (stopRequested) {
                return;
            }
            if (waitMs >= 0 && Clock::now() >= until)
                return;
            pollfd fds[2] = {{listener, POLLIN, 0}, {control, POLLIN, 0}};
            int r = ::poll(fds, control >= 0 ? 2 : 1, 100);
            if (r <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0)
                    answer(client);
            }
            if (control >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
                readControl();
        }
    }

    int run()
    {
        uint32_t failures = 0;
        for (;;) {
            if (!startChild())
                return 1;
            serve(-1);
            if (reportedStopped || stopRequested)
                return 0;
            // Ended without reporting stopped: a failure.
            auto ranFor = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - startedAt).count();
            if (ranFor > static_cast<long long>(config.failureActions.dwResetPeriod))
                failures = 0;
            ++failures;
            const auto& actions = config.failureActions.actions;
            if (failures > actions.size() || actions[failures - 1].Type != SC_ACTION_RESTART)
                return 1;
            state = SERVICE_START_PENDING;
            serve(static_cast<int>(actions[failures - 1].Delay));
            if (stopRequested)
                return 0;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: svcsupervise <name> <ready fd>\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    Supervisor supervisor;
    supervisor.name = argv[1];
    if (!svc::readRecord(supervisor.name, &supervisor.config))
        return 1;
    // A detached daemon keeps no caller's terminal or pipes: its output and
    // the service's go to "<run folder>/<name>.out".
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::string outPath = svc::runFolder() + "/" + supervisor.name + ".out";
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (null >= 0)
        ::dup2(null, 0);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    if (!supervisor.listen())
        return 1;
    // Tell the starter that requests are answered from now on.
    int ready = std::atoi(argv[2]);
    if (ready > 2) {
        ::write(ready, "1", 1);
        ::close(ready);
    }
    int rc = supervisor.run();
    ::unlink(svc::socketPath(supervisor.name).c_str());
    return rc;
}
