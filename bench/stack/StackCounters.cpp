/*
 * Turns the processes' running totals into the costs of one phase by sampling at its start and end
 * and subtracting. CPU time and context switches are read per process and summed twice, once
 * overall and once grouped by command name. System calls and allocations come from separate perf
 * children attached to the same pids, whose CSV files in the folder are read once they have
 * stopped. So start() must come before stop(), and byProgram() has the phase's figures only after
 * stop(). The perTask functions turn the costs into text.
 */
#include "bench/stack/StackCounters.h"

#include "bench/ProcessCounters.h"
#include "testing/TempDir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

namespace {

// utime and stime of every thread, fields 14 and 15 of the process's stat
// (after the command in brackets).
double cpuTicksOf(pid_t pid) {
    const std::string stat = testing_util::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The last bracket is searched for because the command may itself contain one: in "12 (a) b) S
    // 1 ..." the fields start at S. Skipping the bracket and the space makes the first word read
    // field 3, which is why the loop counts from 3.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::atof(field.c_str());
    return ticks;
}

// The command name the kernel keeps for the process.
std::string programName(pid_t pid) {
    std::string name = testing_util::readFile("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    return name.empty() ? "?" : name;
}

// A trial run on a command that does nothing: it succeeds only when perf knows the event and may
// count it.
bool perfCounts(const std::string& event) {
    return std::system(("perf stat -e " + event + " -- true > /dev/null 2>&1").c_str()) == 0;
}

// The C library's calls that hand out heap memory: operator new and the
// containers come through them.
const char* const ALLOCATION_CALLS[] = {"malloc", "calloc", "realloc", "aligned_alloc", "posix_memalign"};

// The C library this process runs with (the stack's programs run with the same one).
std::string cLibrary() {
    std::istringstream maps(testing_util::readFile("/proc/self/maps"));
    for (std::string line; std::getline(maps, line);) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.find("/libc.so.6") != std::string::npos) return line.substr(at);
    }
    return "";
}

// The sum of the counts of perf stat's CSV lines that name an event starting so.
double countedIn(const std::string& csvFile, const std::string& eventStart) {
    double sum = 0;
    bool any = false;
    std::istringstream lines(testing_util::readFile(csvFile));
    for (std::string line; std::getline(lines, line);) {
        // The comma before the name ties the match to the start of the event field. The count is
        // the line's first field, so atof stops at its comma: lines with 1200 for malloc and 300
        // for calloc give 1500. With no matching line the result is -1, which keeps "not counted"
        // apart from a count of 0.
        if (line.find("," + eventStart) == std::string::npos) continue;
        sum += std::atof(line.c_str());
        any = true;
    }
    return any ? sum : -1;
}

}  // namespace

StackCounters::StackCounters(std::vector<pid_t> pids, std::string folder, Counted counted)
    : pids_(std::move(pids)), folder_(std::move(folder)), counted_(counted) {}

StackCounters::~StackCounters() {
    for (const std::string& probe : addedProbes_)
        std::system(("perf probe -q -d " + probe + " > /dev/null 2>&1").c_str());
}

PhaseCosts StackCounters::sample() const {
    PhaseCosts costs;
    // Length of a clock tick in microseconds: at 100 ticks per second, 10000.
    const double tickUs = 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (pid_t pid : pids_) {
        costs.cpuUs += cpuTicksOf(pid) * tickUs;
        costs.contextSwitches += static_cast<double>(readProcessCounters(pid).switches);
    }
    return costs;
}

void StackCounters::start() {
    std::string pids;
    for (pid_t pid : pids_) pids += (pids.empty() ? "" : ",") + std::to_string(pid);
    if (counted_.systemCalls && perfCounts("raw_syscalls:sys_enter"))
        systemCallCount_.start("stat -x, -e raw_syscalls:sys_enter -p " + pids + " -o '" + folder_ + "/syscalls.csv'",
                               folder_, folder_ + "/perf.out", 500);  // attached before the phase starts
    if (counted_.allocations) {
        const std::string library = cLibrary();
        std::string events;
        for (const char* call : ALLOCATION_CALLS) {
            const std::string event = std::string("probe_libc:") + call;
            // A probe that already exists is used but not noted in addedProbes_, so the destructor
            // leaves it in place. A call that can't be probed is skipped, and the sum then covers
            // the others.
            if (!perfCounts(event)) {
                const std::string add = "perf probe -q -x '" + library + "' --add " + call + " > /dev/null 2>&1";
                if (library.empty() || std::system(add.c_str()) != 0) continue;
                addedProbes_.push_back(event);
            }
            events += (events.empty() ? "" : ",") + event;
        }
        if (!events.empty())
            allocationCount_.start("stat -x, -e " + events + " -p " + pids + " -o '" + folder_ + "/allocations.csv'",
                                   folder_, folder_ + "/perf-allocations.out", 500);
    }
    // Sampled last, so that the time spent setting up probes and perf stays out of the phase.
    startByProgram_ = sampleByProgram();
    before_ = sample();
}

PhaseCosts StackCounters::stop() {
    PhaseCosts after = sample();
    byProgram_ = sampleByProgram();
    // Entries are matched by name; a name absent at the start keeps its whole total.
    for (ProgramCosts& program : byProgram_)
        for (const ProgramCosts& earlier : startByProgram_)
            if (earlier.program == program.program) {
                program.cpuUs -= earlier.cpuUs;
                program.contextSwitches -= earlier.contextSwitches;
            }
    after.cpuUs -= before_.cpuUs;
    after.contextSwitches -= before_.contextSwitches;
    // perf stat writes its totals when it ends, so the child is stopped before the file is read.
    // If stop() fails, the cost stays -1.
    if (systemCallCount_.stop()) after.systemCalls = countedIn(folder_ + "/syscalls.csv", "raw_syscalls:sys_enter");
    if (allocationCount_.stop()) after.allocations = countedIn(folder_ + "/allocations.csv", "probe_libc:");
    return after;
}

std::string perTask(const PhaseCosts& costs, int tasks) {
    if (tasks < 1) return "";
    auto counted = [tasks](double count, const char* what) {
        char text[64];
        if (count < 0) std::snprintf(text, sizeof text, "%s not counted", what);
        else std::snprintf(text, sizeof text, "%.1f %s", count / tasks, what);
        return std::string(text);
    };
    char text[96];
    std::snprintf(text, sizeof text, "%.1f us CPU, %.1f context switches, ", costs.cpuUs / tasks,
                  costs.contextSwitches / tasks);
    return text + counted(costs.systemCalls, "system calls") + ", " + counted(costs.allocations, "allocations");
}

std::vector<ProgramCosts> StackCounters::sampleByProgram() const {
    std::vector<ProgramCosts> programs;
    const double tickUs = 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (pid_t pid : pids_) {
        const std::string name = programName(pid);
        // Looked up afresh for each pid, since push_back may move the entries and leave an older
        // pointer dangling.
        ProgramCosts* costs = nullptr;
        for (ProgramCosts& program : programs)
            if (program.program == name) costs = &program;
        if (costs == nullptr) {
            programs.push_back(ProgramCosts{name});
            costs = &programs.back();
        }
        ++costs->processes;
        costs->cpuUs += cpuTicksOf(pid) * tickUs;
        costs->contextSwitches += static_cast<double>(readProcessCounters(pid).switches);
    }
    return programs;
}

std::string perTask(const std::vector<ProgramCosts>& programs, int tasks) {
    std::string text;
    for (const ProgramCosts& program : programs) {
        char line[160];
        std::snprintf(line, sizeof line, "%s%s %.1f us, %.1f switches (%d)", text.empty() ? "" : "; ",
                      program.program.c_str(), program.cpuUs / std::max(tasks, 1),
                      program.contextSwitches / std::max(tasks, 1), program.processes);
        text += line;
    }
    return text;
}

}  // namespace bench
