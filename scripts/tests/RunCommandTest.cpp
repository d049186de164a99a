// scripts/run.sh as a new user meets it: a fresh folder, the whole stack
// started, the diagnostic run, the stop, and nothing of the stack left.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::LocalStack;
using testing_util::readFile;

constexpr int kRunMs = 300000;
const char* const kPasswordLine = "keloguard: password: ";

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

std::string lastLine(const std::string& text) {
    std::string last;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) last = line;
    return last;
}

// The paths of that kind (S_IFREG or S_IFDIR) anywhere under the folder.
std::vector<std::string> pathsUnder(const std::string& folder, mode_t kind) {
    std::vector<std::string> paths;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return paths;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        if ((info.st_mode & S_IFMT) == kind) paths.push_back(path);
        if (S_ISDIR(info.st_mode))
            for (const std::string& inner : pathsUnder(path, kind)) paths.push_back(inner);
    }
    ::closedir(dir);
    return paths;
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The administrator's password the set-up printed, or "".
std::string printedPassword(const std::string& out) {
    const size_t at = out.find(kPasswordLine);
    if (at == std::string::npos) return "";
    const size_t start = at + std::string(kPasswordLine).size();
    return out.substr(start, out.find('\n', start) - start);
}

std::string profileGuid(const LocalStack& stack) {
    const std::string text = readFile(stack.file("profiles/enabled/vorping4.0.xml"));
    testing_util::RegexMatch found;
    const testing_util::Regex guid("<ApplicationProfileGuid>([^<]+)</ApplicationProfileGuid>");
    return testing_util::regexSearch(text, found, guid) ? found[1].str() : "";
}

// The stack's processes end shortly after the command (the agent's own
// children are reaped by it); a test waits for that, not a fixed time.
bool nothingLeft(const LocalStack& stack) {
    return testing_util::eventually([&] { return stack.processesInFolder().empty(); }, 10000);
}

class RunCommandTest : public testing::Test {
protected:
    void TearDown() override {
        // Whatever a failed case left: ended here so it does not outlive the test.
        for (pid_t pid : stack.processesInFolder()) ::kill(pid, SIGKILL);
    }

    LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

void expectReport(const std::string& out) {
    EXPECT_NE(std::string::npos, out.find("\nNumber of tasks completed: 20\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Configuration Summary:")) << out;
    EXPECT_TRUE(testing_util::regexSearch(out, testing_util::Regex("Application: vorping4\\.0     Session ID: [0-9]+"))) << out;
}

// Every program the README has a user run is in the stack folder's bin,
// linked to the build's own.
TEST_F(RunCommandTest, LayoutLinksEveryUserProgramIntoBin) {
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
    const struct {
        const char* name;
        const char* built;
    } programs[] = {
        {"localagent", "solo/agent/localagent"},
        {"lum", "servers/lum/lum"},
        {"bax", "servers/repositoryService/bax/bax"},
        {"keloguard", "ank/kernel/modules/security/plugins/ankdefault/keloguard"},
        {"ankdefault_passwd", "ank/kernel/modules/security/plugins/ankdefault/ankdefault_passwd"},
        {"vorping", "SDK/tools/vorping/vorping"},
        {"vorgen", "SDK/tools/vorgen/vorgen"},
        {"vorexec", "SDK/tools/vorexec/CLI/vorexec"},
        {"samplecfg", "SDK/tools/samplecfg/samplecfg"},
        {"procancestors", "procancestors/procancestors"},
        {"comreg", "platform/com/comreg"},
        {"keloreg", "CLI_R/keloreg/keloreg"},
        {"keloclose", "CLI_R/keloclose/keloclose"},
        {"keloview", "CLI_R/keloview/keloview"},
        {"kelolog", "CLI_R/kelolog/kelolog"},
        {"kelocontrol", "CLI_R/kelocontrol/kelocontrol"},
        {"kelounreg", "CLI_R/kelounreg/kelounreg"},
        {"kelomod", "CLI_R/kelomod/kelomod"},
        {"kelologon", "CLI_R/kelologon/kelologon"},
        {"kelologoff", "CLI_R/kelologoff/kelologoff"},
        {"kelodeploy", "CLI_R/kelodeploy/kelodeploy"},
        {"keloswitch", "CLI_R/keloswitch/keloswitch"},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        char target[4096] = {};
        const ssize_t length = ::readlink(stack.file(std::string("bin/") + program.name).c_str(), target, sizeof target - 1);
        ASSERT_GT(length, 0);
        EXPECT_EQ(std::string(KELO_BUILD_DIR) + "/" + program.built, std::string(target, static_cast<size_t>(length)));
        EXPECT_EQ(0, ::access(stack.file(std::string("bin/") + program.name).c_str(), X_OK));
    }
    // The stack's folder and its state folders are the owner's only, whatever the umask.
    for (const char* folder : {"", "/conf", "/logs", "/work", "/profiles", "/profiles/enabled"})
        EXPECT_EQ(0700u, modeOf(stack.path() + folder)) << folder;
}

TEST_F(RunCommandTest, FreshFolderEndsWithTheReportAndLeavesNothingRunning) {
    auto first = stack.startRunCommand({}, stack.file("first.out"));
    ASSERT_EQ(0, first->wait(kRunMs)) << readFile(stack.file("first.out"));
    const std::string out = readFile(stack.file("first.out"));
    expectReport(out);
    EXPECT_EQ("run: the stack has stopped; the diagnostic run completed its 20 tasks", lastLine(out)) << out;
    EXPECT_EQ(1u, count(out, kPasswordLine)) << out;
    EXPECT_TRUE(nothingLeft(stack));

    // The default credential: the user's own file, its password nowhere else.
    const std::string credential = stack.file("conf/vorping.credential");
    struct stat info {};
    ASSERT_EQ(0, ::stat(credential.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_EQ(::getuid(), info.st_uid);
    std::istringstream lines(readFile(credential));
    std::string user, password;
    std::getline(lines, user);
    std::getline(lines, password);
    EXPECT_EQ("vorping", user);
    ASSERT_GE(password.size(), 16u);
    EXPECT_EQ(std::string::npos, out.find(password));
    const std::string adminPassword = printedPassword(out);
    ASSERT_FALSE(adminPassword.empty()) << out;
    const std::vector<std::string> logs = pathsUnder(stack.file("logs"), S_IFREG);
    EXPECT_FALSE(logs.empty());
    for (const std::string& log : logs) {
        EXPECT_EQ(std::string::npos, readFile(log).find(password)) << log;
        EXPECT_EQ(std::string::npos, readFile(log).find(adminPassword)) << log;
    }
    // What the stack made is its owner's alone: the folders it created
    // (every one under work/) 0700, the logs of its servers 0600.
    for (const std::string& log : logs) EXPECT_EQ(0600u, modeOf(log)) << log;
    const std::vector<std::string> folders = pathsUnder(stack.file("work"), S_IFDIR);
    for (const char* made : {"journaling", "paging", "history", "locks"})
        EXPECT_NE(folders.end(), std::find(folders.begin(), folders.end(), stack.file("work/") + made)) << made;
    for (const std::string& folder : folders) EXPECT_EQ(0700u, modeOf(folder)) << folder;
    // The default security plug-in's users and their key: the stack's own.
    for (const char* file : {"conf/users.xml", "conf/users.key"}) {
        ASSERT_EQ(0, ::stat(stack.file(file).c_str(), &info)) << file;
        EXPECT_EQ(0600u, info.st_mode & 0777) << file;
    }
    EXPECT_EQ(std::string::npos, readFile(stack.file("conf/users.xml")).find(adminPassword));

    // A second run of the same folder keeps the users, the credential and the profile.
    const std::string guid = profileGuid(stack);
    ASSERT_FALSE(guid.empty());
    auto second = stack.startRunCommand({}, stack.file("second.out"));
    ASSERT_EQ(0, second->wait(kRunMs)) << readFile(stack.file("second.out"));
    const std::string again = readFile(stack.file("second.out"));
    expectReport(again);
    EXPECT_EQ(0u, count(again, kPasswordLine)) << again;
    EXPECT_EQ(guid, profileGuid(stack));
    EXPECT_EQ("vorping\n" + password + "\n", readFile(credential));
    EXPECT_TRUE(nothingLeft(stack));
}

TEST_F(RunCommandTest, ServeKeepsTheStackForAnotherClientUntilInterrupted) {
    auto run = stack.startRunCommand({"--serve"}, stack.file("serve.out"));
    const std::string serving = "run: the stack keeps running";
    ASSERT_TRUE(testing_util::eventually(
        [&] { return readFile(stack.file("serve.out")).find(serving) != std::string::npos; }, kRunMs))
        << readFile(stack.file("serve.out"));
    const std::string out = readFile(stack.file("serve.out"));
    expectReport(out.substr(0, out.find(serving)));

    testing_util::TempDir outside;
    testing_util::ChildProcess client({stack.file("bin/vorping"), "-t", "sync", "-m", "3"},
                                      {{"KELO_HOME", stack.path()}}, outside.path(), outside.file("client.out"));
    EXPECT_EQ(0, client.wait(120000)) << readFile(outside.file("client.out"));
    EXPECT_NE(std::string::npos, readFile(outside.file("client.out")).find("Number of tasks completed: 3"))
        << readFile(outside.file("client.out"));

    // The administrator logs on once with the printed password; the next
    // tool then runs on the saved credential, with no prompt (its standard
    // input is empty, so a prompt would fail it).
    const std::string password = printedPassword(out);
    ASSERT_FALSE(password.empty()) << out;
    const std::map<std::string, std::string> user{{"KELO_HOME", stack.path()}, {"ANKCC_FILE", outside.file("cache")}};
    testing_util::ChildProcess logon({stack.file("bin/kelologon"), "-u", "Admin", "-x", password}, user,
                                     outside.path(), outside.file("logon.out"));
    logon.closeInput();
    EXPECT_EQ(0, logon.wait(60000)) << readFile(outside.file("logon.out"));
    EXPECT_NE(std::string::npos, readFile(outside.file("logon.out")).find("Logon successful.")) << readFile(outside.file("logon.out"));
    struct stat info {};
    ASSERT_EQ(0, ::stat(outside.file("cache").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_EQ(std::string::npos, readFile(outside.file("cache")).find(password));
    testing_util::ChildProcess view({stack.file("bin/keloview"), "app"}, user, outside.path(),
                                    outside.file("view.out"));
    view.closeInput();
    EXPECT_EQ(0, view.wait(60000)) << readFile(outside.file("view.out"));
    EXPECT_NE(std::string::npos, readFile(outside.file("view.out")).find("vorping4.0")) << readFile(outside.file("view.out"));
    EXPECT_EQ(std::string::npos, readFile(outside.file("view.out")).find("login:")) << readFile(outside.file("view.out"));

    ASSERT_EQ(0, ::kill(run->pid(), SIGINT));
    EXPECT_NE(-1, run->wait(60000)) << readFile(stack.file("serve.out"));
    EXPECT_TRUE(nothingLeft(stack)) << readFile(stack.file("serve.out"));
    for (const std::string& log : pathsUnder(stack.file("logs"), S_IFREG))
        EXPECT_EQ(std::string::npos, readFile(log).find(password)) << log;
}

// The stack's logs after an orderly run: no WARN or ERROR line in any of them
// but the session manager's boundary events on the machine's available
// memory, which report how much the other programs of a busy machine left
// (they take it below the levels that warn), not what the run or its stop
// did; those on the process's own address space still count.
std::vector<std::string> warningsAndErrors(const LocalStack& stack) {
    std::vector<std::string> found;
    const testing_util::Regex level(" (WARN|ERROR) ");
    const testing_util::Regex machineMemory(" Code\\[S75025\\]: Boundary event BEV_[A-Z]+ for AvailableMemory ");
    for (const std::string& log : pathsUnder(stack.file("logs"), S_IFREG)) {
        std::istringstream lines(readFile(log));
        for (std::string line; std::getline(lines, line);)
            if (testing_util::regexSearch(line, level) && !testing_util::regexSearch(line, machineMemory))
                found.push_back(log + ": " + line);
    }
    return found;
}

// The stack's resource file gets the web console's line that run.sh's own
// default file has (the test's stack names free ports and no console).
void addConsoleLine(const LocalStack& stack) {
    std::ofstream(stack.conf(), std::ios::app)
        << "WEBGUI:" << testing_util::freeLoopbackPort() << ":localhost:startguiservice\n";
}

// After the report the stack stops in phases, each said, within seconds,
// and nothing of it complains in its logs.
TEST_F(RunCommandTest, OrderlyRunStopsWithinSecondsAndLogsNoWarningOrError) {
    addConsoleLine(stack);
    const std::string output = stack.file("run.out");
    auto run = stack.startRunCommand({}, output);
    ASSERT_TRUE(testing_util::eventually(
        [&] { return readFile(output).find("Number of tasks completed: 20") != std::string::npos; }, kRunMs))
        << readFile(output);
    const auto reported = std::chrono::steady_clock::now();
    ASSERT_EQ(0, run->wait(kRunMs)) << readFile(output);
    EXPECT_LT(std::chrono::steady_clock::now() - reported, std::chrono::seconds(8)) << readFile(output);
    const std::string out = readFile(output);
    const size_t director = out.find("run: stopping the director\n");
    const size_t agent = out.find("run: stopping the agent\n");
    EXPECT_NE(std::string::npos, director) << out;
    EXPECT_NE(std::string::npos, agent) << out;
    EXPECT_LT(director, agent) << out;
    EXPECT_NE(std::string::npos, out.find("The local stack was stopped on request.")) << out;
    EXPECT_TRUE(nothingLeft(stack));
    for (const std::string& line : warningsAndErrors(stack)) ADD_FAILURE() << line;
}

// A serving stack stopped in order, by the administration's stop or by the
// agent's: the run command says so and exits 0, and nothing is left.
TEST_F(RunCommandTest, ServeStoppedInOrderExitsZero) {
    for (const bool byAdministration : {true, false}) {
        SCOPED_TRACE(byAdministration ? "keloclose" : "-slocal");
        LocalStack fresh{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
        addConsoleLine(fresh);
        const std::string output = fresh.file("serve.out");
        auto run = fresh.startRunCommand({"--serve"}, output);
        ASSERT_TRUE(testing_util::eventually(
            [&] { return readFile(output).find("run: the stack keeps running") != std::string::npos; }, kRunMs))
            << readFile(output);
        testing_util::TempDir outside;
        const std::map<std::string, std::string> user{{"KELO_HOME", fresh.path()},
                                                      {"ANKCC_FILE", outside.file("cache")}};
        if (byAdministration) {
            testing_util::ChildProcess logon(
                {fresh.file("bin/kelologon"), "-u", "Admin", "-x", printedPassword(readFile(output))}, user,
                outside.path(), outside.file("logon.out"));
            logon.closeInput();
            ASSERT_EQ(0, logon.wait(60000)) << readFile(outside.file("logon.out"));
            testing_util::ChildProcess close({fresh.file("bin/keloclose")}, user, outside.path(),
                                             outside.file("close.out"));
            close.closeInput();
            EXPECT_EQ(0, close.wait(60000)) << readFile(outside.file("close.out"));
        } else {
            testing_util::ChildProcess stop({LOCALAGENT, "-slocal", "-c", fresh.conf()}, user, outside.path(),
                                            outside.file("stop.out"));
            EXPECT_EQ(0, stop.wait(60000)) << readFile(outside.file("stop.out"));
        }
        EXPECT_EQ(0, run->wait(60000)) << readFile(output);
        const std::string out = readFile(output);
        EXPECT_EQ("run: the stack was stopped on request", lastLine(out)) << out;
        EXPECT_NE(std::string::npos, out.find("The local stack was stopped on request.")) << out;
        EXPECT_EQ(std::string::npos, out.find("ended by itself")) << out;
        EXPECT_TRUE(nothingLeft(fresh)) << out;
        for (const std::string& line : warningsAndErrors(fresh)) ADD_FAILURE() << line;
        for (pid_t pid : fresh.processesInFolder()) ::kill(pid, SIGKILL);
    }
}

// Two run commands started together on one folder: one serves, the other is
// refused, names the folder, and leaves the serving stack whole.
TEST_F(RunCommandTest, SecondRunOnAServedFolderIsRefusedAndTouchesNothing) {
    auto first = stack.startRunCommand({"--serve"}, stack.file("first.out"));
    auto second = stack.startRunCommand({"--serve"}, stack.file("second.out"));
    const std::string serving = "run: the stack keeps running";
    ASSERT_TRUE(testing_util::eventually(
        [&] {
            return readFile(stack.file("first.out")).find(serving) != std::string::npos ||
                   readFile(stack.file("second.out")).find(serving) != std::string::npos;
        },
        kRunMs));
    const bool firstServes = readFile(stack.file("first.out")).find(serving) != std::string::npos;
    testing_util::ChildProcess& refused = firstServes ? *second : *first;
    testing_util::ChildProcess& server = firstServes ? *first : *second;
    const std::string refusedOutput = stack.file(firstServes ? "second.out" : "first.out");
    EXPECT_EQ(1, refused.wait(60000)) << readFile(refusedOutput);
    const std::string said = readFile(refusedOutput);
    EXPECT_NE(std::string::npos, said.find(stack.path())) << said;
    EXPECT_TRUE(said.find("serves another stack") != std::string::npos ||
                said.find("took the stack folder") != std::string::npos)
        << said;
    EXPECT_EQ(std::string::npos, said.find("Number of tasks completed")) << "no client ran: " << said;

    // Refused at once now that the folder is served, naming the agent.
    const std::string agentPid = readFile(stack.file("work/stack.lock"));
    auto late = stack.startRunCommand({}, stack.file("late.out"));
    EXPECT_EQ(1, late->wait(60000));
    EXPECT_NE(std::string::npos, readFile(stack.file("late.out")).find("process " + agentPid.substr(0, agentPid.size() - 1) + " holds"))
        << readFile(stack.file("late.out"));
    EXPECT_EQ(agentPid, readFile(stack.file("work/stack.lock")));

    // The serving stack is whole: another client runs through it.
    testing_util::TempDir outside;
    testing_util::ChildProcess client({stack.file("bin/vorping"), "-t", "sync", "-m", "3"},
                                      {{"KELO_HOME", stack.path()}}, outside.path(), outside.file("client.out"));
    EXPECT_EQ(0, client.wait(120000)) << readFile(outside.file("client.out"));
    testing_util::ChildProcess stop({LOCALAGENT, "-slocal", "-c", stack.conf()}, {{"KELO_HOME", stack.path()}},
                                    outside.path(), outside.file("stop.out"));
    EXPECT_EQ(0, stop.wait(60000));
    EXPECT_EQ(0, server.wait(60000)) << readFile(stack.file(firstServes ? "first.out" : "second.out"));
    EXPECT_TRUE(nothingLeft(stack));
}

// The director's end at an orderly stop, twenty times over, each time with a
// session manager it started for a client: every end is its own orderly exit
// (status 0), never a crash, and leaves no record of that session manager.
TEST_F(RunCommandTest, DirectorStopsCleanlyTwentyTimes) {
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
    const int cycles = 20;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
        testing_util::TempDir outside;
        testing_util::ChildProcess client({stack.file("bin/vorping"), "-t", "sync", "-m", "1"},
                                          {{"KELO_HOME", stack.path()}}, outside.path(), outside.file("client.out"));
        EXPECT_EQ(0, client.wait(120000)) << readFile(outside.file("client.out"));
        ASSERT_EQ(0, stack.stopAgent());
        ASSERT_EQ(0, stack.waitAgent()) << stack.agentOutput();
        ASSERT_TRUE(nothingLeft(stack));
    }
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string agentLog = readFile(stack.file(std::string("logs/agent.") + host + ".log"));
    const std::string directorLog = readFile(stack.file(std::string("logs/lum.") + host + ".log"));
    EXPECT_EQ(static_cast<size_t>(cycles), count(agentLog, "The director has stopped.")) << agentLog;
    EXPECT_EQ(static_cast<size_t>(cycles), count(directorLog, "The director ends with status 0.")) << directorLog;
    // The session manager of a cycle ends with its stop: no later director
    // waits for it to come back.
    EXPECT_EQ(0u, count(directorLog, "OrkManager::restoreConnection()")) << directorLog;
    // An end the agent reaped in passing is named with its status.
    const testing_util::Regex end("Container 'LUM' \\(process [0-9]+\\) finished, exit status <([0-9]+)>");
    for (const auto& found : testing_util::regexFindAll(agentLog, end)) EXPECT_EQ("0", found[1].str()) << found.str();
}

// A folder laid out before users.xml existed: its users are made anew, as on
// a first run (a password printed, the credential file rewritten), and the
// old roles file is kept aside.
TEST_F(RunCommandTest, FolderWithoutUsersXmlGetsItsUsersAnew) {
    const std::map<std::string, std::string> layoutOnly{{"RUN_LAYOUT_ONLY", "1"}};
    auto first = stack.startRunCommand({}, stack.file("first.out"), layoutOnly);
    ASSERT_EQ(0, first->wait(60000)) << readFile(stack.file("first.out"));
    const std::string credential = readFile(stack.file("conf/vorping.credential"));
    ASSERT_FALSE(credential.empty());
    ASSERT_EQ(0, ::unlink(stack.file("conf/users.xml").c_str()));

    auto second = stack.startRunCommand({}, stack.file("second.out"), layoutOnly);
    ASSERT_EQ(0, second->wait(60000)) << readFile(stack.file("second.out"));
    const std::string out = readFile(stack.file("second.out"));
    EXPECT_EQ(1u, count(out, kPasswordLine)) << out;
    EXPECT_NE(std::string::npos, out.find("has no users.xml")) << out;
    EXPECT_NE(credential, readFile(stack.file("conf/vorping.credential")));
    struct stat info {};
    EXPECT_EQ(0, ::stat(stack.file("conf/users.xml").c_str(), &info));
    EXPECT_EQ(0, ::stat(stack.file("conf/kelo_users.conf.before-users-xml").c_str(), &info));

    // Laid out again as it is now: nothing is made anew.
    auto third = stack.startRunCommand({}, stack.file("third.out"), layoutOnly);
    ASSERT_EQ(0, third->wait(60000)) << readFile(stack.file("third.out"));
    EXPECT_EQ(0u, count(readFile(stack.file("third.out")), kPasswordLine));
}

// The director's client port held by another process: bound only (the
// director cannot listen there, the wait runs out) or already listening
// (found before anything starts). Either way: a clear line, exit 1, quickly,
// and nothing of the stack left.
TEST_F(RunCommandTest, TakenDirectorPortEndsWithStatusOne) {
    struct Case {
        const char* name;
        bool listening;
        const char* says;
    };
    for (const Case& c : {Case{"bound", false, "read the director's log"},
                          Case{"listening", true, "is already taken by another process"}}) {
        SCOPED_TRACE(c.name);
        LocalStack fresh{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
        const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(holder, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(fresh.directorPort()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, ::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address));
        if (c.listening) {
            ASSERT_EQ(0, ::listen(holder, 4));
        }

        const auto start = std::chrono::steady_clock::now();
        auto run = fresh.startRunCommand({}, fresh.file("run.out"), {{"KELO_RUN_WAIT", "5"}});
        const int status = run->wait(60000);
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string out = readFile(fresh.file("run.out"));
        EXPECT_EQ(1, status) << out;
        EXPECT_LT(took, std::chrono::seconds(15)) << out;
        EXPECT_NE(std::string::npos, out.find(c.says)) << out;
        EXPECT_NE(std::string::npos, out.find(std::to_string(fresh.directorPort()))) << out;
        EXPECT_TRUE(nothingLeft(fresh)) << out;
        for (pid_t pid : fresh.processesInFolder()) ::kill(pid, SIGKILL);
        ::close(holder);
    }
}

// The agent's own port held by another process: the agent says so in one
// line with what to do, and the run's advice does not send the user to the
// director's log (the director never started).
TEST_F(RunCommandTest, TakenAgentPortSaysWhoHoldsItNotTheDirectorsLog) {
    LocalStack fresh{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    ASSERT_EQ(0, fresh.layOut(fresh.file("layout.out"))) << readFile(fresh.file("layout.out"));
    testing_util::RegexMatch found;
    const std::string conf = readFile(fresh.conf());
    ASSERT_TRUE(testing_util::regexSearch(conf, found, testing_util::Regex("(^|\n)AGENT:([0-9]+):"))) << conf;
    const int agentPort = std::stoi(found[2].str());
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(agentPort));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(0, ::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::listen(holder, 4));

    auto run = fresh.startRunCommand({}, fresh.file("run.out"), {{"KELO_RUN_WAIT", "30"}});
    const int status = run->wait(60000);
    const std::string out = readFile(fresh.file("run.out"));
    EXPECT_EQ(1, status) << out;
    EXPECT_NE(std::string::npos, out.find("The local agent could not listen on port " + std::to_string(agentPort) +
                                          ": another process holds it. Stop that process, or give the AGENT line of "
                                          "the resource file a free port.\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("run: the director did not start; the agent's reason is above")) << out;
    EXPECT_EQ(std::string::npos, out.find("director's log")) << out;
    EXPECT_TRUE(nothingLeft(fresh)) << out;
    ::close(holder);
}

}  // namespace
