#include "SDK/tools/vorping/vorpingReports.h"

#include <ace/Date_Time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iomanip>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kDashes(60, '-');

void sectionLine(std::ostream& out) {
    out << std::endl << kDashes << std::endl;
}

std::string seconds(double value) {
    return kelo::formatDouble(value, -1, 3);
}

double microsecondsBetween(const kelo::TimeMark& from, const kelo::TimeMark& to) {
    return static_cast<double>(to.microseconds - from.microseconds);
}

void printCompletionBlock(std::ostream& out, size_t records, int32_t runNumber, bool toFile,
                          const kelo::TimeMark& programStart) {
    const kelo::TimeMark now = kelo::getCurrentTime(false);
    out << "Number of tasks completed: " << records << std::endl;
    out << "Connection to compute hosts OK. " << std::endl;
    out << "SIs and TEPs OK." << std::endl;
    out << "Test Run " << runNumber << (toFile ? " done." : " done. ") << std::endl;
    out << "Test Roundtrip: " << seconds(microsecondsBetween(programStart, now) * 0.000001) << " seconds" << std::endl;
}

void printWorkloadBlock(std::ostream& out, const RunTimes& times, const RunStatistics& statistics) {
    sectionLine(out);
    out << "Workload Summary:" << std::endl;
    out << std::setw(30) << "First task input sent: " << kelo::formatDateTime(times.runStart.date) << std::endl;
    out << std::setw(30) << "Last task output received: " << kelo::formatDateTime(times.lastOutput.date)
        << std::endl;
    out << std::endl;
    out << std::setw(30) << "Total Task Roundtrip: " << seconds(statistics.totalRoundTripMs * 0.001) << " seconds"
        << std::endl;
    out << "    [Last task output received - First task input sent]" << std::endl;
    out << std::endl;
    out << "Number of compute hosts used: " << statistics.hostsUsed << std::endl;
    out << "Number of service instances used: " << statistics.tasksPerInstance.size() << std::endl;
}

void printEfficiencyBlock(std::ostream& out, size_t records, const RunStatistics& statistics) {
    out << std::setprecision(3);
    out << std::setw(30) << "\nEfficiency:"
        << (statistics.efficiencyGiven ? kelo::formatPercent(statistics.efficiency) : "n/a") << std::endl;
    out << "    [(Total execution time / # of CPUs) / Total Task Roundtrip]" << std::endl;
    out << "        Total execution time         = " << statistics.totalExecutionMs << " ms" << std::endl;
    out << "        # of CPUs                    = " << statistics.cpuCount << std::endl;
    out << "        Total Task Roundtrip         = " << statistics.totalRoundTripMs << " ms" << std::endl;
    out << std::setw(30) << "Task Sending Throughput:";
    if (statistics.throughputGiven) {
        out << statistics.throughput;
    } else {
        out << "n/a";
    }
    out << " tasks/sec" << std::endl;
    out << "    [# of tasks / Time required to send all tasks]" << std::endl;
    out << "        # of tasks                       = " << records << std::endl;
    out << "        Time required to send all tasks  = " << statistics.sendTimeS << " sec" << std::endl;
    out << std::endl;
}

void printClosingBlock(std::ostream& out, const vorpingSettings& settings) {
    sectionLine(out);
    out << "Configuration Summary:" << std::endl;
    out << "Application: " << settings.applicationName << "     Session ID: " << settings.sessionId << std::endl;
    out << std::endl;
}

void writeTaskTable(std::ostream& out, const std::vector<vorping::TaskResultRecord>& records,
                    const std::string& testType) {
    const bool overhead = testType == kTestTaskOverhead;
    const int hostWidth = overhead ? 12 : 13;
    out << std::left << std::fixed;
    if (overhead) {
        out << std::setw(12) << "ComputeHost ";
    } else {
        out << std::setw(13) << "ComputeHost";
    }
    out << std::setw(7) << "SI-PID" << std::setw(7) << "TaskID" << std::setw(19) << "TaskProcessing(ms) "
        << std::setw(18) << "TaskRoundtrip(ms)";
    if (overhead) {
        out << std::setw(16) << "TaskOverhead(ms)";
    }
    out << std::endl << std::setprecision(3);
    for (const vorping::TaskResultRecord& record : records) {
        out << std::setw(hostWidth) << record.computeHost.substr(0, 12) << std::setw(7) << record.servicePid
            << std::setw(7) << record.taskId << std::setw(19) << record.processingMs() << std::setw(18)
            << record.roundTripMs();
        if (overhead) {
            out << std::setw(16) << record.overheadMs();
        }
        out << std::endl;
    }
}

void writeRunHeading(std::ostream& out, int32_t runNumber, const vorpingSettings& settings) {
    out << kDashes << std::endl;
    out << "Test Run " << runNumber << "." << std::endl;
    out << "Test for: " << testPrintedName(settings.testType) << std::endl;
    out << "Sending " << settings.tasksPerRun << " tasks and retrieving replies..." << std::endl;
    out << std::endl;
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : P_tmpdir;
}

std::string lastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The fallback lies in a folder every local user can write to: a name
// planted there (a symbolic link, another user's file) is not used.
int openFallback(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace

RunTimes::~RunTimes() {
    delete runStart.date;
    delete lastOutput.date;
    delete allSent.date;
}

void RunTimes::set(kelo::TimeMark& mark, const kelo::TimeMark& now) {
    delete mark.date;
    mark = now;
}

RunStatistics computeRunStatistics(const std::vector<vorping::TaskResultRecord>& records, const RunTimes& times,
                                   const vorpingSettings& settings) {
    RunStatistics statistics;
    const bool overhead = settings.testType == kTestTaskOverhead;
    std::set<std::string> hosts;
    double sum = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const vorping::TaskResultRecord& record = records[i];
        const double value = overhead ? record.overheadMs() : record.roundTripMs();
        if (i == 0) {
            statistics.shortest = statistics.longest = value;
        } else if (value < statistics.shortest) {
            // Strictly: the earliest record wins a tie.
            statistics.shortest = value;
            statistics.shortestIndex = i;
        } else if (value > statistics.longest) {
            statistics.longest = value;
            statistics.longestIndex = i;
        }
        sum += value;
        statistics.totalExecutionMs += record.processingMs();
        hosts.insert(record.computeHost);
        ++statistics.tasksPerInstance[{record.computeHost, record.servicePid}];
    }
    statistics.average = records.empty() ? 0 : sum / static_cast<double>(records.size());
    statistics.hostsUsed = hosts.size();
    statistics.totalRoundTripMs = microsecondsBetween(times.runStart, times.lastOutput) * 0.001;
    statistics.sendTimeS = microsecondsBetween(times.runStart, times.allSent) * 0.000001;
    statistics.cpuCount = settings.cpuCount != 0 ? settings.cpuCount
                                                 : static_cast<int32_t>(statistics.tasksPerInstance.size());
    // A zero or negative divisor (a send faster than the clock's step, a
    // negative -N) would print inf, nan or a negative figure.
    const double efficiencyDivisor = static_cast<double>(statistics.cpuCount) * statistics.totalRoundTripMs;
    statistics.efficiencyGiven = efficiencyDivisor > 0;
    statistics.efficiency = statistics.efficiencyGiven ? statistics.totalExecutionMs / efficiencyDivisor : 0;
    statistics.throughputGiven = statistics.sendTimeS > 0;
    statistics.throughput =
        statistics.throughputGiven ? static_cast<double>(records.size()) / statistics.sendTimeS : 0;
    return statistics;
}

void printConfigurationBlock(std::ostream& out, const vorpingSettings& settings) {
    out << std::left << std::fixed;
    out << std::setw(30) << "Configuration" << std::setw(15) << "Value" << std::endl;
    out << std::endl;
    out << std::setw(30) << "Input message size " << settings.inputSize << " bytes" << std::endl;
    out << std::setw(30) << "Output message size " << settings.outputSize << " bytes" << std::endl;
    out << std::setw(30) << "Common data size " << settings.commonDataSize << " bytes" << std::endl;
    out << std::setw(30) << "Client type " << (settings.synchronous ? "sync" : "async") << std::endl;
    out << std::setw(30) << "Number of test runs " << settings.testRuns << std::endl;
    out << std::setw(30) << "Number of tasks per run " << settings.tasksPerRun << std::endl;
    out << std::setw(30) << "Task processing time " << settings.runTimeMs << " miliseconds" << std::endl;
    out << std::setw(30) << "Consume CPU cycles " << (settings.consumeCpu ? "Yes" : "No") << std::endl;
    out << std::setw(30) << "Session type " << settings.sessionType << std::endl;
    out << std::endl;
}

void printConnectionBlock(std::ostream& out, const vorpingSettings& settings) {
    out << kDashes << std::endl;
    out << "Client connecting to Voralis... " << std::endl;
    out << "Connected to Session Director." << std::endl;
    out << "Connection information:" << std::endl;
    out << std::setw(20) << "User:" << settings.userName << std::endl;
    out << std::setw(20) << "Application:" << settings.applicationName << std::endl;
    out << std::endl;
}

void printSessionBlock(std::ostream& out, const vorpingSettings& settings) {
    out << kDashes << std::endl;
    out << "Connected to Session Manager." << std::endl;
    out << "Creating 1 session..." << std::endl;
    out << "Session created. ID: " << settings.sessionId << std::endl;
    out << std::endl;
}

void writeStatistics(std::ostream& out, const std::vector<vorping::TaskResultRecord>& records,
                     const RunStatistics& statistics, const std::string& testType) {
    sectionLine(out);
    if (testType == kTestTaskOverhead) {
        out << "Task Overhead Summary:" << std::endl;
        out << "[Task Roundtrip] - [Task Processing]." << std::endl;
    } else if (testType == kTestSubmission) {
        out << "Task Roundtrip Summary:" << std::endl;
    }
    out << std::left << std::fixed << std::setprecision(3);
    const vorping::TaskResultRecord& shortest = records[statistics.shortestIndex];
    const vorping::TaskResultRecord& longest = records[statistics.longestIndex];
    out << std::setw(15) << "Shortest" << std::setw(10) << statistics.shortest << " ms " << "(task "
        << shortest.taskId << " on host " << shortest.computeHost.substr(0, 32) << " )" << std::endl;
    out << std::setw(15) << "Longest" << std::setw(10) << statistics.longest << " ms " << "(task " << longest.taskId
        << " on host " << longest.computeHost.substr(0, 32) << " )" << std::endl;
    out << std::setw(15) << "Average" << std::setw(10) << statistics.average << " ms" << std::endl;
    sectionLine(out);
    out << "Host Summary:" << std::endl;
    out << std::setw(32) << "Compute Host" << std::setw(10) << "SI-PID" << std::setw(20) << "Number of Tasks"
        << std::endl;
    for (const auto& instance : statistics.tasksPerInstance) {
        out << std::setw(32) << instance.first.first.substr(0, 32) << std::setw(10) << instance.first.second
            << std::setw(20) << instance.second << std::endl;
    }
}

bool printRunSummary(std::ostream& out, const std::vector<vorping::TaskResultRecord>& records, int32_t runNumber,
                     const RunTimes& times, const vorpingSettings& settings, const kelo::TimeMark& programStart) {
    const RunStatistics statistics = computeRunStatistics(records, times, settings);
    // Host-status mode prints no configuration block, which sets these.
    out << std::left << std::fixed << std::endl;
    printCompletionBlock(out, records.size(), runNumber, false, programStart);
    printWorkloadBlock(out, times, statistics);
    writeStatistics(out, records, statistics, settings.testType);
    if (settings.testType == kTestEfficiency) {
        printEfficiencyBlock(out, records.size(), statistics);
    }
    printClosingBlock(out, settings);
    out.flush();
    return true;
}

bool writeRunReport(std::ostream& screen, const std::vector<vorping::TaskResultRecord>& records,
                    int32_t runNumber, const RunTimes& times, bool append, vorpingSettings& settings,
                    const kelo::TimeMark& programStart) {
    int fd = ::open(settings.summaryFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (append) {
            return true;
        }
        screen << "Can't open the report file " << settings.summaryFileName << " to write.";
        std::string folder = temporaryFolder();
        if (folder.empty() || folder.back() != '/') {
            folder += '/';
        }
        settings.summaryFileName = folder + lastComponent(settings.summaryFileName);
        screen << "Try " << settings.summaryFileName << "." << std::endl;
        fd = openFallback(settings.summaryFileName);
        if (fd < 0) {
            screen << "Can't open the summary file " << settings.summaryFileName << " to write." << std::endl;
            return false;
        }
    }

    std::ostringstream out;
    out << std::left << std::fixed;
    if (!append) {
        out << "Corvane Voralis Ping Utility Test Execution: Report." << std::endl;
        out << kDashes << std::endl;
        printConfigurationBlock(out, settings);
        printConnectionBlock(out, settings);
        printSessionBlock(out, settings);
    }
    writeRunHeading(out, runNumber, settings);
    writeTaskTable(out, records, settings.testType);
    const RunStatistics statistics = computeRunStatistics(records, times, settings);
    out << std::endl;
    printCompletionBlock(out, records.size(), runNumber, true, programStart);
    printWorkloadBlock(out, times, statistics);
    writeStatistics(out, records, statistics, settings.testType);
    if (settings.testType == kTestEfficiency) {
        printEfficiencyBlock(out, records.size(), statistics);
    }
    if (!append) {
        printClosingBlock(out, settings);
    }
    out << std::endl;
    writeAll(fd, out.str());
    ::close(fd);
    return true;
}
