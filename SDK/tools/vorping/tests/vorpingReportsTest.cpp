// The report rules on small lists of records, without a stack: the
// statistics, the efficiency figures and the summary file with its
// fallback to the temporary folder.
#include "SDK/tools/vorping/vorpingReports.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::ScopedEnv;
using testing_util::TempDir;
using testing_util::writeFile;
using vorping::TaskResultRecord;

const uint64_t kStartUs = 1000000000;
const std::string kHost40 = "h123456789012345678901234567890123456789";  // 40 characters

// The task is submitted 1 ms after kStartUs, and a round trip of 12.5 ms puts its receipt 12500
// microseconds later. roundTripMs must not be negative, because converting a negative double to an
// unsigned type is undefined.
TaskResultRecord record(int32_t task, int32_t pid, const std::string& host, double roundTripMs,
                        double processingMs = 0) {
    TaskResultRecord r;
    r.taskId = task;
    r.servicePid = pid;
    r.computeHost = host;
    r.submitTimeUs = kStartUs + 1000;
    r.receiveTimeUs = r.submitTimeUs + static_cast<uint64_t>(roundTripMs * 1000);
    r.processingTimeUs = processingMs * 1000;
    return r;
}

// Marks: the run started at kStartUs, all sent after sendUs, the last
// output after lastUs.
struct Marks {
    RunTimes times;
    // Both arguments are microseconds from the run's start: Marks(100000, 500000) means 0.1 s of
    // sending and 500 ms until the last output.
    Marks(uint64_t sendUs, uint64_t lastUs) {
        times.runStart.microseconds = kStartUs;
        times.allSent.microseconds = kStartUs + sendUs;
        times.lastOutput.microseconds = kStartUs + lastUs;
    }
};

// getline drops the newline and adds no empty line for the one at the end. Blanks at the end of a
// line stay, and the padded table columns are compared with them.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares whole lines, because a search would also accept a longer figure: "= 3" is found in "=
// 30".
bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& each : linesOf(text)) {
        if (each == line) return true;
    }
    return false;
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    // Steps on by one character, not by the length of part. Parts such as "\nX\n" share a newline
    // when two equal lines follow each other, and both have to be counted.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

struct SummaryCase {
    const char* label;
    std::vector<TaskResultRecord> records;
    const char* testType;
    // 0 takes the number of service instances found in the records. The rows with 8 and -2 show
    // the value as given, and the negative one has "n/a" as its efficiency.
    int32_t cpuCount;
    uint64_t sendUs;
    std::vector<std::string> lines;  // each must be a whole line of the summary
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.label;
}

class RunSummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(RunSummaryTest, ShowsTheFigures) {
    const SummaryCase& c = GetParam();
    // applicationName keeps its default, and the oneRecord row expects "vorping4.0" from it.
    vorpingSettings settings;
    settings.testType = c.testType;
    settings.cpuCount = c.cpuCount;
    settings.sessionId = "sid-1";
    Marks marks(c.sendUs, 500000);
    kelo::TimeMark programStart;
    std::ostringstream out;
    EXPECT_TRUE(printRunSummary(out, c.records, 1, marks.times, settings, programStart));
    for (const std::string& line : c.lines) {
        EXPECT_TRUE(hasLine(out.str(), line)) << "missing: [" << line << "]\n" << out.str();
    }
    // A figure that would need a division by zero must come out as "n/a". The search covers the
    // whole text, so a host name in a row must not contain "inf" or "nan".
    EXPECT_EQ(std::string::npos, out.str().find("inf")) << out.str();
    EXPECT_EQ(std::string::npos, out.str().find("nan")) << out.str();
}

// Efficiency is the processing time divided by the CPUs or instances times the 500 ms round trip:
// 900 / (3 * 500) is 60%, and 300 / (8 * 500) is 7.5%. An instance is a pair of host and pid, so
// pid 100 on h1 and on h2 counts twice. For the overhead, 12 - 10 = 2 ms and 20 - 19 = 1 ms make
// task 2 the shortest although its round trip is the longer one. The host column is 32 wide, so a
// cut name runs straight into the pid.
INSTANTIATE_TEST_SUITE_P(
    Records, RunSummaryTest,
    testing::Values(
        SummaryCase{"oneRecord",
                    {record(7, 100, "alpha", 12.5)},
                    "submission",
                    0,
                    100000,
                    {"Task Roundtrip Summary:", "Shortest       12.500     ms (task 7 on host alpha )",
                     "Longest        12.500     ms (task 7 on host alpha )", "Average        12.500     ms",
                     "Number of tasks completed: 1", "Number of compute hosts used: 1",
                     "Number of service instances used: 1", "Application: vorping4.0     Session ID: sid-1"}},
        SummaryCase{"tieNamesTheEarlier",
                    {record(1, 100, "alpha", 10), record(2, 101, "beta", 10)},
                    "submission",
                    0,
                    100000,
                    {"Shortest       10.000     ms (task 1 on host alpha )",
                     "Longest        10.000     ms (task 1 on host alpha )"}},
        SummaryCase{"eachLineItsOwnHost",
                    {record(1, 100, "alpha", 5), record(2, 100, "beta", 20), record(3, 100, "gamma", 10)},
                    "submission",
                    0,
                    100000,
                    {"Shortest       5.000      ms (task 1 on host alpha )",
                     "Longest        20.000     ms (task 2 on host beta )", "Average        11.667     ms",
                     "Number of compute hosts used: 3"}},
        SummaryCase{"longHostCutTo32",
                    {record(1, 42, kHost40, 3)},
                    "submission",
                    0,
                    100000,
                    {"Shortest       3.000      ms (task 1 on host " + kHost40.substr(0, 32) + " )",
                     kHost40.substr(0, 32) + "42        1                   "}},
        SummaryCase{"hostSummaryOrderedByHostThenPid",
                    {record(1, 5, "beta", 1), record(2, 9, "alpha", 1), record(3, 3, "alpha", 1),
                     record(4, 9, "alpha", 1)},
                    "submission",
                    0,
                    100000,
                    {"Compute Host                    SI-PID    Number of Tasks     ",
                     "alpha                           3         1                   ",
                     "alpha                           9         2                   ",
                     "beta                            5         1                   "}},
        SummaryCase{"overheadIsRoundTripLessProcessing",
                    {record(1, 100, "alpha", 12, 10), record(2, 100, "beta", 20, 19)},
                    "taskoverhead",
                    0,
                    100000,
                    {"Task Overhead Summary:", "[Task Roundtrip] - [Task Processing].",
                     "Shortest       1.000      ms (task 2 on host beta )",
                     "Longest        2.000      ms (task 1 on host alpha )"}},
        // 900 ms of work on three instances over a 500 ms round trip; three
        // records sent in 0.1 s.
        SummaryCase{"efficiencyCountsInstances",
                    {record(1, 100, "h1", 400, 300), record(2, 101, "h1", 400, 300), record(3, 100, "h2", 400, 300)},
                    "efficiency",
                    0,
                    100000,
                    {"Efficiency:                  60.0%", "        Total execution time         = 900.000 ms",
                     "        # of CPUs                    = 3", "        Total Task Roundtrip         = 500.000 ms",
                     "Task Sending Throughput:      30.000 tasks/sec", "        # of tasks                       = 3",
                     "        Time required to send all tasks  = 0.100 sec"}},
        SummaryCase{"efficiencyWithCpus",
                    {record(1, 100, "h1", 400, 300)},
                    "efficiency",
                    8,
                    100000,
                    {"        # of CPUs                    = 8", "Efficiency:                  7.5%"}},
        SummaryCase{"negativeCpusNotAFigure",
                    {record(1, 100, "h1", 400, 300)},
                    "efficiency",
                    -2,
                    100000,
                    {"Efficiency:                  n/a", "        # of CPUs                    = -2",
                     "Task Sending Throughput:      10.000 tasks/sec"}},
        SummaryCase{"zeroSendTimeNotAFigure",
                    {record(1, 100, "h1", 400, 300)},
                    "efficiency",
                    0,
                    0,
                    {"Efficiency:                  60.0%", "Task Sending Throughput:      n/a tasks/sec",
                     "        Time required to send all tasks  = 0.000 sec"}}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.label); });

TEST(RunSummaryTest, ReceiveBeforeSubmitIsTheUnsignedDifference) {
    TaskResultRecord late = record(1, 100, "alpha", 0);
    late.receiveTimeUs = late.submitTimeUs - 1000;  // the clock was set back
    vorpingSettings settings;
    Marks marks(100000, 500000);
    std::ostringstream out;
    printRunSummary(out, {late}, 1, marks.times, settings, kelo::TimeMark());
    // The difference is 2^64 - 1000 microseconds, about 18446744073709550.6 ms. Only the leading
    // digits are compared, which leaves room for rounding in so large a number.
    EXPECT_NE(std::string::npos, out.str().find("Shortest       18446744073709")) << out.str();
}

TEST(RunSummaryTest, NamesTheRunAndWorkloadTimes) {
    vorpingSettings settings;
    settings.applicationName = "vorping4.0";
    settings.sessionId = "sid-9";
    // The last output at 1234000 is expected as 1.234 seconds: the total counts from the run's
    // start, not from the 100000 mark where sending ended.
    Marks marks(100000, 1234000);
    std::ostringstream out;
    printRunSummary(out, {record(1, 1, "alpha", 1)}, 3, marks.times, settings, kelo::TimeMark());
    for (const char* line :
         {"Test Run 3 done. ", "Connection to compute hosts OK. ", "SIs and TEPs OK.", "Workload Summary:",
          "Total Task Roundtrip:         1.234 seconds", "    [Last task output received - First task input sent]",
          "Configuration Summary:", "Application: vorping4.0     Session ID: sid-9"}) {
        EXPECT_TRUE(hasLine(out.str(), line)) << "missing: [" << line << "]\n" << out.str();
    }
}

// Works with two folders: dir for the file name a test asks for, and fallback, which TMPDIR points
// at, so that a report moved to the temporary folder stays within the test.
class RunReportTest : public testing::Test {
protected:
    RunReportTest() : tmpdir("TMPDIR", fallback.path().c_str()) {
        settings.applicationName = "vorping4.0";
        settings.sessionId = "sid-1";
        settings.tasksPerRun = 3;
    }

    // Writes run 1, or run 2 when appending, with the same three records, so the two sections
    // differ by run and not by data. writeRunReport gets the settings member itself and can put a
    // new file name there, which a later call would then use.
    bool write(bool append, std::ostringstream& screen) {
        Marks marks(100000, 500000);
        const std::vector<TaskResultRecord> records = {record(1, 100, kHost40, 5, 1), record(2, 100, "alpha", 6, 1),
                                                       record(3, 101, "alpha", 7, 1)};
        return writeRunReport(screen, records, append ? 2 : 1, marks.times, append, settings, kelo::TimeMark());
    }

    TempDir dir;
    TempDir fallback;
    // Must stay declared after fallback: members are built in this order, and the constructor
    // needs fallback's path for the variable's value.
    ScopedEnv tmpdir;
    vorpingSettings settings;
};

TEST_F(RunReportTest, FirstRunWritesTheHeadAndLaterRunsTheirSections) {
    settings.summaryFileName = dir.file("out.sum");
    std::ostringstream screen;
    // The run without append has to come first: it writes the head, which the second run does not
    // repeat.
    ASSERT_TRUE(write(false, screen));
    ASSERT_TRUE(write(true, screen));
    EXPECT_EQ("", screen.str());
    const std::string file = readFile(settings.summaryFileName);
    const std::vector<std::string> lines = linesOf(file);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Corvane Voralis Ping Utility Test Execution: Report.", lines[0]);
    EXPECT_EQ(1u, count(file, "Corvane Voralis"));
    EXPECT_EQ(1u, count(file, "Configuration Summary:"));
    EXPECT_EQ(1u, count(file, "Session created. ID: sid-1"));
    EXPECT_EQ(1u, count(file, "\nTest Run 1.\n"));
    EXPECT_EQ(1u, count(file, "\nTest Run 2.\n"));
    EXPECT_EQ(1u, count(file, "\nTest Run 2 done.\n"));
    EXPECT_EQ(2u, count(file, "\nSending 3 tasks and retrieving replies...\n"));
    // The task table: the 40-character host cut to 12.
    EXPECT_TRUE(hasLine(file, "ComputeHost  SI-PID TaskID TaskProcessing(ms) TaskRoundtrip(ms) "));
    EXPECT_TRUE(hasLine(file, kHost40.substr(0, 12) + " 100    1      1.000              5.000             "))
        << file;
    EXPECT_EQ(2u, count(file, "\nalpha        101    3      1.000              7.000             \n"));
    // The roundtrip lines in the same file cut this host to 32 characters, not to the task table's
    // 12.
    EXPECT_TRUE(hasLine(file, "Shortest       5.000      ms (task 1 on host " + kHost40.substr(0, 32) + " )"));
    // The closing block after the first run's section only.
    EXPECT_LT(file.find("Configuration Summary:"), file.find("\nTest Run 2.\n"));
}

TEST_F(RunReportTest, FirstRunFallsBackToTheTemporaryFolder) {
    // The folder nodir does not exist, so opening fails. Only the last part of the name, x.sum, is
    // carried over to the temporary folder.
    settings.summaryFileName = dir.file("nodir/x.sum");
    const std::string moved = fallback.file("x.sum");
    std::ostringstream screen;
    ASSERT_TRUE(write(false, screen));
    EXPECT_EQ("Can't open the report file " + dir.file("nodir/x.sum") + " to write.Try " + moved + ".\n",
              screen.str());
    // The new name replaces the old one in the settings, so that a later appended run finds the
    // file the first run wrote.
    EXPECT_EQ(moved, settings.summaryFileName);
    EXPECT_EQ(0u, readFile(moved).find("Corvane Voralis Ping Utility Test Execution: Report.\n"));
    struct stat status {};
    ASSERT_EQ(0, ::stat(moved.c_str(), &status));
    // The mask 07777 drops the file type that st_mode also holds. Only the owner may read and
    // write a report in the temporary folder, which other users may share.
    EXPECT_EQ(0600u, status.st_mode & 07777);
}

TEST_F(RunReportTest, PlantedLinkInTheTemporaryFolderIsNotFollowed) {
    const std::string victim = dir.file("victim");
    writeFile(victim, "keep\n");
    // The link takes the very name the fallback will try, and it has to be there before the run
    // starts.
    ASSERT_EQ(0, ::symlink(victim.c_str(), fallback.file("x.sum").c_str()));
    settings.summaryFileName = "nodir/x.sum";
    std::ostringstream screen;
    // Neither name can be opened, so the call returns false and the screen shows two messages:
    // first the move, then the failure of the second name.
    EXPECT_FALSE(write(false, screen));
    EXPECT_EQ("Can't open the report file nodir/x.sum to write.Try " + fallback.file("x.sum") +
                  ".\nCan't open the summary file " + fallback.file("x.sum") + " to write.\n",
              screen.str());
    EXPECT_EQ("keep\n", readFile(victim));
}

TEST_F(RunReportTest, LaterRunThatCannotOpenWritesNothing) {
    settings.summaryFileName = dir.file("nodir/x.sum");
    std::ostringstream screen;
    // The fallback belongs to the first run. A later run that cannot open its file still returns
    // true, prints nothing and leaves the temporary folder alone.
    EXPECT_TRUE(write(true, screen));
    EXPECT_EQ("", screen.str());
    EXPECT_FALSE(testing_util::fileExists(fallback.file("x.sum")));
}

}  // namespace
