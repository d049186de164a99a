#include "bench/ProcessCounters.h"

#include <dirent.h>
#include <fstream>
#include <string>

namespace bench {

namespace {

// The values of the "name: value" lines of a /proc file, summed over the
// names given.
long long sumFields(const std::string& path, const char* const names[], int count) {
    std::ifstream in(path);
    std::string line;
    long long sum = 0;
    while (std::getline(in, line)) {
        const std::string::size_type colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        for (int i = 0; i < count; ++i)
            if (name == names[i]) sum += std::stoll(line.substr(colon + 1));
    }
    return sum;
}

const char* const SWITCHES[] = {"voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"};
const char* const FORCED_SWITCHES[] = {"nonvoluntary_ctxt_switches"};

void addSwitches(ProcessCounters& c, const std::string& status) {
    c.switches += sumFields(status, SWITCHES, 2);
    c.forcedSwitches += sumFields(status, FORCED_SWITCHES, 1);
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
    static const char* const IO_CALLS[] = {"syscr", "syscw"};
    static const char* const WRITTEN[] = {"wchar"};
    const std::string base = pid > 0 ? "/proc/" + std::to_string(pid) : std::string("/proc/self");
    ProcessCounters c;
    c.ioCalls = sumFields(base + "/io", IO_CALLS, 2);
    c.bytesWritten = sumFields(base + "/io", WRITTEN, 1);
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
