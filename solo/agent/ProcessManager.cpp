#include "solo/agent/ProcessManager.h"

#include "common/KillChildProcesses.h"
#include "common/ProcessLauncher.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
const std::chrono::milliseconds TERMINATE_GRACE(2000);
const std::chrono::milliseconds POLL_STEP(10);
// How long a child is waited for after SIGKILL before it counts as not ended.
const std::chrono::milliseconds KILL_WAIT(1000);

// Whether a process that has not ended (a zombie has) belongs to the group.
bool groupHasLiveMembers(pid_t group) {
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long id = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || id <= 0) continue;
        std::ifstream in("/proc/" + std::to_string(id) + "/stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        // The command name may hold blanks and parentheses: count from its end.
        std::string::size_type close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 1));
        char state = '?';
        long parent = 0;
        long processGroup = 0;
        if (!(fields >> state >> parent >> processGroup)) continue;
        if (processGroup == group && state != 'Z' && state != 'X') {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

int exitStatus(int rawStatus) {
    if (WIFEXITED(rawStatus)) return WEXITSTATUS(rawStatus);
    if (WIFSIGNALED(rawStatus)) return 128 + WTERMSIG(rawStatus);
    return rawStatus;
}

// The agent's environment as the child's, "NAME=value" entries.
std::vector<std::string> agentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

// /dev/null, opened close-on-exec for a child's standard streams; closed when it goes.
class NullDevice {
public:
    explicit NullDevice(int flags) : fd_(open("/dev/null", flags | O_CLOEXEC)) {}
    ~NullDevice() {
        if (fd_ >= 0) close(fd_);
    }
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};
}  // namespace

ProcessManager* ProcessManager::instance() {
    // Never destroyed: the registry terminates its processes through it at exit.
    static ProcessManager* manager = new ProcessManager();
    return manager;
}

pid_t ProcessManager::spawn(const ProcessOptions& options) {
    if (options.argv.empty() || options.argv[0].length() == 0) {
        errno = ENOENT;
        return -1;
    }
    tep::LaunchRequest request;
    for (const ACE_CString& argument : options.argv) request.arguments.emplace_back(argument.c_str());
    request.environment = agentEnvironment();
    const char* path = std::getenv("PATH");
    request.searchPath = path ? path : "";
    request.workDir = options.workDirectory.c_str();
    request.detached = options.mode != SpawnMode::Attached;
    request.endsWithStarter = childrenEndWithAgent_;
    NullDevice input(O_RDONLY);
    NullDevice output(O_WRONLY);
    if (options.mode != SpawnMode::Attached) request.standardInput = input.fd();
    if (options.mode == SpawnMode::Detached) request.standardOutput = request.errorOutput = output.fd();
    int error = 0;
    const pid_t pid = tep::launchProcess(request, error);
    if (pid < 0) {
        errno = error;
        return -1;
    }
    children_[pid] = Child();
    return pid;
}

void ProcessManager::markEnded(pid_t pid, int rawStatus) {
    auto it = children_.find(pid);
    if (it == children_.end()) return;
    it->second.ended = true;
    it->second.status = exitStatus(rawStatus);
}

bool ProcessManager::isRunning(pid_t pid) {
    auto it = children_.find(pid);
    if (pid <= 0 || it == children_.end() || it->second.ended) return false;
    int raw = 0;
    pid_t r = waitpid(pid, &raw, WNOHANG);
    if (r == 0) return true;
    if (r == pid)
        markEnded(pid, raw);
    else
        it->second.ended = true;  // no longer our child
    return false;
}

int ProcessManager::terminate(pid_t pid) {
    if (!isRunning(pid)) return -1;
    kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + TERMINATE_GRACE;
    while (isRunning(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            int raw = 0;
            if (waitpid(pid, &raw, 0) == pid)
                markEnded(pid, raw);
            else
                children_[pid].ended = true;
            break;
        }
        pause(POLL_STEP);
    }
    return 0;
}

int ProcessManager::terminateTree(pid_t pid) {
    if (pid <= 0 || children_.count(pid) == 0) return -1;
    const bool running = isRunning(pid);
    // The group is the container's own while the child leads it, and after
    // the child has ended as long as its id has not gone to another process
    // (an id stays taken while its group has members).
    const bool ownGroup = running ? getpgid(pid) == pid : (kill(pid, 0) != 0 && errno == ESRCH);
    // The descendants first, while the child still holds them in its tree;
    // once it ends they belong to init and only the group still finds them.
    if (running) killChildProcesses(pid);
    // One SIGTERM each: a second one reaches a process that handles the first
    // (a shell's trap runs its stop steps twice).
    if (ownGroup) kill(-pid, SIGTERM);
    if (running && !ownGroup) kill(pid, SIGTERM);

    auto ended = [&] { return !isRunning(pid) && (!ownGroup || !groupHasLiveMembers(pid)); };
    auto deadline = std::chrono::steady_clock::now() + TERMINATE_GRACE;
    while (!ended() && std::chrono::steady_clock::now() < deadline) pause(POLL_STEP);
    if (!ended()) {
        if (ownGroup) kill(-pid, SIGKILL);
        if (isRunning(pid)) kill(pid, SIGKILL);
        deadline = std::chrono::steady_clock::now() + KILL_WAIT;
        while (isRunning(pid) && std::chrono::steady_clock::now() < deadline) pause(POLL_STEP);
    }
    if (!running) return -1;
    return isRunning(pid) ? -2 : 0;
}

bool ProcessManager::waitFor(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (isRunning(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pause(POLL_STEP);
    }
    return true;
}

void ProcessManager::pause(std::chrono::milliseconds time) {
    if (pause_)
        pause_(time);
    else
        std::this_thread::sleep_for(time);
}

int ProcessManager::exitStatusOf(pid_t pid) const {
    auto it = children_.find(pid);
    return it != children_.end() && it->second.ended ? it->second.status : -1;
}

void ProcessManager::remove(pid_t pid) { children_.erase(pid); }

pid_t ProcessManager::reapFinished(int& status) {
    // Only our own children: in the library build the host process may have
    // children of its own whose exit is not ours to collect.
    bool anyRunning = false;
    for (auto& entry : children_) {
        if (entry.second.ended) continue;
        anyRunning = true;
        int raw = 0;
        pid_t r = waitpid(entry.first, &raw, WNOHANG);
        if (r == entry.first) {
            markEnded(r, raw);
            status = entry.second.status;
            return r;
        }
        if (r < 0) entry.second.ended = true;  // no longer our child
    }
    return anyRunning ? 0 : -1;
}
