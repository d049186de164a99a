// The diagnostic application end to end, as a new user meets it: a stack
// folder laid out by scripts/run.sh, the local agent starting the director,
// which starts the session manager, which has an instance manager start the
// diagnostic service; a client on kelocpp sends tasks in one session of
// each session type.
#include "testing/ChildProcess.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<std::string> SESSION_TYPES = {"RecoverableAllHistoricalData", "RecoverableNoHistoricalData",
                                                "UnrecoverableAllHistoricalData", "UnrecoverableNoHistoricalData"};
const int RUN_TIME_MS = 20;

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    const std::string out = resolved ? resolved : "";
    std::free(resolved);
    return out;
}

// The first word of a process's command line.
std::string programOf(int pid) {
    const std::string line = testing_util::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    return line.substr(0, line.find('\0'));
}

bool exists(const std::string& path) {
    struct stat unused {};
    return ::stat(path.c_str(), &unused) == 0;
}

std::string guidOf(const std::string& profile) {
    testing_util::RegexMatch found;
    const testing_util::Regex guid("<ApplicationProfileGuid>([^<]*)</ApplicationProfileGuid>");
    return testing_util::regexSearch(profile, found, guid) ? found[1].str() : "";
}

class VorpingStackTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!stack.agentStarted()) return;
        // The agent's orderly stop ends every process it started.
        EXPECT_EQ(0, stack.stopAgent()) << testing_util::readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
    }

    // The stack folder laid out by scripts/run.sh from this build.
    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

TEST_F(VorpingStackTest, AClientReachesTheDiagnosticServiceThroughTheStack) {
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << testing_util::readFile(stack.file("layout.out"));
    const std::string profile = stack.file("profiles/enabled/vorping4.0.xml");
    struct stat status {};
    ASSERT_EQ(0, ::stat(profile.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);
    const std::string placed = testing_util::readFile(profile);
    EXPECT_EQ(36u, guidOf(placed).size()) << placed;
    ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "vtest", "vtest-pw", {"1=/vorping4.0"}));

    // No repository service: the diagnostic application has no package.
    ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();

    ::mkdir(stack.file("client").c_str(), 0755);
    std::vector<std::string> argv = {VORPING_STACK_CLIENT, "vtest", "vtest-pw", std::to_string(RUN_TIME_MS)};
    argv.insert(argv.end(), SESSION_TYPES.begin(), SESSION_TYPES.end());
    testing_util::ChildProcess client(argv, {{"KELO_HOME", stack.path()}}, stack.file("client"),
                                      stack.file("client.out"));
    ASSERT_EQ(0, client.wait(90000)) << testing_util::readFile(stack.file("client.out"));

    // Every task of every session answered by the stack's own service program.
    const std::string service = stack.file("bin/vorpingservice");
    std::map<std::string, std::vector<int>> tasksOfType;
    std::istringstream lines(testing_util::readFile(stack.file("client.out")));
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        std::istringstream fields(line);
        std::string type;
        std::string host;
        int task = 0;
        int pid = 0;
        double processingUs = 0;
        ASSERT_TRUE(fields >> type >> task >> pid >> host >> processingUs);
        tasksOfType[type].push_back(task);
        EXPECT_EQ(realPath(service), realPath("/proc/" + std::to_string(pid) + "/exe"));
        EXPECT_EQ(service, programOf(pid));
        EXPECT_EQ(hostName(), host);
        EXPECT_GE(processingUs, RUN_TIME_MS * 1000.0);
    }
    for (const std::string& type : SESSION_TYPES) {
        std::vector<int>& tasks = tasksOfType[type];
        std::sort(tasks.begin(), tasks.end());
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), tasks) << type;
    }
    EXPECT_EQ(SESSION_TYPES.size(), tasksOfType.size());

    // The service started without a deployment step.
    EXPECT_FALSE(exists(stack.file("deploy")));

    // A second set-up, once the stack has stopped (a served folder is not
    // laid out again), keeps the profile and its GUID.
    ASSERT_EQ(0, stack.stopAgent());
    ASSERT_EQ(0, stack.waitAgent());
    ASSERT_EQ(0, stack.layOut(stack.file("layout2.out"))) << testing_util::readFile(stack.file("layout2.out"));
    EXPECT_EQ(placed, testing_util::readFile(profile));
}

}  // namespace
