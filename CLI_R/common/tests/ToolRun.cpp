#include "CLI_R/common/tests/ToolRun.h"

#include "testing/ExecImage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Collects both pipes until they close or the time runs out.
void drain(int outFd, int errFd, cli_test::ToolResult& result, std::chrono::steady_clock::time_point deadline) {
    int open = 2;
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(chunk, static_cast<size_t>(got));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

cli_test::ToolResult cli_test::runTool(const std::string& program, const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& env, const std::string& input,
                                       const std::string& workDir, int timeoutMs) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    const testing_util::ExecImage image(argv, env, UNSET);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return ToolResult();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        image.exec();
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);
    ToolResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    drain(out[0], err[0], result, deadline);
    close(out[0]);
    close(err[0]);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return result;
        }
        usleep(10000);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace cli_test {

bool readsStandardInput(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string number, fd;
    return in >> number >> fd && number == "0" && fd == "0x0";
}

bool waitForTerminalText(int master, std::string& seen, const std::string& text, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (seen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 50) != 1) continue;
        char chunk[1024];
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got > 0)
            seen.append(chunk, static_cast<size_t>(got));
        else
            usleep(50000);
    }
    return true;
}

}  // namespace cli_test

std::vector<std::string> cli_test::listedSubCommands(const std::string& usage) {
    std::vector<std::string> names;
    const size_t list = usage.find("where 'command' is:");
    if (list == std::string::npos) return names;
    std::istringstream lines(usage.substr(usage.find('\n', list) + 1));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) names.push_back(name);
    }
    return names;
}
