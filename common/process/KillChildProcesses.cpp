#include "common/process/KillChildProcesses.h"

#include "common/logging/VorTraceDebugger.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace {

const auto TERMINATE_GRACE = std::chrono::milliseconds(2000);
const auto POLL_INTERVAL = std::chrono::milliseconds(20);

struct ProcessEntry {
    pid_t parent = 0;
    char state = '?';
    // Start time in clock ticks since boot: tells a process from a later one
    // that got the same id.
    unsigned long long startTime = 0;
};

// Reads "/proc/<pid>/stat". The command name may hold blanks and parentheses,
// so the fields are counted from its last closing parenthesis.
bool readProcessEntry(pid_t pid, ProcessEntry& entry) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    std::string::size_type close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    std::vector<std::string> values;
    while (values.size() < 20 && fields >> field) values.push_back(field);
    if (values.size() < 20) return false;
    entry.state = values[0][0];
    entry.parent = static_cast<pid_t>(std::strtol(values[1].c_str(), nullptr, 10));
    entry.startTime = std::strtoull(values[19].c_str(), nullptr, 10);
    return true;
}

// The process table as a map from process id to its entry; false when /proc
// cannot be listed or holds no readable process.
bool takeSnapshot(std::map<pid_t, ProcessEntry>& processes) {
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) return false;
    while (dirent* item = readdir(proc.get())) {
        char* end = nullptr;
        long id = std::strtol(item->d_name, &end, 10);
        if (*end != '\0' || id <= 0) continue;
        ProcessEntry entry;
        if (readProcessEntry(static_cast<pid_t>(id), entry)) processes[static_cast<pid_t>(id)] = entry;
    }
    return !processes.empty();
}

std::vector<pid_t> descendantsOf(pid_t root, const std::map<pid_t, ProcessEntry>& processes) {
    std::vector<pid_t> found;
    for (const auto& [child, entry] : processes) {
        pid_t ancestor = entry.parent;
        // Bounded by the table size, so a broken chain cannot loop.
        for (size_t step = 0; step < processes.size(); ++step) {
            if (ancestor == root) {
                found.push_back(child);
                break;
            }
            auto up = processes.find(ancestor);
            if (up == processes.end() || up->second.parent == ancestor) break;
            ancestor = up->second.parent;
        }
    }
    return found;
}

// Still the same process and not yet ended (a zombie has ended).
bool stillRunning(pid_t pid, const ProcessEntry& seen) {
    ProcessEntry now;
    return readProcessEntry(pid, now) && now.startTime == seen.startTime && now.state != 'Z' && now.state != 'X';
}

}  // namespace

int32_t listDescendantProcesses(int32_t pid, std::vector<int32_t>& descendants) {
    std::map<pid_t, ProcessEntry> processes;
    if (!takeSnapshot(processes)) return -1;
    for (pid_t child : descendantsOf(static_cast<pid_t>(pid), processes)) descendants.push_back(child);
    return 0;
}

int32_t killChildProcesses(int32_t pid) {
    static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("kelo.common.utils");
    VorTraceDebugger trace(logger, "killChildProcesses()");
    if (pid == -1) return 0;

    std::map<pid_t, ProcessEntry> processes;
    if (!takeSnapshot(processes)) return -1;

    std::vector<pid_t> targets = descendantsOf(static_cast<pid_t>(pid), processes);
    for (pid_t target : targets) kill(target, SIGTERM);

    const auto deadline = std::chrono::steady_clock::now() + TERMINATE_GRACE;
    while (!targets.empty()) {
        std::vector<pid_t> running;
        for (pid_t target : targets)
            if (stillRunning(target, processes[target])) running.push_back(target);
        targets.swap(running);
        if (targets.empty() || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    for (pid_t target : targets) kill(target, SIGKILL);
    return 0;
}
