#ifndef BENCH_STACKCOUNTERS_H
#define BENCH_STACKCOUNTERS_H

#include "bench/PerfChild.h"

#include <sys/types.h>

#include <string>
#include <vector>

// What a set of processes spent over one phase of a benchmark: CPU time and
// context switches from /proc (every thread of every process), and, when
// asked, system calls counted by perf (when it may trace them).
namespace bench {

struct PhaseCosts {
    double cpuUs = 0;             // user and system time
    double contextSwitches = 0;   // voluntary and involuntary
    double systemCalls = -1;      // -1: not counted
};

class StackCounters {
public:
    // The processes to watch; folder holds perf's output.
    StackCounters(std::vector<pid_t> pids, std::string folder, bool systemCalls);
    StackCounters(const StackCounters&) = delete;
    StackCounters& operator=(const StackCounters&) = delete;

    void start();
    // The costs since start().
    PhaseCosts stop();

private:
    PhaseCosts sample() const;

    std::vector<pid_t> pids_;
    std::string folder_;
    bool systemCalls_;
    PhaseCosts before_;
    PerfChild perf_;
};

// "per task: <cpu> us CPU, <n> context switches, <n> system calls" for the
// costs divided by the tasks.
std::string perTask(const PhaseCosts& costs, int tasks);

}  // namespace bench

#endif
