// The built vorping against a real stack: a folder laid out by
// scripts/run.sh's set-up, the local agent with the director, session
// manager and instance manager it starts, the diagnostic service, a test
// user and the default credential file a new user would have.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <dirent.h>
#include <functional>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

const char* const kAbortingType = "AbortOnTaskFailure";
const char* const kSecurityText =
    "exception caught ... Security error: Authentication failed, Incorrect user name or password, or the clock "
    "settings of the client host and management host differ.";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& each : linesOf(text)) {
        if (each == line) return true;
    }
    return false;
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// Rows of a task table: host, process id, task number, then the figures.
struct Row {
    std::string host;
    int pid = 0;
    int task = 0;
    std::vector<double> figures;
};

std::vector<Row> rowsOf(const std::string& text) {
    std::vector<Row> rows;
    const testing_util::Regex row(R"(^(\S+)\s+(\d+)\s+(\d+)((\s+[0-9.]+)*)\s*$)");
    for (const std::string& line : linesOf(text)) {
        testing_util::RegexMatch found;
        if (!testing_util::regexMatch(line, found, row)) continue;
        Row r;
        r.host = found[1];
        r.pid = std::stoi(found[2]);
        r.task = std::stoi(found[3]);
        std::istringstream figures(found[4].str());
        for (double value; figures >> value;) r.figures.push_back(value);
        rows.push_back(r);
    }
    return rows;
}

// The part of text between the first line holding from and the next line
// holding to (both left out); the rest of text when to is not found.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t start = text.find(from);
    if (start == std::string::npos) return "";
    const size_t body = text.find('\n', start);
    if (body == std::string::npos) return "";
    const size_t end = text.find(to, body);
    return text.substr(body + 1, end == std::string::npos ? std::string::npos : end - body - 1);
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

struct VorpingRun {
    std::string output;
    int status = -1;
};

class VorpingRunTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
        // A session type that ends the session when one task fails.
        const std::string profile = stack.file("profiles/enabled/vorping4.0.xml");
        std::string text = readFile(profile);
        const size_t types = text.find("</SessionTypes>");
        ASSERT_NE(std::string::npos, types);
        text.insert(types, std::string("    <Type name=\"") + kAbortingType +
                               "\" priority=\"1\" recoverable=\"false\" persistSessionHistory=\"none\" "
                               "persistTaskHistory=\"none\" taskRetryLimit=\"0\" "
                               "abortSessionIfTaskFail=\"true\"/>\n  ");
        writeFile(profile, text);
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "vtest", "vtest-pw", {"1=/vorping4.0"}));
        testing_util::writeClientCredential(stack.file("conf/vorping.credential"), "vtest", "vtest-pw");
        ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    }

    void TearDown() override {
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent()) << stack.agentOutput();
    }

    std::unique_ptr<testing_util::ChildProcess> start(const std::vector<std::string>& words, const std::string& workDir,
                                                      const std::map<std::string, std::string>& env = {}) {
        std::vector<std::string> argv{VORPING_PROGRAM};
        argv.insert(argv.end(), words.begin(), words.end());
        std::map<std::string, std::string> all{{"KELO_HOME", stack.path()}};
        all.insert(env.begin(), env.end());
        return std::unique_ptr<testing_util::ChildProcess>(
            new testing_util::ChildProcess(argv, all, workDir, workDir + "/output"));
    }

    // Runs vorping in a fresh folder under the stack folder.
    VorpingRun run(const std::vector<std::string>& words, const std::string& workDir,
                   const std::map<std::string, std::string>& env = {}) {
        ::mkdir(workDir.c_str(), 0755);
        VorpingRun result;
        result.status = start(words, workDir, env)->wait(240000);
        result.output = readFile(workDir + "/output");
        return result;
    }

    // The diagnostic service processes this stack started.
    std::vector<pid_t> servicePids() {
        std::vector<pid_t> pids;
        const std::string program = stack.file("bin/vorpingservice");
        for (const std::string& name : filesIn("/proc")) {
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string line = readFile("/proc/" + name + "/cmdline");
            if (line.substr(0, line.find('\0')) == program) pids.push_back(std::stoi(name));
        }
        return pids;
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

TEST_F(VorpingRunTest, DefaultRunAsANewUser) {
    const VorpingRun result = run({}, stack.file("default"));
    const std::string& out = result.output;
    EXPECT_EQ(0, result.status) << out;
    EXPECT_EQ(std::string::npos, out.find("\nvorping: ")) << out;
    EXPECT_EQ(0u, out.find(std::string(60, '-') + "\nVoralis Ping Utility.\n")) << out;
    for (const std::string line :
         {"Input message size            64 bytes", "Output message size           128 bytes",
          "Common data size              0 bytes", "Client type                   async",
          "Number of test runs           1", "Number of tasks per run       20",
          "Task processing time          50 miliseconds", "Consume CPU cycles            No",
          "Session type                  RecoverableAllHistoricalData", "Client connecting to Voralis... ",
          "User:               vtest", "Application:        vorping4.0", "Connected to Session Manager.",
          "Test Run 1.", "Test for: Complete Workload Cycle", "Number of tasks completed: 20",
          "Test Run 1 done. ", "Workload Summary:", "Task Roundtrip Summary:", "Host Summary:"}) {
        EXPECT_TRUE(hasLine(out, line)) << "missing: [" << line << "]\n" << out;
    }
    EXPECT_EQ(1u, count(out, "ExecHostName SI-PID TaskID Execution(ms) TaskRoundtrip(ms)\n")) << out;
    const std::vector<Row> live = rowsOf(between(out, "ExecHostName", "Number of tasks completed"));
    EXPECT_EQ(20u, live.size()) << out;
    for (const Row& row : live) {
        EXPECT_EQ(hostName().substr(0, 12), row.host);
        ASSERT_EQ(2u, row.figures.size());
        EXPECT_GE(row.figures[0], 50.0);            // the service's processing time
        EXPECT_GE(row.figures[1], row.figures[0]);  // the round trip holds it
    }

    // One host; its instances ran the 20 tasks.
    const std::vector<Row> hosts = rowsOf(between(out, "Compute Host", "Configuration Summary:"));
    ASSERT_FALSE(hosts.empty()) << out;
    double tasks = 0;
    for (const Row& row : hosts) {
        EXPECT_EQ(hostName().substr(0, 32), row.host);
        tasks += row.task;  // the third column: tasks of that instance
    }
    EXPECT_EQ(20, tasks);

    testing_util::RegexMatch id;
    ASSERT_TRUE(testing_util::regexSearch(out, id, testing_util::Regex("\nSession created. ID: (\\S+)\n"))) << out;
    EXPECT_TRUE(hasLine(out, "Application: vorping4.0     Session ID: " + id[1].str())) << out;
}

struct RunCase {
    const char* label;
    std::vector<std::string> words;
    std::vector<std::string> lines;   // each a whole line of the output
    std::vector<std::string> absent;  // nowhere in the output
    // Further checks of the output and the working folder.
    std::function<void(const std::string& output, const std::string& workDir)> check;
    // The exit status; a failed run's reason is the output's last line.
    int status = 0;
    std::string reason{};
};

TEST_F(VorpingRunTest, RunsOfEachKind) {
    TempDir fallback;  // TMPDIR for the summary file's fallback
    const std::string moved = fallback.file("x.sum");
    const std::string victim = stack.file("victim");
    const std::vector<RunCase> cases = {
        {"synchronous",
         {"-t", "sync", "-m", "3", "-l", "out.sum"},
         {"Task Details:", "Check out.sum for results. ", "Number of tasks completed: 3"},
         {"ExecHostName"},
         [](const std::string& out, const std::string& dir) {
             const std::vector<Row> rows = rowsOf(between(out, "Task Details:", "Number of tasks completed"));
             ASSERT_EQ(3u, rows.size()) << out;
             // One receive mark for all: later tasks were sent later.
             for (size_t i = 0; i < rows.size(); ++i) {
                 EXPECT_EQ(static_cast<int>(i + 1), rows[i].task);
                 if (i > 0) {
                     EXPECT_LE(rows[i].figures[1], rows[i - 1].figures[1]) << out;
                 }
             }
             const std::string file = readFile(dir + "/out.sum");
             EXPECT_EQ(0u, file.find("Corvane Voralis Ping Utility Test Execution: Report.\n")) << file;
             EXPECT_EQ(3u, rowsOf(between(file, "ComputeHost", "Number of tasks completed")).size()) << file;
         }},
        {"threeRunsWithAStampedFile",
         {"-l", "-n", "3", "-m", "2"},
         {"Test Run 1.", "Test Run 2.", "Test Run 3.", "Test Run 3 done. "},
         {},
         [](const std::string& out, const std::string& dir) {
             EXPECT_EQ(2u, count(out, "\n sleep for 5 seconds.\n")) << out;
             // Every run starts its live table with the heading.
             EXPECT_EQ(3u, count(out, "\nExecHostName SI-PID")) << out;
             std::string name;
             for (const std::string& each : filesIn(dir)) {
                 if (testing_util::regexMatch(each, testing_util::Regex(R"(vorping\.summary\.\d{4}-\d\d-\d\d-\d{6})"))) name = each;
             }
             ASSERT_FALSE(name.empty()) << out;
             EXPECT_TRUE(hasLine(out, "Check " + name + " for results. ")) << out;
             const std::string file = readFile(dir + "/" + name);
             EXPECT_EQ(1u, count(file, "Corvane Voralis Ping Utility Test Execution: Report.")) << file;
             EXPECT_EQ(1u, count(file, "Number of tasks per run       2\n")) << file;
             EXPECT_EQ(1u, count(file, "Configuration Summary:")) << file;
             for (const char* run : {"\nTest Run 1.\n", "\nTest Run 2.\n", "\nTest Run 3.\n"}) {
                 EXPECT_EQ(1u, count(file, run)) << file;
             }
         }},
        {"taskOverhead",
         {"-T", "t", "-m", "3"},
         {"Test for: Task Overhead", "Task Overhead Summary:", "Client type                   async"},
         {},
         [](const std::string& out, const std::string&) {
             const std::string heading =
                 "ComputeHost SI-PID TaskID TaskProcessing(ms) TaskRoundtrip(ms) TaskOverhead(ms)\n";
             ASSERT_NE(std::string::npos, out.find(heading)) << out;
             const std::vector<Row> rows = rowsOf(between(out, "ComputeHost SI-PID", "Number of tasks completed"));
             ASSERT_EQ(3u, rows.size()) << out;
             for (const Row& row : rows) EXPECT_NEAR(row.figures[1] - row.figures[0], row.figures[2], 0.002);
         }},
        {"asyncTaskOverheadRefused",
         {"-t", "async", "-T", "t"},
         {"The option to run asynchronous vorping client cannot be combined with taskoverhead test."},
         {"Voralis Ping Utility."},
         nullptr,
         1,
         "The option to run asynchronous vorping client cannot be combined with taskoverhead test."},
        {"consumeCpuRefused",
         {"-z", "-T", "e"},
         {"The option to consume CPU cycles cannot be combined with \"-T\"."},
         {"Voralis Ping Utility."},
         nullptr,
         1,
         "The option to consume CPU cycles cannot be combined with \"-T\"."},
        {"efficiencyWithCpus",
         {"-T", "e", "-m", "20", "-N", "8", "-r", "100"},
         {"Test for: CPU Efficiency", "        # of CPUs                    = 8",
          "        # of tasks                       = 20"},
         {"Task Roundtrip Summary:", "Task Overhead Summary:"},
         nullptr},
        {"noTestRun", {"-n", "0"}, {"Creating 1 session..."}, {"Test Run"}, [](const std::string& out, const std::string&) {
             EXPECT_NE(std::string::npos, out.find("Session created. ID: ")) << out;
         }},
        {"wrongPassword", {"-x", "wrong"}, {kSecurityText}, {"Session created"}, nullptr, 1,
         std::string(kSecurityText).substr(std::string("exception caught ... ").size())},
        {"hostStatusRefusedLogon",
         {"-p", "-x", "wrong"},
         {"Checking the status of the compute nodes. It may take a while...",
          "'-p' option can only be used in Voralis Solo Edition."},
         {"exception caught", "HOSTNAME"},
         nullptr, 1, "'-p' option can only be used in Voralis Solo Edition."},
        {"unknownApplication",
         {"-a", "nosuchapp"},
         {},
         {"Security error", "Session created"},
         [](const std::string& out, const std::string&) {
             const size_t caught = out.find("exception caught ... ");
             ASSERT_NE(std::string::npos, caught) << out;
             EXPECT_GT(out.size(), caught + std::string("exception caught ... \n").size()) << out;
             // The reason on standard error is the library's text once more.
             const size_t text = caught + std::string("exception caught ... ").size();
             const std::string reason = out.substr(text, out.find('\n', text) - text);
             EXPECT_TRUE(hasLine(out, "vorping: " + reason)) << out;
         },
         1},
        {"summaryFileFallsBack",
         {"-m", "2", "-l", "nodir/x.sum"},
         {"Can't open the report file nodir/x.sum to write.Try " + moved + ".", "Check " + moved + " for results. "},
         {"error occurs when write reports."},
         [moved](const std::string&, const std::string&) {
             EXPECT_EQ(0u, readFile(moved).find("Corvane Voralis Ping Utility Test Execution: Report.\n"));
         }},
        {"plantedLinkNotFollowed",
         {"-m", "2", "-l", "nodir/x.sum"},
         {"Can't open the summary file " + moved + " to write.", "error occurs when write reports."},
         {},
         [victim](const std::string&, const std::string&) { EXPECT_EQ("keep\n", readFile(victim)); },
         1,
         "error occurs when write reports."},
    };
    int index = 0;
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.label);
        if (std::string(c.label) == "plantedLinkNotFollowed") {
            ::unlink(moved.c_str());
            writeFile(victim, "keep\n");
            ASSERT_EQ(0, ::symlink(victim.c_str(), moved.c_str()));
        }
        const std::string dir = stack.file("run" + std::to_string(index++));
        const VorpingRun result = run(c.words, dir, {{"TMPDIR", fallback.path()}});
        EXPECT_EQ(c.status, result.status) << result.output;
        if (!c.reason.empty()) {
            EXPECT_TRUE(hasLine(result.output, "vorping: " + c.reason)) << result.output;
        } else if (c.status == 0) {
            EXPECT_EQ(std::string::npos, result.output.find("\nvorping: ")) << result.output;
        }
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(hasLine(result.output, line)) << "missing: [" << line << "]\n" << result.output;
        }
        for (const std::string& part : c.absent) {
            EXPECT_EQ(std::string::npos, result.output.find(part)) << "present: [" << part << "]\n" << result.output;
        }
        if (c.check) c.check(result.output, dir);
    }
}

// A session that ends when its task fails: the service is killed while the
// first of three runs waits; the callback reports the exception once and no
// further run starts (a later run would stop waiting at once and report
// late results of this one).
TEST_F(VorpingRunTest, SessionExceptionEndsTheTestRuns) {
    const std::string dir = stack.file("aborted");
    ::mkdir(dir.c_str(), 0755);
    std::unique_ptr<testing_util::ChildProcess> vorping =
        start({"-n", "3", "-m", "2", "-r", "3000", "-s", kAbortingType}, dir);
    // The first result is in: the other task is on a service process now.
    ASSERT_TRUE(testing_util::eventually(
        [&] { return readFile(dir + "/output").find("ExecHostName") != std::string::npos; }, 90000))
        << readFile(dir + "/output");
    bool ended = false;
    for (int round = 0; round < 3 && !ended; ++round) {
        for (pid_t pid : servicePids()) ::kill(pid, SIGKILL);
        ended = testing_util::eventually(
            [&] {
                return readFile(dir + "/output").find("An exception occurred") != std::string::npos ||
                       !testing_util::processRuns(vorping->pid());
            },
            30000);
    }
    EXPECT_TRUE(ended);
    // Not every task completed: never a success, the count the reason.
    EXPECT_EQ(1, vorping->wait(120000)) << readFile(dir + "/output");
    const std::string out = readFile(dir + "/output");
    EXPECT_TRUE(hasLine(out, "vorping: test run 1: 1 of 2 tasks completed.")) << out;
    EXPECT_EQ(1u, count(out, "An exception occurred on the callback.\nDetails : ")) << out;
    EXPECT_EQ(std::string::npos, out.find("Test Run 2.")) << out;
    EXPECT_EQ(std::string::npos, out.find("sleep for 5 seconds")) << out;
}

// A session killed by the administrator mid-run: the run ends, the process
// says why (the count it got, or the refused send) and fails.
TEST_F(VorpingRunTest, SessionKilledMidRunFails) {
    testing_util::RegexMatch found;
    const std::string layout = readFile(stack.file("layout.out"));
    ASSERT_TRUE(testing_util::regexSearch(layout, found, testing_util::Regex("password: (\\S+)"))) << layout;
    const std::string adminPassword = found[1].str();
    const std::string dir = stack.file("killed");
    ::mkdir(dir.c_str(), 0755);
    std::unique_ptr<testing_util::ChildProcess> vorping = start({"-m", "400", "-r", "250"}, dir);
    ASSERT_TRUE(testing_util::eventually(
        [&] { return rowsOf(between(readFile(dir + "/output"), "ExecHostName", "Number of tasks")).size() >= 2; },
        90000))
        << readFile(dir + "/output");
    const std::string before = readFile(dir + "/output");
    ASSERT_TRUE(testing_util::regexSearch(before, found, testing_util::Regex("\nSession created. ID: (\\S+)\n"))) << before;
    testing_util::ChildProcess kill({stack.file("bin/kelocontrol"), "session", "kill", "vorping4.0:" + found[1].str(),
                                     "-u", "Admin", "-x", adminPassword},
                                    {{"KELO_HOME", stack.path()}, {"KELO_LUM_URL", ""}}, dir, dir + "/kill.out");
    ASSERT_EQ(0, kill.wait(120000)) << readFile(dir + "/kill.out");
    EXPECT_EQ(1, vorping->wait(120000)) << readFile(dir + "/output");
    const std::string out = readFile(dir + "/output");
    // A kill that lands while tasks are still being sent ends the run at the refused call with
    // the session's end ("Aborted", "Terminated by user Admin"); one that lands while it waits
    // ends it with the count.
    if (testing_util::regexSearch(out, testing_util::Regex("\nvorping: (Session [0-9]+ is Aborted and takes no more changes|"
                                          "session invalid: Terminated by user Admin: )\n")))
        return;
    ASSERT_TRUE(testing_util::regexSearch(out, found, testing_util::Regex("\nvorping: test run 1: ([0-9]+) of 400 tasks completed.\n")))
        << out;
    EXPECT_LT(std::stoi(found[1].str()), 400) << out;
}

TEST_F(VorpingRunTest, HostStatusMarksThisHost) {
    const VorpingRun result = run({"-p", "-l", "hosts.sum"}, stack.file("hosts"));
    const std::string& out = result.output;
    EXPECT_EQ(0, result.status) << out;
    EXPECT_EQ(0u, out.find("Checking the status of the compute nodes. It may take a while...\n")) << out;
    for (const char* absent : {"Configuration", "Session created", "Test Run", "Check "}) {
        EXPECT_EQ(std::string::npos, out.find(absent)) << absent << "\n" << out;
    }
    const std::string name = hostName().size() <= 19 ? hostName() : hostName().substr(0, 16) + "...";
    std::ostringstream row;
    row << std::left << std::setw(20) << name << std::setw(15) << "Linux64" << std::setw(20) << "OK" << std::setw(10)
        << 8;
    EXPECT_TRUE(hasLine(out, "HOSTNAME            TYPE           STATUS              SLOTS     ")) << out;
    EXPECT_TRUE(hasLine(out, row.str())) << out;
    // 8 slots: 16 tasks of 2000 ms each, written to the summary file.
    const std::string file = readFile(stack.file("hosts/hosts.sum"));
    const std::vector<Row> rows = rowsOf(between(file, "ComputeHost", "Number of tasks completed"));
    EXPECT_EQ(16u, rows.size()) << file;
    for (const Row& row : rows) EXPECT_GE(row.figures[0], 2000.0);
}

}  // namespace
