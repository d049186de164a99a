#include "ank/install/hux/procwatch.h"

#include "ank/base/support/qrt_log.h"

#include <grp.h>
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

int64_t monotonicHundredNs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

// The number after "<key>:" in a /proc status-style text, or -1.
long long fieldValue(const std::string& text, const char* key) {
    const std::string prefix = std::string(key) + ":";
    size_t at = text.rfind("\n" + prefix);
    at = at == std::string::npos ? (text.compare(0, prefix.size(), prefix) == 0 ? 0 : std::string::npos) : at + 1;
    if (at == std::string::npos) return -1;
    return std::strtoll(text.c_str() + at + prefix.size(), nullptr, 10);
}

}  // namespace

ProcSampler::ProcSampler(std::string procRoot) : root_(std::move(procRoot)) {}

int ProcSampler::procInit() {
    // No privilege to adjust on this platform: /proc shows every process's
    // times and sizes.
    std::string meminfo;
    long long totalKb = readText(root_ + "/meminfo", meminfo) ? fieldValue(meminfo, "MemTotal") : -1;
    if (totalKb > 0)
        totalMemory_ = static_cast<double>(totalKb) * 1024.0;
    else
        logMessage_(4, "%s: cannot read the total memory from %s/meminfo", "procInit", root_.c_str());
    return 0;
}

int ProcSampler::getProcOwner(ProcSampleState& state, std::string& user, std::string& group) {
    user = state.userName;
    group = state.groupName;
    std::string status;
    if (!readText(root_ + "/" + std::to_string(state.pid) + "/status", status)) {
        int error = errno ? errno : ENOENT;
        logMessage_(7, "%s: %s", "getProcOwner", std::strerror(error));
        return error;
    }
    // The effective ids: the second number of the Uid and Gid lines.
    auto effective = [&](const char* key) -> long long {
        size_t at = status.find(std::string("\n") + key + ":");
        if (at == std::string::npos) return -1;
        std::istringstream words(status.substr(at + std::strlen(key) + 2));
        long long real = -1, effectiveId = -1;
        words >> real >> effectiveId;
        return effectiveId;
    };
    int result = 0;
    char buffer[4096];
    long long uid = effective("Uid");
    struct passwd pw, *pwFound = nullptr;
    int error = uid >= 0 ? getpwuid_r(static_cast<uid_t>(uid), &pw, buffer, sizeof buffer, &pwFound) : EINVAL;
    if (error == 0 && pwFound) {
        user = pwFound->pw_name;
    } else {
        result = error ? error : ENOENT;
        logMessage_(7, "%s: LookupAccountSid -- %s", "getProcOwner", "no account for the process's user");
    }
    long long gid = effective("Gid");
    struct group gr, *grFound = nullptr;
    error = gid >= 0 ? getgrgid_r(static_cast<gid_t>(gid), &gr, buffer, sizeof buffer, &grFound) : EINVAL;
    if (error == 0 && grFound) {
        group = grFound->gr_name;
    } else {
        result = error ? error : ENOENT;
        logMessage_(7, "%s: LookupAccountSid -- %s", "getProcOwner", "no group for the process's group");
    }
    state.userName = user;
    state.groupName = group;
    return result;
}

void ProcSampler::matchPrevious(ProcSampleState& state) const {
    for (const ProcSampleState& earlier : previous_) {
        if (earlier.instanceName != state.instanceName || earlier.pid != state.pid) continue;
        // The same name and id with another start time is a new process.
        if (earlier.creationTime != state.creationTime) continue;
        state = earlier;
        return;
    }
}

bool ProcSampler::readProcess(pid_t pid, ProcSampleState& state, ProcRecord& record, uint64_t& cpuTicks) {
    const std::string dir = root_ + "/" + std::to_string(pid);
    std::string stat, status;
    if (!readText(dir + "/stat", stat) || !readText(dir + "/status", status)) return false;
    // "pid (comm) state ...": the name may hold blanks and parentheses.
    size_t open = stat.find('(');
    size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    // After the name: state is field 3; utime 14, stime 15, starttime 22.
    if (words.size() < 20) return false;
    uint64_t utime = std::strtoull(words[11].c_str(), nullptr, 10);
    uint64_t stime = std::strtoull(words[12].c_str(), nullptr, 10);
    state.instanceName = stat.substr(open + 1, close - open - 1);
    state.pid = static_cast<int32_t>(pid);
    state.creationTime = std::strtoull(words[19].c_str(), nullptr, 10);
    cpuTicks = utime + stime;

    record.instanceName = state.instanceName;
    record.pid = state.pid;
    long long rss = fieldValue(status, "VmRSS");
    long long size = fieldValue(status, "VmSize");
    long long threads = fieldValue(status, "Threads");
    record.workingSet = rss > 0 ? static_cast<float>(rss) : 0;
    record.virtualSize = size > 0 ? static_cast<float>(size) : 0;
    record.threadCount = threads > 0 ? static_cast<float>(threads) : 0;
    record.memPercent = totalMemory_ > 0 ? static_cast<float>(record.workingSet * 1024.0 / totalMemory_ * 100.0) : 0;
    record.handleCount = 0;
    std::string uptime;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (readText(root_ + "/uptime", uptime) && state.creationTime > 0 && ticks > 0) {
        double sinceBoot = std::strtod(uptime.c_str(), nullptr);
        double started = static_cast<double>(state.creationTime) / static_cast<double>(ticks);
        record.elapsed = sinceBoot > started ? static_cast<float>(static_cast<long long>(sinceBoot - started)) : 0;
    } else {
        record.elapsed = 0;
    }
    return true;
}

int ProcSampler::tablesGrow(pid_t pid, float* workingSetKb, float* cpuPercent) {
    *workingSetKb = 0;
    *cpuPercent = 0;
    if (pid == 0) return 0;
    previous_ = std::move(current_);
    current_.clear();

    ProcSampleState state;
    ProcRecord record;
    uint64_t cpuTicks = 0;
    // A process that has exited (or was never there) gives 0 and 0.
    if (!readProcess(pid, state, record, cpuTicks)) return 0;
    matchPrevious(state);
    getProcOwner(state, record.userName, record.groupName);

    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const int64_t now = monotonicHundredNs();
    record.cpuTime = static_cast<float>(static_cast<double>(cpuTicks) / static_cast<double>(ticksPerSecond));
    record.cpuPercent = 0;
    if (state.previousSampleTime != 0 && now != state.previousSampleTime) {
        double seconds = static_cast<double>(now - state.previousSampleTime) / 1e7;
        record.cpuPercent = static_cast<float>((record.cpuTime - state.previousCpuTime) / seconds * 100.0);
    }
    state.previousCpuTime = record.cpuTime;
    state.previousSampleTime = now;
    current_.push_back(state);

    // Use of several processors is not divided by their count: the cap
    // keeps the figure a percentage.
    if (record.cpuPercent > 100.0f) record.cpuPercent = 100.0f;
    if (record.cpuPercent < 0.0f) record.cpuPercent = 0.0f;
    record_ = record;
    *workingSetKb = record.workingSet;
    *cpuPercent = record.cpuPercent;
    return 0;
}

namespace {
ProcSampler& processSampler() {
    static ProcSampler sampler("/proc");
    return sampler;
}
}  // namespace

int procWatchInit() { return procInit(); }
int procInit() { return processSampler().procInit(); }
int tablesGrow(pid_t pid, float* workingSetKb, float* cpuPercent) {
    return processSampler().tablesGrow(pid, workingSetKb, cpuPercent);
}
