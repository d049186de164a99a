#ifndef TESTING_LOCALSTACK_H
#define TESTING_LOCALSTACK_H

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_util {

// The sample application's package as samples/sampleAppProfile.xml names it.
extern const char* const SAMPLE_PACKAGE;
extern const char* const SAMPLE_CONSUMER;

// Adds the sample package (the build's samples/SampleService/SampleService.tar.gz)
// for the sample's consumer to the repository of the running stack in the
// folder, with the folder's bin/kelodeploy as the user, as the README shows:
// its exit status, its output in the file. Registering the sample profile
// needs it.
int addSamplePackage(const std::string& stackFolder, const std::string& buildDir, const std::string& user,
                     const std::string& password, const std::string& output);

// The single-host stack in a fresh temporary folder, as a new user meets it:
// the folder laid out by scripts/run.sh from a build, a resource file on free
// loopback ports, and the local agent, which starts the director, which starts
// the session manager and, through it, the instance managers and services.
class LocalStack {
public:
    // The source tree (for scripts/), the build folder run.sh links the
    // programs from, the local agent program, and the host's instance-manager
    // slots (how many service processes may run at once).
    LocalStack(const std::string& sourceDir, const std::string& buildDir, const std::string& localAgent,
               int instanceManagers = 8);
    // Stops an agent still running, without checking how it went, and ends
    // what still runs from the folder before the folder goes.
    ~LocalStack();
    LocalStack(const LocalStack&) = delete;
    LocalStack& operator=(const LocalStack&) = delete;

    const std::string& path() const { return folder_.path(); }
    std::string file(const std::string& name) const { return folder_.file(name); }
    std::string conf() const { return file("conf/rud_resource.conf"); }
    // The environment of a program run on the stack: the folder as KELO_HOME
    // and the stack's own temporary folder as TMPDIR.
    std::map<std::string, std::string> environment() const { return {{"KELO_HOME", path()}, {"TMPDIR", file("tmp")}}; }

    // run.sh's set-up of the folder (RUN_LAYOUT_ONLY): its exit status, its output in the file.
    int layOut(const std::string& output);
    // Places a profile among the enabled ones with scripts/add-profile.sh: its exit status.
    int addProfile(const std::string& sample, const std::string& output);
    // addSamplePackage on this stack.
    int addSamplePackage(const std::string& user, const std::string& password, const std::string& output) const {
        return testing_util::addSamplePackage(path(), buildDir_, user, password, output);
    }

    // The director's client and administration ports of the resource file.
    int directorPort() const { return directorPort_; }
    int adminPort() const { return adminPort_; }

    // Starts scripts/run.sh with the options on this folder, running the
    // build as it is (no installation or build); its output in the file.
    std::unique_ptr<ChildProcess> startRunCommand(const std::vector<std::string>& options, const std::string& output,
                                                  const std::map<std::string, std::string>& env = {}) const;

    // The processes whose program, first argument or working folder lies in
    // this folder: what the stack started and left.
    std::vector<pid_t> processesInFolder() const;

    // The counts of task records the session managers' recoveries read back
    // from the journal ("<n> task records were read from the journal."), in
    // the order of the session-manager logs (one start after the other).
    std::vector<int> journalTaskRecordsRead() const;

    // Runs the agent and its stop command behind this prefix (another
    // host's namespace: NetNamespaces::command(host, {})).
    void setLauncher(const std::vector<std::string>& prefix) { launcher_ = prefix; }

    // Starts the agent, without the repository service unless asked (the
    // director registers applications through it); true once it says the
    // stack has started. Its output is in agent.out.
    bool startAgent(int timeoutMs = 60000, bool withRepository = false);
    // Starts the agent without waiting (a host without the director never
    // says that the stack has started).
    void launchAgent(bool withRepository = false);
    bool agentStarted() const { return agent_ != nullptr; }
    pid_t agentPid() const { return agent_ ? agent_->pid() : -1; }
    std::string agentOutput() const { return readFile(file("agent.out")); }
    // The agent's orderly stop (which ends every process it started): the
    // stop command's exit status, its output in stop.out.
    int stopAgent();
    // The agent's own exit status once it ended (-1 when it did not in time).
    int waitAgent(int timeoutMs = 60000);

private:
    void endProcessesInFolder() const;

    TempDir folder_;
    std::string sourceDir_;
    std::string buildDir_;
    std::string localAgent_;
    std::unique_ptr<ChildProcess> agent_;
    std::vector<std::string> launcher_;
    int directorPort_ = 0;
    int adminPort_ = 0;
};

}  // namespace testing_util

#endif
