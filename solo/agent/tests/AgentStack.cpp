#include "solo/agent/tests/AgentStack.h"
#include "testing/Regex.h"

#include <dirent.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace agent_test {

std::string link(const std::string& path) {
    char buffer[4096];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? "" : std::string(buffer, static_cast<size_t>(n));
}

namespace {
// Live processes (not zombies) with the given command line, with the given
// parent unless it is 0, and in the given working folder unless it is empty.
std::vector<pid_t> findRunning(pid_t parent, const std::string& commandLine, const std::string& folder = "") {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if ((parent != 0 && ppid != parent) || state == "Z") continue;
        std::string cmdline = readFile("/proc/" + std::to_string(pid) + "/cmdline");
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        if (!cmdline.empty()) cmdline.pop_back();
        if (cmdline != commandLine) continue;
        if (folder.empty() || link("/proc/" + std::to_string(pid) + "/cwd") == folder) found.push_back(pid);
    }
    closedir(proc);
    return found;
}
}  // namespace

std::vector<pid_t> childrenRunning(pid_t parent, const std::string& commandLine) {
    return findRunning(parent, commandLine);
}

std::vector<pid_t> processesRunning(const std::string& commandLine, const std::string& folder) {
    return findRunning(0, commandLine, folder);
}

std::string text(int32_t id) { return vor::messageText(id).c_str(); }

std::string hostName() {
    char name[256] = "";
    gethostname(name, sizeof name);
    return name;
}

void AgentStackTest::SetUp() {
    mkdir(home.file("logs").c_str(), 0755);
    mkdir(home.file("conf").c_str(), 0755);
    mkdir(home.file("bin").c_str(), 0755);
}

std::string AgentStackTest::writeStandIn(const std::string& name, const std::string& ending) {
    std::string path = home.file("bin/" + name);
    writeFile(path, "#!/bin/sh\n"
                    "{ echo \"pid=$$\"; echo \"cwd=$(pwd)\"; for a in \"$@\"; do echo \"arg=$a\"; done; env; } "
                    "> \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n" + ending);
    chmod(path.c_str(), 0755);
    return path;
}

std::string AgentStackTest::standIn(const std::string& name, const std::string& life) {
    return writeStandIn(name, "exec sleep " + life + "\n");
}

std::string AgentStackTest::standInUntilReleased(const std::string& name, int status) {
    return writeStandIn(name, "while [ ! -e \"$0.released\" ]; do sleep 0.02; done\nexit " + std::to_string(status) +
                                  "\n");
}

void AgentStackTest::release(const std::string& path) { writeFile(path + ".released", ""); }

std::string AgentStackTest::recorded(const std::string& path) {
    EXPECT_TRUE(eventually([&] { return fileExists(path + ".out"); })) << path;
    return readFile(path + ".out");
}

pid_t AgentStackTest::recordedPid(const std::string& path) {
    testing_util::RegexMatch m;
    std::string out = recorded(path);
    return testing_util::regexSearch(out, m, testing_util::Regex("pid=(\\d+)")) ? std::stoi(m[1]) : -1;
}

void AgentStackTest::writeConf(const std::string& services) {
    writeFile(conf, "# test stack\nAGENT:" + std::to_string(port) + ":localhost:1:4:Linux64:1.0\n" + services);
}

void AgentStackTest::startAgent(std::vector<std::string> options, std::map<std::string, std::string> env) {
    std::vector<std::string> argv = {LOCALAGENT};
    argv.insert(argv.end(), options.begin(), options.end());
    env["KELO_HOME"] = home.path();
    agent = std::make_unique<ChildProcess>(argv, env, "", output);
}

void AgentStackTest::startServingAgent(std::vector<std::string> options, std::map<std::string, std::string> env) {
    options.push_back("-c");
    options.push_back(conf);
    startAgent(options, env);
    ASSERT_TRUE(waitForListener(port, agent->pid())) << readFile(output);
}

int AgentStackTest::runTool(const std::vector<std::string>& options, std::map<std::string, std::string> env,
                            bool withHome) {
    // The shell only sends standard error to its own file, then becomes the agent.
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors, LOCALAGENT};
    argv.insert(argv.end(), options.begin(), options.end());
    env["KELO_HOME"] = withHome ? home.path() : "";
    agent = std::make_unique<ChildProcess>(argv, env, home.path(), output);
    return agent->wait();
}

std::string AgentStackTest::log() { return readFile(home.file("logs/agent." + hostName() + ".log")); }

}  // namespace agent_test
