// The C probe built against VorpingAPI.h, without a stack and against real
// stacks laid out by scripts/run.sh's set-up with the diagnostic
// application and a test user, as a new user would.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

// Used both for the session type that SetUp writes and for VP_SESSION_TYPE, so the probe asks for
// the type that was added.
const char* const kAbortingType = "AbortOnTaskFailure";

// The status stays -1 until finish has waited for the process, so a run that was never waited for
// does not pass for a good one.
struct ProbeRun {
    int status = -1;
    std::string output;
};

// Gives each probe a folder of its own, so probes that run side by side do not mix their output.
// The file name "output" is shared with finish and with the tests that poll it while the probe
// runs.
std::unique_ptr<testing_util::ChildProcess> startProbe(const char* program, const std::string& scenario,
                                                       const std::string& folder,
                                                       const std::map<std::string, std::string>& env) {
    ::mkdir(folder.c_str(), 0755);
    return std::unique_ptr<testing_util::ChildProcess>(
        new testing_util::ChildProcess({program, scenario}, env, folder, folder + "/output"));
}

// Waits first and reads afterwards, so the text includes what the probe writes as it exits. The
// default limit is 5 minutes.
ProbeRun finish(testing_util::ChildProcess& probe, const std::string& folder, int timeoutMs = 300000) {
    ProbeRun run;
    run.status = probe.wait(timeoutMs);
    run.output = readFile(folder + "/output");
    return run;
}

// A folder that cannot be opened gives an empty list. The entries "." and ".." are included, so
// callers have to filter the names.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

TEST(VorpingApiTest, WithoutAStack) {
    TempDir home;
    // Each scenario gets a new process, because the library's state lasts as long as the process:
    // "before-initialize" has a meaning only where vp_initialize was never called.
    for (const char* scenario : {"no-stack", "before-initialize", "no-threads"}) {
        const std::string folder = home.file(scenario);
        auto probe = startProbe(VORPING_API_PROBE, scenario, folder, {{"KELO_HOME", home.path()}});
        const ProbeRun run = finish(*probe, folder, 120000);
        EXPECT_EQ(0, run.status) << scenario << "\n" << run.output;
    }
}

class VorpingApiStackTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
        // A session type that ends the session when one task fails.
        const std::string profile = stack.file("profiles/enabled/vorping4.0.xml");
        std::string text = readFile(profile);
        const size_t types = text.find("</SessionTypes>");
        // Stops here if the closing tag is missing, since an insert at npos would throw.
        ASSERT_NE(std::string::npos, types);
        text.insert(types, std::string("    <Type name=\"") + kAbortingType +
                               "\" priority=\"1\" recoverable=\"false\" persistSessionHistory=\"none\" "
                               "persistTaskHistory=\"none\" taskRetryLimit=\"0\" abortSessionIfTaskFail=\"true\"/>\n  ");
        // The profile and the user are written after the layout has made the folder and before the
        // agent starts, so the stack finds them from its first moment.
        writeFile(profile, text);
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "vtest", "vtest-pw", {"1=/vorping4.0"}));
        ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    }

    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed assertion, perhaps before there was an
        // agent to stop.
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent()) << stack.agentOutput();
    }

    std::map<std::string, std::string> probeEnv() {
        // ASAN_OPTIONS matters only to the probe built with the address sanitizer; other programs
        // ignore it. The user and password are the ones SetUp added.
        return {{"KELO_HOME", stack.path()}, {"VP_USER", "vtest"}, {"VP_PASSWORD", "vtest-pw"},
                {"VP_SESSION_TYPE", kAbortingType}, {"ASAN_OPTIONS", "detect_leaks=1"}};
    }

    std::vector<pid_t> servicePids() {
        std::vector<pid_t> pids;
        // Compared with the full path in this stack's folder, so the test does not kill service
        // processes of another stack on the same machine.
        const std::string program = stack.file("bin/vorpingservice");
        for (const std::string& name : filesIn("/proc")) {
            // Only names made of digits are processes, which also keeps stoi from throwing on
            // names such as "self".
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string line = readFile("/proc/" + name + "/cmdline");
            // The arguments in cmdline are separated by null bytes, so the part before the first
            // one is the program.
            if (line.substr(0, line.find('\0')) == program) pids.push_back(std::stoi(name));
        }
        return pids;
    }

    // The test framework builds a new fixture for each test, so each test has its own stack folder
    // and agent.
    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

// The scenarios run side by side, each in a process of its own.
TEST_F(VorpingApiStackTest, RunsThroughTheStack) {
    const std::vector<std::string> scenarios{"budget", "runs", "queue"};
    std::vector<std::unique_ptr<testing_util::ChildProcess>> probes;
    for (const std::string& scenario : scenarios) {
        // The probes are all started before the first wait, so their workloads really share the
        // stack.
        probes.push_back(startProbe(VORPING_API_PROBE, scenario, stack.file(scenario), probeEnv()));
    }
    for (size_t i = 0; i < scenarios.size(); ++i) {
        const ProbeRun run = finish(*probes[i], stack.file(scenarios[i]));
        EXPECT_EQ(0, run.status) << scenarios[i] << "\n" << run.output;
        // This closing line shows that the scenario came back to main, beyond what the exit status
        // says.
        EXPECT_NE(std::string::npos, run.output.find("0 failure(s)")) << scenarios[i] << "\n" << run.output;
    }
}

// Workloads left registered past the last uninitialize lose their
// connections then: the process still ends at once, and cleanly.
TEST_F(VorpingApiStackTest, ExitAfterTheLastUninitialize) {
    const std::string folder = stack.file("exit");
    auto probe = startProbe(VORPING_API_PROBE_ASAN, "exit-after-uninitialize", folder, probeEnv());
    ASSERT_TRUE(testing_util::eventually(
        [&] {
            // The second condition ends the wait early when the probe dies before it prints the
            // text; its status and output are then judged below.
            return readFile(folder + "/output").find("returning from main") != std::string::npos ||
                   !testing_util::processRuns(probe->pid());
        },
        180000));
    // The long wait covers the run itself. Once main is returning, 10 s must be enough for the
    // exit.
    const ProbeRun run = finish(*probe, folder, 10000);
    EXPECT_EQ(0, run.status) << run.output;
    // Reports such as those of AddressSanitizer and LeakSanitizer carry this word, so leaks found
    // at exit fail the test too.
    EXPECT_EQ(std::string::npos, run.output.find("Sanitizer")) << run.output;
}

// The service killed while tasks run: the run stores the task's error and
// every query returns it.
TEST_F(VorpingApiStackTest, FailedRunAnswersWithItsError) {
    const std::string folder = stack.file("failure");
    auto probe = startProbe(VORPING_API_PROBE, "failure", folder, probeEnv());
    ASSERT_TRUE(testing_util::eventually(
        [&] {
            // Killing starts only after one task has come back, so the session is known to work
            // and the error must come from the kill.
            return readFile(folder + "/output").find("first result") != std::string::npos ||
                   !testing_util::processRuns(probe->pid());
        },
        180000))
        << readFile(folder + "/output");
    bool ended = false;
    for (int round = 0; round < 5 && !ended; ++round) {
        // The processes are looked up again in each round, so services that came up after an
        // earlier kill are hit as well. A round lasts at most 30 s and ends sooner when the error
        // shows up or the probe exits.
        for (pid_t pid : servicePids()) ::kill(pid, SIGKILL);
        ended = testing_util::eventually(
            [&] {
                return readFile(folder + "/output").find("stored error") != std::string::npos ||
                       !testing_util::processRuns(probe->pid());
            },
            30000);
    }
    EXPECT_TRUE(ended);
    const ProbeRun run = finish(*probe, folder, 120000);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("stored error")) << run.output;
}

}  // namespace
