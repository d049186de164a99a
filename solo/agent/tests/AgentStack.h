#ifndef SOLO_AGENT_TESTS_AGENTSTACK_H
#define SOLO_AGENT_TESTS_AGENTSTACK_H

#include "solo/agent/tests/AgentClient.h"
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "base/KeloI18n.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// What the agent's process tests share: waiting for a condition, looking at
// processes in /proc, and a stack folder with a resource file and stand-in
// programs on which the real localagent program runs.
namespace agent_test {

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::processRuns;
using testing_util::TempDir;
using testing_util::fileExists;
using testing_util::readFile;
using testing_util::writeFile;

std::string link(const std::string& path);
// Live children of a process whose command line (arguments joined by blanks) is the given text.
std::vector<pid_t> childrenRunning(pid_t parent, const std::string& commandLine);
// Live processes anywhere whose command line is the given text and whose
// working folder is the given one (so that other test runs are not counted).
std::vector<pid_t> processesRunning(const std::string& commandLine, const std::string& folder);
// The catalogue text of an agent message, as the agent prints it.
std::string text(int32_t id);
std::string hostName();

// A KELO_HOME with a resource file and stand-in programs, and the agent run on it.
class AgentStackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void SetUp() override;

    // A program in <home>/bin that records its pid, folder, arguments and
    // environment in <path>.out, then runs until it is ended (or ends after
    // `life` seconds).
    std::string standIn(const std::string& name, const std::string& life = "300");
    // A program that records itself as standIn does, then runs until the
    // test releases it, and then ends by itself with the status.
    std::string standInUntilReleased(const std::string& name, int status = 0);
    void release(const std::string& path);
    std::string recorded(const std::string& path);
    pid_t recordedPid(const std::string& path);
    // One agent line for this host ("localhost") on the test's port, then the services.
    void writeConf(const std::string& services);
    void startAgent(std::vector<std::string> options, std::map<std::string, std::string> env = {});
    void startServingAgent(std::vector<std::string> options, std::map<std::string, std::string> env = {});
    // Runs the program to its end in the stack folder, its standard output in
    // `output` and its standard error apart in `errors`; its exit status.
    // Without withHome, KELO_HOME is unset.
    int runTool(const std::vector<std::string>& options, std::map<std::string, std::string> env = {},
                bool withHome = true);
    std::string log();

private:
    std::string writeStandIn(const std::string& name, const std::string& ending);

protected:

    TempDir home;
    int port = testing_util::freeLoopbackPort();
    std::string conf = home.file("conf/rud_resource.conf");
    std::string output = home.file("agent.out");
    std::string errors = home.file("agent.err");
    std::unique_ptr<ChildProcess> agent;
};

}  // namespace agent_test

#endif
