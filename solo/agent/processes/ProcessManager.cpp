#include "solo/agent/processes/ProcessManager.h"

#include "common/process/KillChildProcesses.h"
#include "common/process/ProcessLauncher.h"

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

// How the child's wait ended, as an exit status: the code, or 128 plus the signal.
int exitStatus(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return info.si_status;
    return 128 + info.si_status;
}

// 1 when the child has ended (info says how), 0 while it runs, -1 when it is
// not our child. The child stays a zombie: see reapWhenGroupEmpty.
int observeEnd(pid_t pid, siginfo_t& info, bool block) {
    info = siginfo_t();
    const int options = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
    int r;
    do {
        r = waitid(P_PID, static_cast<id_t>(pid), &info, options);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    return info.si_pid == pid ? 1 : 0;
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

int ProcessManager::noteEnd(pid_t pid, Child& child, bool block) {
    siginfo_t info;
    const int ended = observeEnd(pid, info, block);
    if (ended == 0) return 0;
    child.ended = true;
    if (ended > 0)
        child.status = exitStatus(info);
    else
        child.reaped = true;  // no longer our child: its id is not ours to signal
    reapWhenGroupEmpty(pid, child);
    return ended;
}

void ProcessManager::reapWhenGroupEmpty(pid_t pid, Child& child) {
    // An ended child stays a zombie while its group has a live member: the
    // zombie holds its id, so the group's id (the same number) names only the
    // container's processes and a group kill cannot reach another process.
    // Once the group is empty the id is let go, and the group is never signalled again.
    if (!child.ended || child.reaped || groupHasLiveMembers(pid)) return;
    reap(pid, child);
}

void ProcessManager::reap(pid_t pid, Child& child) {
    if (child.reaped) return;
    int raw = 0;
    while (waitpid(pid, &raw, WNOHANG) < 0 && errno == EINTR) {
    }
    child.reaped = true;
}

bool ProcessManager::isRunning(pid_t pid) {
    auto it = children_.find(pid);
    if (pid <= 0 || it == children_.end() || it->second.ended) return false;
    return noteEnd(pid, it->second, false) == 0;
}

int ProcessManager::terminate(pid_t pid) {
    if (!isRunning(pid)) return -1;
    kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + TERMINATE_GRACE;
    while (isRunning(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            noteEnd(pid, children_[pid], true);
            break;
        }
        pause(POLL_STEP);
    }
    return 0;
}

int ProcessManager::terminateTree(pid_t pid) {
    auto child = children_.find(pid);
    if (pid <= 0 || child == children_.end()) return -1;
    const bool running = isRunning(pid);
    // The group is the container's own while the child, alive or a zombie
    // not reaped yet, leads it. A reaped child's group was empty when it was
    // reaped and its id may be another process's by now: never signalled.
    const bool ownGroup = !child->second.reaped && getpgid(pid) == pid;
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
    // The group kill is done: the id may go.
    if (child->second.ended) reap(pid, child->second);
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

void ProcessManager::remove(pid_t pid) {
    auto it = children_.find(pid);
    if (it == children_.end()) return;
    if (it->second.ended) reap(pid, it->second);
    children_.erase(it);
}

pid_t ProcessManager::reapFinished(int& status) {
    // Only our own children: in the library build the host process may have
    // children of its own whose exit is not ours to collect.
    bool anyRunning = false;
    for (auto& entry : children_) {
        if (entry.second.ended) {
            reapWhenGroupEmpty(entry.first, entry.second);
            continue;
        }
        anyRunning = true;
        if (noteEnd(entry.first, entry.second, false) > 0) {
            status = entry.second.status;
            return entry.first;
        }
    }
    return anyRunning ? 0 : -1;
}
