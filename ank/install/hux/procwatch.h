#ifndef ANK_INSTALL_HUX_PROCWATCH_H
#define ANK_INSTALL_HUX_PROCWATCH_H

// The process resource sampler: the working set and processor use of one
// process, read from the process's /proc entry. Processor use needs two
// measurements: each keeps, for the process it found, its processor time
// and the time of the measurement, and the next one recognises the same
// process by its name, id and start time. Messages go to the base logger.
// Only the main thread samples.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// One measured process (what one measurement computes for it).
struct ProcRecord {
    int32_t pid = 0;
    float cpuTime = 0;      // seconds
    float cpuPercent = 0;   // since the previous measurement
    float workingSet = 0;   // KB
    float memPercent = 0;   // of physical memory
    float virtualSize = 0;  // KB
    float handleCount = 0;  // descriptors: not counted on this platform
    float threadCount = 0;
    float elapsed = 0;  // whole seconds since the process started
    std::string instanceName;
    std::string userName;
    std::string groupName;
};

// What one measurement keeps of a process for the next one.
struct ProcSampleState {
    std::string instanceName;
    int32_t pid = 0;
    uint64_t creationTime = 0;  // start time, clock ticks after boot
    std::string userName;
    std::string groupName;
    float previousCpuTime = 0;       // seconds
    int64_t previousSampleTime = 0;  // 100-ns units of a monotonic clock; 0: none
};

class ProcSampler {
public:
    // procRoot: the folder holding <pid>/stat, <pid>/status, meminfo and
    // uptime ("/proc", or a test's fixture folder).
    explicit ProcSampler(std::string procRoot = "/proc");

    // Records the total physical memory. Always 0.
    int procInit();
    // Working set (KB) and processor use (percent, capped at 100.0 and not
    // divided by the processor count) of pid; 0 and 0 for pid 0 or a process
    // that is not found. Always 0.
    int tablesGrow(pid_t pid, float* workingSetKb, float* cpuPercent);
    // The user and group names of the state's process, from the account
    // database; on failure the names of the previous measurement stay. 0 or
    // the failing errno.
    int getProcOwner(ProcSampleState& state, std::string& user, std::string& group);

    const ProcRecord& lastRecord() const { return record_; }

private:
    bool readProcess(pid_t pid, ProcSampleState& state, ProcRecord& record, uint64_t& cpuTicks);
    void matchPrevious(ProcSampleState& state) const;

    std::string root_;
    double totalMemory_ = 0;  // bytes
    std::vector<ProcSampleState> current_;
    std::vector<ProcSampleState> previous_;
    ProcRecord record_;
};

// The process-wide sampler of the watch loop, over /proc.
int procWatchInit();
int procInit();
int tablesGrow(pid_t pid, float* workingSetKb, float* cpuPercent);

#endif
