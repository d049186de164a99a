#ifndef SDK_TOOLS_VORPING_VORPINGREPORTS_H
#define SDK_TOOLS_VORPING_VORPINGREPORTS_H

#include "SDK/tools/vorping/TaskResultRecord.h"
#include "SDK/cpp/TimeHelpers.h"
#include "SDK/tools/vorping/vorpingClient.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The three time marks of one test run; owns their calendar dates.
struct RunTimes {
    kelo::TimeMark runStart;
    kelo::TimeMark lastOutput;
    kelo::TimeMark allSent;  // complete-workload and efficiency tests only

    RunTimes() = default;
    RunTimes(const RunTimes&) = delete;
    RunTimes& operator=(const RunTimes&) = delete;
    ~RunTimes();
    // Replaces a mark, deleting the date it held.
    static void set(kelo::TimeMark& mark, const kelo::TimeMark& now);
};

// What one test run's records and marks come to.
struct RunStatistics {
    double shortest = 0;
    double longest = 0;
    double average = 0;
    size_t shortestIndex = 0;
    size_t longestIndex = 0;
    double totalExecutionMs = 0;
    size_t hostsUsed = 0;
    // (host, service process id) -> its records, ordered by host then id.
    std::map<std::pair<std::string, int32_t>, int32_t> tasksPerInstance;
    double totalRoundTripMs = 0;
    double sendTimeS = 0;
    int32_t cpuCount = 0;
    // A figure whose divisor is 0 or less is not given ("n/a").
    bool efficiencyGiven = false;
    double efficiency = 0;
    bool throughputGiven = false;
    double throughput = 0;
};

// records must not be empty.
RunStatistics computeRunStatistics(const std::vector<vorping::TaskResultRecord>& records, const RunTimes& times,
                                   const vorpingSettings& settings);

// The blocks printed before the first test run, and written to the file's head.
void printConfigurationBlock(std::ostream& out, const vorpingSettings& settings);
void printConnectionBlock(std::ostream& out, const vorpingSettings& settings);
void printSessionBlock(std::ostream& out, const vorpingSettings& settings);
// The statistics block, identical on the screen and in the file.
void writeStatistics(std::ostream& out, const std::vector<vorping::TaskResultRecord>& records,
                     const RunStatistics& statistics, const std::string& testType);

// The run's summary on out; always true.
bool printRunSummary(std::ostream& out, const std::vector<vorping::TaskResultRecord>& records, int32_t runNumber,
                     const RunTimes& times, const vorpingSettings& settings, const kelo::TimeMark& programStart);

// Appends the run to the summary file settings.summaryFileName; messages go
// to screen. When the first run cannot open it, the report goes to the
// temporary folder under the name's last component, which then stays the
// summary file name; false only when that fails too. A later run that
// cannot open the file writes nothing and gives true.
bool writeRunReport(std::ostream& screen, const std::vector<vorping::TaskResultRecord>& records,
                    int32_t runNumber, const RunTimes& times, bool append, vorpingSettings& settings,
                    const kelo::TimeMark& programStart);

#endif
