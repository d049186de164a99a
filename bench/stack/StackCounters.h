#ifndef BENCH_STACKCOUNTERS_H
#define BENCH_STACKCOUNTERS_H

#include "bench/PerfChild.h"

#include <sys/types.h>

#include <string>
#include <vector>

// What a set of processes spent over one phase of a benchmark: CPU time and
// context switches from /proc (every thread of every process), and, when
// asked, system calls and heap allocations counted by perf (when it may
// trace them; allocations are the C library's allocation calls, counted
// through probes on them).
namespace bench {

struct PhaseCosts {
    double cpuUs = 0;             // user and system time
    double contextSwitches = 0;   // voluntary and involuntary
    double systemCalls = -1;      // -1: not counted
    double allocations = -1;      // -1: not counted
};

// What the processes of one program (by its command name) spent over a phase.
struct ProgramCosts {
    std::string program;
    int processes = 0;
    double cpuUs = 0;
    double contextSwitches = 0;
};

// What perf counts besides /proc's figures; each slows the processes down.
struct Counted {
    bool systemCalls = false;
    bool allocations = false;
};

class StackCounters {
public:
    // The processes to watch; folder holds perf's output.
    StackCounters(std::vector<pid_t> pids, std::string folder, Counted counted);
    ~StackCounters();  // removes the probes it added
    StackCounters(const StackCounters&) = delete;
    StackCounters& operator=(const StackCounters&) = delete;

    void start();
    // The costs since start().
    PhaseCosts stop();
    // The same CPU time and switches by program, as of the last stop().
    const std::vector<ProgramCosts>& byProgram() const { return byProgram_; }

private:
    PhaseCosts sample() const;
    std::vector<ProgramCosts> sampleByProgram() const;

    std::vector<pid_t> pids_;
    std::string folder_;
    Counted counted_;
    PhaseCosts before_;
    PerfChild systemCallCount_;
    PerfChild allocationCount_;
    std::vector<std::string> addedProbes_;
    std::vector<ProgramCosts> startByProgram_;
    std::vector<ProgramCosts> byProgram_;
};

// "<cpu> us CPU, <n> context switches, <n> system calls, <n> allocations"
// for the costs divided by the tasks ("system calls not counted" and so on
// for what was not).
std::string perTask(const PhaseCosts& costs, int tasks);
// "<program> <cpu> us, <n> switches (<k> processes); ..." per task.
std::string perTask(const std::vector<ProgramCosts>& programs, int tasks);

}  // namespace bench

#endif
