#include "bench/ProcessCounters.h"

#include <dirent.h>
#include <fstream>
#include <string>

namespace bench {

namespace {

// The values of the "name: value" lines of a /proc file, one per name given
// (zero for a name the file does not have), from one read of it.
void readFields(const std::string& path, const char* const names[], int count, long long values[]) {
    for (int i = 0; i < count; ++i) values[i] = 0;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::string::size_type colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        for (int i = 0; i < count; ++i)
            if (name == names[i]) values[i] += std::stoll(line.substr(colon + 1));
    }
}

// A thread's voluntary and forced context switches, from its status file.
void addSwitches(ProcessCounters& c, const std::string& status) {
    static const char* const SWITCHES[] = {"voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"};
    long long values[2];
    readFields(status, SWITCHES, 2, values);
    c.switches += values[0] + values[1];
    c.forcedSwitches += values[1];
}

}  // namespace

ProcessCounters& ProcessCounters::operator+=(const ProcessCounters& other) {
    ioCalls += other.ioCalls;
    switches += other.switches;
    forcedSwitches += other.forcedSwitches;
    bytesWritten += other.bytesWritten;
    return *this;
}

ProcessCounters operator-(const ProcessCounters& later, const ProcessCounters& earlier) {
    ProcessCounters d;
    d.ioCalls = later.ioCalls - earlier.ioCalls;
    d.switches = later.switches - earlier.switches;
    d.forcedSwitches = later.forcedSwitches - earlier.forcedSwitches;
    d.bytesWritten = later.bytesWritten - earlier.bytesWritten;
    return d;
}

ProcessCounters readProcessCounters(pid_t pid) {
    static const char* const IO_FIELDS[] = {"syscr", "syscw", "wchar"};
    const std::string base = pid > 0 ? "/proc/" + std::to_string(pid) : std::string("/proc/self");
    ProcessCounters c;
    long long io[3];
    readFields(base + "/io", IO_FIELDS, 3, io);
    c.ioCalls = io[0] + io[1];
    c.bytesWritten = io[2];
    // Per thread: a process's own status counts its main thread only.
    if (DIR* tasks = ::opendir((base + "/task").c_str())) {
        while (dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.')
                addSwitches(c, base + "/task/" + entry->d_name + "/status");
        ::closedir(tasks);
    }
    return c;
}

ProcessCounters readThreadCounters() {
    ProcessCounters c;
    addSwitches(c, "/proc/thread-self/status");
    return c;
}

}  // namespace bench
