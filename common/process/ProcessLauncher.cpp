#include "common/process/ProcessLauncher.h"

#include "common/process/CloseDescriptors.h"
#include "common/process/KillChildProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fstream>
#include <string>
#include <thread>

namespace tep {

namespace {

const auto TERMINATE_GRACE = std::chrono::milliseconds(2000);
const auto POLL_INTERVAL = std::chrono::milliseconds(20);

bool isExecutableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Running: present and neither a zombie nor dead.
bool running(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const std::string::size_type close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

bool groupHasMembers(pid_t group) { return kill(-group, 0) == 0; }

}  // namespace

std::string findProgram(const std::string& name, const std::string& searchPath) {
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        const std::string folder = searchPath.substr(start, end - start);
        // An empty entry would mean the current folder: not searched.
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

pid_t launchProcess(const LaunchRequest& request, int& error) {
    error = 0;
    if (request.arguments.empty() || request.arguments[0].empty()) {
        error = ENOENT;
        return -1;
    }
    const std::string& named = request.arguments[0];
    const std::string program =
        named.find('/') != std::string::npos ? named : findProgram(named, request.searchPath);
    if (program.empty()) {
        error = ENOENT;
        return -1;
    }
    // Everything the child needs is made before the fork: after it, in a
    // process with threads, the child may only make async-signal-safe calls.
    std::vector<char*> argv;
    for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : request.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const char* workDir = request.workDir.empty() ? nullptr : request.workDir.c_str();

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    const pid_t starter = getpid();
    const pid_t child = fork();
    if (child < 0) {
        error = errno;
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (child == 0) {
        close(report[0]);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal = 1; signal < NSIG; ++signal) {
            struct sigaction action = {};
            action.sa_handler = SIG_DFL;
            sigaction(signal, &action, nullptr);
        }
        if (request.endsWithStarter) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != starter) _exit(127);
        }
        if (request.detached) setsid();
        if (request.standardInput >= 0 && request.standardInput != STDIN_FILENO) dup2(request.standardInput, STDIN_FILENO);
        if (request.standardOutput >= 0 && request.standardOutput != STDOUT_FILENO)
            dup2(request.standardOutput, STDOUT_FILENO);
        if (request.errorOutput >= 0 && request.errorOutput != STDERR_FILENO) dup2(request.errorOutput, STDERR_FILENO);
        closeDescriptorsAbove2(report[1]);
        int failure = 0;
        if (workDir && chdir(workDir) != 0) failure = errno;
        if (failure == 0) {
            execve(program.c_str(), argv.data(), envp.data());
            failure = errno;
        }
        ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int failure = 0;
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        // The exec failed: the child ends at once and is collected here.
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        error = failure;
        return -1;
    }
    return child;
}

int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 0;
}

void terminateProcessTree(pid_t pid) {
    if (pid <= 0) return;
    killChildProcesses(pid);
    // A detached process leads its own group; one that has already ended may
    // leave members behind, which the group still names.
    const pid_t group = getpgid(pid);
    const bool leadsGroup = group == pid || (group < 0 && groupHasMembers(pid));
    if (leadsGroup) kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + TERMINATE_GRACE;
    while (running(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(POLL_INTERVAL);
    if (leadsGroup) kill(-pid, SIGKILL);
    if (running(pid)) kill(pid, SIGKILL);
}

}  // namespace tep
