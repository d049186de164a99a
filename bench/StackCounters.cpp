/*
 * Measures what a set of processes spends during a phase: start takes a first sample, stop takes a
 * second and returns the difference. CPU time and context switches come from /proc, system calls
 * from a perf run attached in between. Stop relies on the sample that start stored.
 */
#include "bench/StackCounters.h"

#include "bench/ProcessCounters.h"
#include "testing/TempDir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

namespace {

// utime and stime of every thread, fields 14 and 15 of the process's stat
// (after the command in brackets).
double cpuTicksOf(pid_t pid) {
    const std::string stat = testing_util::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command may itself hold brackets or spaces, so the last bracket marks its end; two
    // characters on, the text begins with field 3.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::atof(field.c_str());
    return ticks;
}

bool perfTraces() {
    return std::system("perf stat -e raw_syscalls:sys_enter -- true > /dev/null 2>&1") == 0;
}

}  // namespace

StackCounters::StackCounters(std::vector<pid_t> pids, std::string folder, bool systemCalls)
    : pids_(std::move(pids)), folder_(std::move(folder)), systemCalls_(systemCalls) {}

PhaseCosts StackCounters::sample() const {
    PhaseCosts costs;
    // With 100 ticks a second, one tick is 10000 us.
    const double tickUs = 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (pid_t pid : pids_) {
        costs.cpuUs += cpuTicksOf(pid) * tickUs;
        costs.contextSwitches += static_cast<double>(readProcessCounters(pid).switches);
    }
    return costs;
}

void StackCounters::start() {
    // Without a usable tracepoint perf is not started, and the other two costs are still measured.
    if (systemCalls_ && perfTraces()) {
        std::string pids;
        for (pid_t pid : pids_) pids += (pids.empty() ? "" : ",") + std::to_string(pid);
        perf_.start("stat -x, -e raw_syscalls:sys_enter -p " + pids + " -o '" + folder_ + "/syscalls.csv'", folder_,
                    folder_ + "/perf.out", 500);  // attached before the phase starts
    }
    // Taken after the wait for perf to attach, so that wait stays out of the phase.
    before_ = sample();
}

PhaseCosts StackCounters::stop() {
    // Sampled before perf is ended, as waiting for it would add to the costs.
    PhaseCosts after = sample();
    after.cpuUs -= before_.cpuUs;
    after.contextSwitches -= before_.contextSwitches;
    // The file is read only once perf has ended, because it writes its counts then; the count
    // leads its line, so atof stops at the comma.
    if (perf_.stop()) {
        std::istringstream lines(testing_util::readFile(folder_ + "/syscalls.csv"));
        for (std::string line; std::getline(lines, line);)
            if (line.find("raw_syscalls:sys_enter") != std::string::npos) after.systemCalls = std::atof(line.c_str());
    }
    return after;
}

std::string perTask(const PhaseCosts& costs, int tasks) {
    if (tasks < 1) return "";
    char text[160];
    char calls[48] = "not counted";
    // A negative count stands for no measurement and keeps the words "not counted".
    if (costs.systemCalls >= 0) std::snprintf(calls, sizeof calls, "%.1f", costs.systemCalls / tasks);
    std::snprintf(text, sizeof text, "%.1f us CPU, %.1f context switches, %s system calls", costs.cpuUs / tasks,
                  costs.contextSwitches / tasks, calls);
    return text;
}

}  // namespace bench
