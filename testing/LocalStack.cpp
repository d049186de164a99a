/*
 * Runs a whole stack inside one folder for a test: the constructor writes a resource file with
 * free ports, scripts lay the folder out, and the local agent program starts and stops the stack.
 * The running agent is held in agent_ from launchAgent until waitAgent drops it, and the
 * destructor relies on that to know whether a stop is still due. What the stack did is read back
 * from its output, its logs and /proc.
 */
#include "testing/LocalStack.h"

#include "testing/Eventually.h"
#include "testing/FreePort.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_util {

const char* const SAMPLE_PACKAGE = "SampleServicePackage";
const char* const SAMPLE_CONSUMER = "/SampleApp";

// Uses the kelodeploy of the stack folder itself, with KELO_HOME naming that folder, and returns
// what the wait of up to two minutes gives.
int addSamplePackage(const std::string& stackFolder, const std::string& buildDir, const std::string& user,
                     const std::string& password, const std::string& output) {
    ChildProcess add({stackFolder + "/bin/kelodeploy", "add", SAMPLE_PACKAGE, "-f",
                      buildDir + "/samples/SampleService/SampleService.tar.gz", "-c", SAMPLE_CONSUMER, "-u", user, "-x",
                      password},
                     {{"KELO_HOME", stackFolder}}, stackFolder, output);
    return add.wait(120000);
}

// The instance manager count goes into the fifth field of the AGENT line: with 2 the line reads
// "AGENT:<port>:localhost:4:2:Linux64:1.0".
LocalStack::LocalStack(const std::string& sourceDir, const std::string& buildDir, const std::string& localAgent,
                       int instanceManagers)
    : sourceDir_(sourceDir), buildDir_(buildDir), localAgent_(localAgent) {
    ::mkdir(file("conf").c_str(), 0755);
    // The stack's own temporary folder (open to all, as /tmp is), gone with
    // the stack: what its processes leave there (the install command's log
    // folder) is not left in the test's.
    ::mkdir(file("tmp").c_str(), 0755);
    ::chmod(file("tmp").c_str(), 01777);
    // These two ports are kept in members as well as written to the file; the other two stand in
    // the file alone.
    directorPort_ = freeLoopbackPort();
    adminPort_ = freeLoopbackPort();
    // The resource file on free ports; run.sh keeps a file that is there.
    writeFile(conf(), "AGENT:" + std::to_string(freeLoopbackPort()) + ":localhost:4:" +
                          std::to_string(instanceManagers) + ":Linux64:1.0\n" +
                          "LUM_ADMIN:" + std::to_string(adminPort_) + ":localhost:${ANK_TOP}/bin/lum\n" +
                          "LUM_SDK:" + std::to_string(directorPort_) + ":localhost\n" +
                          "BAX:" + std::to_string(freeLoopbackPort()) + ":localhost:${ANK_TOP}/bin/bax\n");
}

LocalStack::~LocalStack() {
    // agent_ is still set only when no waitAgent followed the launch. The stop request has to come
    // first, since waiting alone doesn't ask the agent to end.
    if (agent_) {
        stopAgent();
        waitAgent();
    }
    endProcessesInFolder();
}

// Whatever the stack left running (a test killed the agent, or a daemon
// still on its way out) would write into the folder while it is removed and
// leave part of it behind: it gets a few seconds to end, then is killed.
void LocalStack::endProcessesInFolder() const {
    const auto noneLeft = [this] { return processesInFolder().empty(); };
    if (eventually(noneLeft, 5000)) return;
    // The folder's processes are listed afresh here, so those that ended during the wait are not
    // signalled.
    for (pid_t pid : processesInFolder()) ::kill(pid, SIGKILL);
    eventually(noneLeft, 2000);
}

int LocalStack::layOut(const std::string& output) {
    ChildProcess run({"/bin/bash", sourceDir_ + "/scripts/run.sh", path()},
                     {{"RUN_LAYOUT_ONLY", "1"}, {"BUILD_DIR", buildDir_}, {"KELO_HOME", ""}}, path(), output);
    return run.wait(60000);
}

// Returns while the script still runs; the caller owns the process. The options come before the
// folder, which is the last argument.
std::unique_ptr<ChildProcess> LocalStack::startRunCommand(const std::vector<std::string>& options,
                                                          const std::string& output,
                                                          const std::map<std::string, std::string>& env) const {
    std::vector<std::string> argv{"/bin/bash", sourceDir_ + "/scripts/run.sh"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(path());
    // The caller's entries are laid over these defaults, so an entry of the same name replaces the
    // default.
    std::map<std::string, std::string> all{{"RUN_SKIP_SETUP", "1"}, {"BUILD_DIR", buildDir_}, {"KELO_HOME", ""}};
    for (const auto& entry : env) all[entry.first] = entry.second;
    return std::unique_ptr<ChildProcess>(new ChildProcess(argv, all, "/", output));
}

namespace {

// readlink adds no terminating zero, so the length it returns bounds the text. A link that can't
// be read, for example because the process has just ended, gives an empty string, which inFolder
// then rejects.
std::string linkTarget(const std::string& link) {
    char target[PATH_MAX + 1] = {};
    const ssize_t size = ::readlink(link.c_str(), target, PATH_MAX);
    return size > 0 ? std::string(target, size) : std::string();
}

// The slash check keeps siblings out: for folder "/tmp/a", "/tmp/a/bin" matches but "/tmp/ab/bin"
// doesn't. The folder itself doesn't match either.
bool inFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

std::vector<int> LocalStack::journalTaskRecordsRead() const {
    std::vector<std::string> logs;
    if (DIR* folder = ::opendir(file("logs").c_str())) {
        while (const dirent* entry = ::readdir(folder))
            if (std::string(entry->d_name).compare(0, 4, "ork.") == 0) logs.push_back(file("logs/") + entry->d_name);
        ::closedir(folder);
    }
    // readdir gives names in no fixed order; sorting makes the counts come out by log name, then
    // by place in the log.
    std::sort(logs.begin(), logs.end());
    const std::string phrase = " task records were read from the journal.";
    std::vector<int> counts;
    for (const std::string& log : logs) {
        const std::string text = readFile(log);
        for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) {
            // The phrase starts with the space after the number, so the walk goes back over the
            // digits: for "12 task records" it moves two places and atoi reads 12, stopping at the
            // space. Without a digit there the count is 0.
            size_t begin = at;
            while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
            counts.push_back(std::atoi(text.c_str() + begin));
        }
    }
    return counts;
}

// A process belongs to the stack when its first argument, its executable or its working directory
// lies in the folder. Any one is enough, since a script's executable is the shell and a daemon may
// have changed directory.
std::vector<pid_t> LocalStack::processesInFolder() const {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        // The test process itself is left out, or endProcessesInFolder could kill the test when it
        // works inside the folder.
        if (pid == ::getpid() || !processRuns(pid)) continue;
        const std::string dir = "/proc/" + name;
        const std::string line = readFile(dir + "/cmdline");
        // The arguments in cmdline are separated by zero bytes, so the text before the first one
        // is the program as it was called.
        const std::string argv0 = line.substr(0, line.find('\0'));
        if (inFolder(argv0, path()) || inFolder(linkTarget(dir + "/exe"), path()) ||
            inFolder(linkTarget(dir + "/cwd"), path()) || linkTarget(dir + "/cwd") == path())
            found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

int LocalStack::addProfile(const std::string& sample, const std::string& output) {
    ChildProcess add({"/bin/bash", sourceDir_ + "/scripts/add-profile.sh", path(), sample}, {}, path(), output);
    return add.wait(60000);
}

// The -q goes in right after the program name, and this must happen before the launcher's words
// are put in front, or it would land among them.
void LocalStack::launchAgent(bool withRepository) {
    std::vector<std::string> argv{localAgent_, "-c", conf()};
    if (!withRepository) argv.insert(argv.begin() + 1, "-q");
    argv.insert(argv.begin(), launcher_.begin(), launcher_.end());
    // An earlier agent's output would say at once that this one has started.
    ::unlink(file("agent.out").c_str());
    agent_.reset(new ChildProcess(argv, environment(), path(), file("agent.out")));
}

// Success is judged by the agent's output alone, so an agent that ends early without that sentence
// is noticed only when the time is up.
bool LocalStack::startAgent(int timeoutMs, bool withRepository) {
    launchAgent(withRepository);
    return eventually([&] { return agentOutput().find("The local stack has started.") != std::string::npos; },
                      timeoutMs);
}

// The stop is a second, short run of the agent program. The status returned is that run's; the
// agent's own comes from waitAgent.
int LocalStack::stopAgent() {
    std::vector<std::string> argv{localAgent_, "-slocal", "-c", conf()};
    argv.insert(argv.begin(), launcher_.begin(), launcher_.end());
    ChildProcess stop(argv, {{"KELO_HOME", path()}}, path(), file("stop.out"));
    return stop.wait();
}

// Gives -1 when no agent is held. The agent is dropped even if the wait timed out, so a second
// call can't wait for it again.
int LocalStack::waitAgent(int timeoutMs) {
    if (!agent_) return -1;
    const int status = agent_->wait(timeoutMs);
    agent_.reset();
    return status;
}

}  // namespace testing_util
