// Several hosts on one machine, as a new user tries them: three network
// namespaces on a bridge, each with its own host name, its own stack folder
// (laid out by scripts/run.sh) and its own local agent, one resource file
// that lists all three, the director on the first host. The diagnostic
// client runs on the first host. A fourth namespace on the same bridge is
// not in the resource file: the stack's internal ports refuse it.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/LocalStack.h"
#include "testing/NetNamespaces.h"
#include "testing/Regex.h"
#include "testing/ScopedEnv.h"
#include "testing/TestCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <climits>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::LocalStack;
using testing_util::NetNamespaces;
using testing_util::readFile;

const std::vector<std::string> STACK_HOSTS = {"h1", "h2", "h3"};
const std::string OUTSIDER = "out";
// Ports inside the test's own namespaces, where nothing else listens.
const int AGENT_PORT = 17870;
const int ADMIN_PORT = 17871;
const int CLIENT_PORT = 17872;
const int REPOSITORY_PORT = 17873;
const int SLOTS_PER_HOST = 2;
// The name handshake of a server named h1, as a peer reads it: the name's
// length, the handshake's type hash, the name.
const std::string GREETING_OF_H1 = std::string("\x02\x00\x00\x00\xA4\x17\xA2\x0A", 8) + "h1";

// Session-manager slots on one host only, the first unless named.
std::string resourceFile(const std::string& sessionManagerHost = "h1") {
    std::string text;
    for (const std::string& host : STACK_HOSTS)
        text += "AGENT:" + std::to_string(AGENT_PORT) + ":" + host + ":" + (host == sessionManagerHost ? "4" : "0") + ":" +
                std::to_string(SLOTS_PER_HOST) + ":Linux64:1.0\n";
    // The repository's line only for the locate (the agents do not start it).
    return text + "LUM_ADMIN:" + std::to_string(ADMIN_PORT) + ":h1:${ANK_TOP}/bin/lum\n" +
           "LUM_SDK:" + std::to_string(CLIENT_PORT) + ":h1\n" + "BAX:" + std::to_string(REPOSITORY_PORT) +
           ":h1:${ANK_TOP}/bin/bax\n";
}

// The last part of the program a process runs.
std::string programOf(pid_t pid) {
    char target[PATH_MAX + 1] = {};
    const ssize_t size = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, PATH_MAX);
    const std::string path = size > 0 ? std::string(target, size) : "";
    return path.substr(path.rfind('/') + 1);
}

std::vector<std::string> argumentsOf(pid_t pid) {
    std::vector<std::string> words;
    std::istringstream line(readFile("/proc/" + std::to_string(pid) + "/cmdline"));
    for (std::string word; std::getline(line, word, '\0');) words.push_back(word);
    return words;
}

// The task rows of a vorping summary file: task id -> the hosts that answered it.
std::map<int, std::vector<std::string>> taskRows(const std::string& summary) {
    std::map<int, std::vector<std::string>> rows;
    std::istringstream lines(summary);
    bool inTable = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ComputeHost", 0) == 0) {
            inTable = true;
            continue;
        }
        std::istringstream fields(line);
        std::string host;
        long pid = 0;
        int task = 0;
        if (inTable && fields >> host >> pid >> task) {
            rows[task].push_back(host);
        } else {
            inTable = false;
        }
    }
    return rows;
}

class VorpingMultiHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string reason = NetNamespaces::unavailableReason();
        if (!reason.empty()) GTEST_SKIP() << reason;
        std::vector<std::string> hosts = STACK_HOSTS;
        hosts.push_back(OUTSIDER);
        net.reset(new NetNamespaces(hosts));
        ASSERT_EQ("", net->error());
    }
    void TearDown() override {
        // Each agent's orderly stop; what is left ends with the namespaces.
        for (std::unique_ptr<LocalStack>& stack : stacks) {
            if (!stack->agentStarted()) continue;
            stack->stopAgent();
            stack->waitAgent(30000);
        }
        stacks.clear();
        net.reset();
    }

    // Each host's stack folder and agent, the director's host last; the
    // internal links' TLS setting per host, when given.
    void startStack(const std::map<std::string, std::string>& tls = {}) { startStack([](LocalStack&, const std::string&) {}, tls); }
    // The same, with a change to each host's laid-out stack folder before its agent starts.
    void startStack(const std::function<void(LocalStack&, const std::string&)>& change,
                    const std::map<std::string, std::string>& tls = {}, const std::string& sessionManagerHost = "h1") {
        for (const std::string& host : STACK_HOSTS) {
            std::unique_ptr<LocalStack> stack(new LocalStack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT));
            testing_util::writeFile(stack->conf(), resourceFile(sessionManagerHost));
            ASSERT_EQ(0, stack->layOut(stack->file("layout.out"))) << readFile(stack->file("layout.out"));
            ASSERT_NO_FATAL_FAILURE(change(*stack, host));
            stack->setLauncher(net->command(host, {}));
            stacks.push_back(std::move(stack));
        }
        for (size_t i = STACK_HOSTS.size(); i-- > 0;) {
            const std::string& host = STACK_HOSTS[i];
            const auto setting = tls.find(host);
            testing_util::ScopedEnv internalTls("KELO_INTERNAL_TLS",
                                                setting == tls.end() ? nullptr : setting->second.c_str());
            stacks[i]->launchAgent();
            ASSERT_TRUE(eventually([&] { return net->listens(host, AGENT_PORT); }, 60000))
                << host << ": " << stacks[i]->agentOutput();
        }
        ASSERT_TRUE(eventually([&] { return net->listens("h1", CLIENT_PORT); }, 60000)) << stacks[0]->agentOutput();
    }

    LocalStack& first() { return *stacks[0]; }

    // vorping on the first host with these options, its summary in summary.txt.
    std::unique_ptr<ChildProcess> startVorping(const std::vector<std::string>& options) {
        std::vector<std::string> argv = {first().file("bin/vorping")};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back("-l");
        argv.push_back(first().file("summary.txt"));
        return std::unique_ptr<ChildProcess>(new ChildProcess(net->command("h1", argv),
                                                              {{"KELO_HOME", first().path()}}, first().path(),
                                                              first().file("vorping.out")));
    }
    std::string vorpingOutput() { return readFile(first().file("vorping.out")); }

    // Whether a process of the host runs the program.
    bool runs(const std::string& host, const std::string& program) {
        for (pid_t pid : net->processes(host))
            if (programOf(pid) == program) return true;
        return false;
    }
    // The session manager's address for instance managers, from the command
    // line of an instance manager that runs now; empty when none runs.
    std::string tepListenAddress() {
        for (const std::string& host : STACK_HOSTS)
            for (pid_t pid : net->processes(host)) {
                if (programOf(pid) != "tep") continue;
                const std::vector<std::string> words = argumentsOf(pid);
                for (size_t i = 0; i + 1 < words.size(); ++i)
                    if (words[i] == "-u") return words[i + 1].substr(words[i + 1].rfind('|') + 1);
            }
        return "";
    }
    // The director's session-manager registration address, from its log.
    std::string registrationAddress() {
        testing_util::RegexMatch found;
        const std::string log = readFile(first().file("logs/lum.h1.log"));
        const testing_util::Regex line("LUM will accept ORK connections on: ([^\\s]+)");
        return testing_util::regexSearch(log, found, line) ? found[1].str() : "";
    }
    // What a plain TCP peer on the host reads from host:port within a few
    // seconds: the server's name handshake, or nothing when it was closed.
    std::string plainProbe(const std::string& from, const std::string& address) {
        const std::string host = address.substr(0, address.rfind(':'));
        const std::string port = address.substr(address.rfind(':') + 1);
        const std::string out = first().file("probe.out");
        ChildProcess probe(net->command(from, {"/usr/bin/timeout", "5", "/bin/bash", "-c",
                                               "exec 3<>\"/dev/tcp/$0/$1\" && exec cat <&3", host, port}),
                           {}, "", out);
        probe.wait(20000);
        return readFile(out);
    }

    // The lines of a log that hold the text, counted.
    static size_t count(const std::string& text, const testing_util::Regex& line) {
        return testing_util::regexFindAll(text, line).size();
    }
    // The instance managers that run on the host now.
    std::set<pid_t> instanceManagersOn(const std::string& host) {
        std::set<pid_t> pids;
        for (pid_t pid : net->processes(host))
            if (programOf(pid) == "tep") pids.insert(pid);
        return pids;
    }

    std::unique_ptr<NetNamespaces> net;
    std::vector<std::unique_ptr<LocalStack>> stacks;
};

TEST_F(VorpingMultiHostTest, TasksOfOneSessionRunOnEveryHostAndOutsidersAreRefused) {
    ASSERT_NO_FATAL_FAILURE(startStack());
    const int tasks = 60;
    std::unique_ptr<ChildProcess> vorping = startVorping({"-m", std::to_string(tasks), "-r", "300"});
    // While it runs: instance managers and service processes in each host's namespace.
    std::set<std::string> withTep, withService;
    std::string tepAddress;
    const bool everywhere = eventually(
        [&] {
            for (const std::string& host : STACK_HOSTS) {
                if (runs(host, "tep")) withTep.insert(host);
                if (runs(host, "vorpingservice")) withService.insert(host);
            }
            if (tepAddress.empty()) tepAddress = tepListenAddress();
            return (withTep.size() == STACK_HOSTS.size() && withService.size() == STACK_HOSTS.size()) ||
                   !testing_util::processRuns(vorping->pid());
        },
        120000);
    ASSERT_EQ(0, vorping->wait(180000)) << vorpingOutput();
    EXPECT_TRUE(everywhere);
    EXPECT_EQ(STACK_HOSTS.size(), withTep.size()) << testing::PrintToString(withTep);
    EXPECT_EQ(STACK_HOSTS.size(), withService.size()) << testing::PrintToString(withService);
    EXPECT_NE(std::string::npos, vorpingOutput().find("Number of tasks completed: " + std::to_string(tasks)))
        << vorpingOutput();

    // Every task came back once; each host answered some.
    const std::map<int, std::vector<std::string>> rows = taskRows(readFile(first().file("summary.txt")));
    ASSERT_EQ(static_cast<size_t>(tasks), rows.size()) << readFile(first().file("summary.txt"));
    std::set<std::string> answering;
    for (const auto& [task, hosts] : rows) {
        EXPECT_EQ(1u, hosts.size()) << "task " << task;
        answering.insert(hosts.begin(), hosts.end());
    }
    EXPECT_EQ(std::set<std::string>(STACK_HOSTS.begin(), STACK_HOSTS.end()), answering);

    // The internal ports: a stack host is greeted, the outsider closed
    // before the name handshake with a WARN line that names its address.
    const std::string registration = registrationAddress();
    ASSERT_FALSE(registration.empty());
    ASSERT_FALSE(tepAddress.empty());
    const std::string outsider = net->address(OUTSIDER) + ":";
    for (const std::string& address : {registration, tepAddress}) {
        SCOPED_TRACE(address);
        EXPECT_NE(std::string::npos, plainProbe("h2", address).find(GREETING_OF_H1));
        EXPECT_EQ("", plainProbe(OUTSIDER, address));
    }
    EXPECT_TRUE(eventually([&] {
        const std::string log = readFile(first().file("logs/lum.h1.log"));
        return log.find("connection from " + outsider) != std::string::npos;
    })) << readFile(first().file("logs/lum.h1.log"));
    EXPECT_TRUE(eventually([&] {
        const std::string log = readFile(first().file("logs/ork.h1.vorping4.0.log"));
        return log.find("connection from " + outsider) != std::string::npos;
    }));
}

TEST_F(VorpingMultiHostTest, AHostKilledMidRunLosesNoTaskOfARecoverableSession) {
    ASSERT_NO_FATAL_FAILURE(startStack());
    const int tasks = 40;
    std::unique_ptr<ChildProcess> vorping =
        startVorping({"-m", std::to_string(tasks), "-r", "500", "-s", "RecoverableAllHistoricalData"});
    // Once the last host serves tasks, every process there ends at once.
    ASSERT_TRUE(eventually([&] { return runs("h3", "vorpingservice") || !testing_util::processRuns(vorping->pid()); },
                           120000));
    ASSERT_TRUE(runs("h3", "vorpingservice")) << vorpingOutput();
    ASSERT_TRUE(net->killAll("h3"));
    ASSERT_EQ(0, vorping->wait(240000)) << vorpingOutput();
    EXPECT_NE(std::string::npos, vorpingOutput().find("Number of tasks completed: " + std::to_string(tasks)))
        << vorpingOutput();
    const std::map<int, std::vector<std::string>> rows = taskRows(readFile(first().file("summary.txt")));
    ASSERT_EQ(static_cast<size_t>(tasks), rows.size()) << readFile(first().file("summary.txt"));
    for (const auto& [task, hosts] : rows) EXPECT_EQ(1u, hosts.size()) << "task " << task;
    EXPECT_EQ(1, rows.begin()->first);
    EXPECT_EQ(tasks, rows.rbegin()->first);
}

TEST_F(VorpingMultiHostTest, AHostWhoseLinkIsCutIsNoticedAndItsTasksRunElsewhereWhileTheLinkIsDown) {
    ASSERT_NO_FATAL_FAILURE(startStack());
    const int tasks = 60;
    std::unique_ptr<ChildProcess> vorping =
        startVorping({"-m", std::to_string(tasks), "-r", "4000", "-s", "RecoverableAllHistoricalData"});
    // Once the last host has answered a task (its services hold their next ones).
    const testing_util::Regex answerOfH3("\nh3 +[0-9]+ +[0-9]+ ");
    ASSERT_TRUE(eventually([&] { return testing_util::regexSearch(vorpingOutput(), answerOfH3) ||
                                        !testing_util::processRuns(vorping->pid()); },
                           120000));
    ASSERT_TRUE(testing_util::processRuns(vorping->pid())) << vorpingOutput();
    // No reset reaches either side: the host's processes keep running.
    ASSERT_TRUE(net->setLink("h3", false));
    const auto cut = std::chrono::steady_clock::now();
    const std::string orkLog = first().file("logs/ork.h1.vorping4.0.log");
    const bool lost = eventually([&] { return readFile(orkLog).find("on host h3 is lost: link time-out") !=
                                              std::string::npos; },
                                 60000);
    const auto noticed = std::chrono::steady_clock::now();
    const int ended = vorping->wait(120000);
    const auto runEnded = std::chrono::steady_clock::now();
    EXPECT_TRUE(runs("h3", "localagent"));
    ASSERT_TRUE(net->setLink("h3", true));
    EXPECT_TRUE(lost) << readFile(orkLog);
    ASSERT_EQ(0, ended) << "the run did not end while the link was down\n" << vorpingOutput();
    const auto ms = [&](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - cut).count();
    };
    std::cout << "from the cut: the loss logged after " << ms(noticed) << " ms, the run ended after " << ms(runEnded)
              << " ms" << std::endl;
    EXPECT_LT(runEnded - cut, std::chrono::seconds(75));
    EXPECT_NE(std::string::npos, vorpingOutput().find("Number of tasks completed: " + std::to_string(tasks)))
        << vorpingOutput();
    const std::map<int, std::vector<std::string>> rows = taskRows(readFile(first().file("summary.txt")));
    ASSERT_EQ(static_cast<size_t>(tasks), rows.size()) << readFile(first().file("summary.txt"));
    for (const auto& [task, hosts] : rows) EXPECT_EQ(1u, hosts.size()) << "task " << task;
}

TEST_F(VorpingMultiHostTest, WithRetriesAHostCutLongerThanTheBackOffRunsTasksAgainOnceItsLinkIsBack) {
    testing_util::ScopedEnv retries("KELO_HOST_RETRY_SECONDS", "10");
    ASSERT_NO_FATAL_FAILURE(startStack());
    std::unique_ptr<ChildProcess> vorping =
        startVorping({"-m", "600", "-r", "1000", "-s", "RecoverableAllHistoricalData"});
    const testing_util::Regex answerOfH3("\nh3 +[0-9]+ +[0-9]+ ");
    ASSERT_TRUE(eventually([&] { return testing_util::regexSearch(vorpingOutput(), answerOfH3) ||
                                        !testing_util::processRuns(vorping->pid()); },
                           120000));
    ASSERT_TRUE(testing_util::processRuns(vorping->pid())) << vorpingOutput();
    ASSERT_TRUE(net->setLink("h3", false));
    const auto cut = std::chrono::steady_clock::now();
    const std::string orkLog = first().file("logs/ork.h1.vorping4.0.log");
    const std::string unavailable = "Host h3 is unavailable: its agent at h3:" + std::to_string(AGENT_PORT) +
                                    " cannot be reached (connection timed out). Its agent is tried again within 10 s.";
    // The session manager gives the link up, then fails to start a new instance manager there.
    ASSERT_TRUE(eventually([&] { return readFile(orkLog).find(unavailable) != std::string::npos; }, 90000))
        << readFile(orkLog);
    const auto noticed = std::chrono::steady_clock::now();
    // The cut lasts well beyond the back-off's limit (and the 45 s after
    // which a host used to stay out for good): several tries fail.
    std::this_thread::sleep_until(cut + std::chrono::seconds(60));
    ASSERT_TRUE(testing_util::processRuns(vorping->pid())) << "the run ended while the link was down";
    const std::set<pid_t> before = instanceManagersOn("h3");
    const size_t answersBefore = count(vorpingOutput(), answerOfH3);
    ASSERT_TRUE(net->setLink("h3", true));
    const auto restored = std::chrono::steady_clock::now();
    const testing_util::Regex available("Host h3 is available again: its agent at h3:[0-9]+ answered after [0-9]+ s out\\.");
    EXPECT_TRUE(eventually([&] { return testing_util::regexSearch(readFile(orkLog), available); }, 30000)) << readFile(orkLog);
    const auto rejoined = std::chrono::steady_clock::now();
    // A new instance manager on the host answers tasks again.
    EXPECT_TRUE(eventually(
        [&] {
            for (pid_t pid : instanceManagersOn("h3"))
                if (!before.count(pid) && count(vorpingOutput(), answerOfH3) > answersBefore) return true;
            return !testing_util::processRuns(vorping->pid());
        },
        60000));
    const auto reRun = std::chrono::steady_clock::now();
    EXPECT_GT(count(vorpingOutput(), answerOfH3), answersBefore) << vorpingOutput();
    ASSERT_EQ(0, vorping->wait(240000)) << vorpingOutput();
    const auto ms = [](std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    };
    std::cout << "host out after " << ms(cut, noticed) << " ms from the cut; from the restore: back in use after "
              << ms(restored, rejoined) << " ms, answering tasks after " << ms(restored, reRun) << " ms" << std::endl;
    // Each change of the host's state is logged once.
    EXPECT_EQ(1u, count(readFile(orkLog), testing_util::Regex("Host h3 is unavailable"))) << readFile(orkLog);
    EXPECT_EQ(1u, count(readFile(orkLog), available)) << readFile(orkLog);
    const std::map<int, std::vector<std::string>> rows = taskRows(readFile(first().file("summary.txt")));
    ASSERT_EQ(600u, rows.size()) << readFile(first().file("summary.txt"));
    for (const auto& [task, hosts] : rows) EXPECT_EQ(1u, hosts.size()) << "task " << task;
}

TEST_F(VorpingMultiHostTest, WithTheKeepAliveAStoppedInstanceManagerIsGivenUpAndItsTasksRunElsewhere) {
    testing_util::ScopedEnv keepAlive("ORK_TEP_KEEPALIVE", "15");
    ASSERT_NO_FATAL_FAILURE(startStack());
    const int tasks = 60;
    std::unique_ptr<ChildProcess> vorping =
        startVorping({"-m", std::to_string(tasks), "-r", "4000", "-s", "RecoverableAllHistoricalData"});
    const testing_util::Regex answerOfH3("\nh3 +[0-9]+ +[0-9]+ ");
    ASSERT_TRUE(eventually([&] { return testing_util::regexSearch(vorpingOutput(), answerOfH3) ||
                                        !testing_util::processRuns(vorping->pid()); },
                           120000));
    ASSERT_TRUE(testing_util::processRuns(vorping->pid())) << vorpingOutput();
    // The host's instance managers and services stop; the host and its link stay up.
    std::vector<pid_t> stopped;
    for (pid_t pid : net->processes("h3"))
        if (programOf(pid) == "tep" || programOf(pid) == "vorpingservice") stopped.push_back(pid);
    ASSERT_FALSE(stopped.empty());
    for (pid_t pid : stopped) ASSERT_EQ(0, ::kill(pid, SIGSTOP));
    const auto stop = std::chrono::steady_clock::now();
    const std::string orkLog = first().file("logs/ork.h1.vorping4.0.log");
    const bool lost = eventually([&] { return readFile(orkLog).find("on host h3 is lost: no answer to the keep-alive "
                                                                    "within 15 s") != std::string::npos; },
                                 60000);
    const auto noticed = std::chrono::steady_clock::now();
    const int ended = vorping->wait(180000);
    const auto runEnded = std::chrono::steady_clock::now();
    for (pid_t pid : stopped) ::kill(pid, SIGCONT);
    EXPECT_TRUE(lost) << readFile(orkLog);
    ASSERT_EQ(0, ended) << vorpingOutput();
    const auto ms = [&](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - stop).count();
    };
    std::cout << "from the stop: the loss logged after " << ms(noticed) << " ms, the run ended after "
              << ms(runEnded) << " ms" << std::endl;
    // No healthy instance manager was given up.
    EXPECT_FALSE(testing_util::regexSearch(readFile(orkLog), testing_util::Regex("on host h[12] is lost"))) << readFile(orkLog);
    EXPECT_NE(std::string::npos, vorpingOutput().find("Number of tasks completed: " + std::to_string(tasks)))
        << vorpingOutput();
    const std::map<int, std::vector<std::string>> rows = taskRows(readFile(first().file("summary.txt")));
    ASSERT_EQ(static_cast<size_t>(tasks), rows.size()) << readFile(first().file("summary.txt"));
    for (const auto& [task, hosts] : rows) EXPECT_EQ(1u, hosts.size()) << "task " << task;
}

// The users files that a host other than the director's needs from it.
const char* const USERS_FILES[] = {"conf/users.xml", "conf/users.key", "conf/kelo_users.conf"};

TEST_F(VorpingMultiHostTest, ASessionManagerOnAnotherHostThanTheDirectorsNeedsTheDirectorHostsUsersFiles) {
    ASSERT_NO_FATAL_FAILURE(startStack([](LocalStack&, const std::string&) {}, {}, "h2"));
    // Each host's layout made users files of its own: the session manager on
    // h2 refuses the credential the director on h1 accepted, and says why.
    std::unique_ptr<ChildProcess> refused = startVorping({"-m", "6", "-r", "300"});
    EXPECT_NE(0, refused->wait(180000)) << vorpingOutput();
    EXPECT_NE(std::string::npos, vorpingOutput().find("The session manager on host h2 does not accept the user name "
                                                      "or the password that the director accepted"))
        << vorpingOutput();
    const std::string orkLog = stacks[1]->file("logs/ork.h2.vorping4.0.log");
    EXPECT_NE(std::string::npos, readFile(orkLog).find("Code[S90111]")) << readFile(orkLog);

    // With the director host's users files copied there, as the layout for
    // several hosts does, the same run is served, on every host.
    for (size_t i = 1; i < stacks.size(); ++i)
        for (const char* file : USERS_FILES) {
            testing_util::writeFile(stacks[i]->file(file), readFile(first().file(file)));
            ASSERT_EQ(0, ::chmod(stacks[i]->file(file).c_str(), 0600));
        }
    const int tasks = 30;
    std::unique_ptr<ChildProcess> vorping = startVorping({"-m", std::to_string(tasks), "-r", "300"});
    ASSERT_EQ(0, vorping->wait(180000)) << vorpingOutput();
    EXPECT_FALSE(runs("h1", "ork"));
    const std::map<int, std::vector<std::string>> rows = taskRows(readFile(first().file("summary.txt")));
    ASSERT_EQ(static_cast<size_t>(tasks), rows.size()) << readFile(first().file("summary.txt"));
    std::set<std::string> answering;
    for (const auto& [task, hosts] : rows) {
        EXPECT_EQ(1u, hosts.size()) << "task " << task;
        answering.insert(hosts.begin(), hosts.end());
    }
    EXPECT_EQ(std::set<std::string>(STACK_HOSTS.begin(), STACK_HOSTS.end()), answering);
}

TEST_F(VorpingMultiHostTest, WithRetriesTheDirectorsHostCutOffAndBackRunsTasksOnEveryHostAgain) {
    testing_util::ScopedEnv retries("KELO_HOST_RETRY_SECONDS", "10");
    ASSERT_NO_FATAL_FAILURE(startStack());
    std::unique_ptr<ChildProcess> vorping =
        startVorping({"-m", "600", "-r", "1000", "-s", "RecoverableAllHistoricalData"});
    const testing_util::Regex answerOfH3("\nh3 +[0-9]+ +[0-9]+ ");
    ASSERT_TRUE(eventually([&] { return testing_util::regexSearch(vorpingOutput(), answerOfH3) ||
                                        !testing_util::processRuns(vorping->pid()); },
                           120000));
    ASSERT_TRUE(testing_util::processRuns(vorping->pid())) << vorpingOutput();
    // The director's host (its session manager and the client with it) loses
    // the other hosts: their instance managers are given up, and the session
    // manager cannot reach their agents.
    ASSERT_TRUE(net->setLink("h1", false));
    const auto cut = std::chrono::steady_clock::now();
    const std::string orkLog = first().file("logs/ork.h1.vorping4.0.log");
    const auto out = [&](const std::string& host) {
        return readFile(orkLog).find("Host " + host + " is unavailable") != std::string::npos;
    };
    ASSERT_TRUE(eventually([&] { return out("h2") && out("h3"); }, 90000)) << readFile(orkLog);
    const auto noticed = std::chrono::steady_clock::now();
    // The cut lasts beyond the back-off's limit.
    std::this_thread::sleep_until(cut + std::chrono::seconds(60));
    ASSERT_TRUE(testing_util::processRuns(vorping->pid())) << "the run ended while the link was down";
    const testing_util::Regex answerOfH2("\nh2 +[0-9]+ +[0-9]+ ");
    const size_t h2Before = count(vorpingOutput(), answerOfH2), h3Before = count(vorpingOutput(), answerOfH3);
    ASSERT_TRUE(net->setLink("h1", true));
    const auto restored = std::chrono::steady_clock::now();
    const auto back = [&](const std::string& host) {
        return readFile(orkLog).find("Host " + host + " is available again") != std::string::npos;
    };
    EXPECT_TRUE(eventually([&] { return back("h2") && back("h3"); }, 30000)) << readFile(orkLog);
    const auto rejoined = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually(
        [&] {
            return (count(vorpingOutput(), answerOfH2) > h2Before && count(vorpingOutput(), answerOfH3) > h3Before) ||
                   !testing_util::processRuns(vorping->pid());
        },
        60000));
    const auto reRun = std::chrono::steady_clock::now();
    EXPECT_GT(count(vorpingOutput(), answerOfH2), h2Before) << vorpingOutput();
    EXPECT_GT(count(vorpingOutput(), answerOfH3), h3Before) << vorpingOutput();
    ASSERT_EQ(0, vorping->wait(240000)) << vorpingOutput();
    const auto ms = [](std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    };
    std::cout << "both other hosts out after " << ms(cut, noticed) << " ms from the cut; from the restore: back in "
              << "use after " << ms(restored, rejoined) << " ms, both answering tasks after " << ms(restored, reRun)
              << " ms" << std::endl;
    const std::map<int, std::vector<std::string>> rows = taskRows(readFile(first().file("summary.txt")));
    ASSERT_EQ(600u, rows.size()) << readFile(first().file("summary.txt"));
    for (const auto& [task, hosts] : rows) EXPECT_EQ(1u, hosts.size()) << "task " << task;
}

TEST_F(VorpingMultiHostTest, AnInstanceManagerThatExitsAtOnceIsReportedWithItsStatusBeforeTheStartUpTimeOut) {
    // The last host's instance-manager program ends at once with status 3
    // (its stack folder links the build's programs: the link goes, not the program).
    ASSERT_NO_FATAL_FAILURE(startStack([&](LocalStack& stack, const std::string& host) {
        if (host != "h3") return;
        ASSERT_EQ(0, ::unlink(stack.file("bin/tep").c_str()));
        testing_util::writeFile(stack.file("bin/tep"), "#!/bin/sh\nexit 3\n");
        ASSERT_EQ(0, ::chmod(stack.file("bin/tep").c_str(), 0755));
    }));
    const int tasks = 30;
    std::unique_ptr<ChildProcess> vorping = startVorping({"-m", std::to_string(tasks), "-r", "300"});
    const std::string orkLog = first().file("logs/ork.h1.vorping4.0.log");
    const std::string ended = "on host h3 of application vorping4.0 ended before it registered, exit status 3.";
    EXPECT_TRUE(eventually([&] { return readFile(orkLog).find(ended) != std::string::npos; }, 100000))
        << readFile(orkLog);
    ASSERT_EQ(0, vorping->wait(180000)) << vorpingOutput();
    // Its start took the time-out's road, without the time-out's line.
    EXPECT_EQ(std::string::npos, readFile(orkLog).find("did not return")) << readFile(orkLog);
    const std::map<int, std::vector<std::string>> rows = taskRows(readFile(first().file("summary.txt")));
    ASSERT_EQ(static_cast<size_t>(tasks), rows.size()) << readFile(first().file("summary.txt"));
    for (const auto& [task, hosts] : rows) {
        ASSERT_EQ(1u, hosts.size()) << "task " << task;
        EXPECT_NE("h3", hosts[0]) << "task " << task;
    }
}

TEST_F(VorpingMultiHostTest, WithTlsSetAPeerJoinsOnlyWithACertificateFromTheStacksCa) {
    testing_util::TempDir pki;
    testing_util::CertificateAuthority ca("Stack CA");
    testing_util::CertificateAuthority other("Other CA");
    ca.writeCertificate(pki.file("ca.pem"));
    std::map<std::string, std::string> settings;
    for (const std::string& host : STACK_HOSTS) {
        ca.issue(host, {"DNS:" + host, "IP:" + net->address(host)}, pki.file(host + ".pem"), pki.file(host + ".key"));
        settings[host] = "CAFILE=" + pki.file("ca.pem") + ",CERTIFICATE=" + pki.file(host + ".pem") +
                         ",PRIVATE_KEY=" + pki.file(host + ".key");
    }
    other.issue("h2", {"DNS:h2", "IP:" + net->address("h2")}, pki.file("other.pem"), pki.file("other.key"));
    ASSERT_NO_FATAL_FAILURE(startStack(settings));

    // The instance managers of every host join with their certificates.
    const int tasks = 30;
    std::unique_ptr<ChildProcess> vorping = startVorping({"-m", std::to_string(tasks), "-r", "300"});
    std::string tepAddress;
    EXPECT_TRUE(eventually(
        [&] { return !(tepAddress = tepListenAddress()).empty() || !testing_util::processRuns(vorping->pid()); },
        120000));
    ASSERT_EQ(0, vorping->wait(180000)) << vorpingOutput();
    const std::map<int, std::vector<std::string>> rows = taskRows(readFile(first().file("summary.txt")));
    ASSERT_EQ(static_cast<size_t>(tasks), rows.size()) << readFile(first().file("summary.txt"));
    std::set<std::string> answering;
    for (const auto& [task, hosts] : rows) answering.insert(hosts.begin(), hosts.end());
    EXPECT_EQ(std::set<std::string>(STACK_HOSTS.begin(), STACK_HOSTS.end()), answering);

    // A peer on a stack host: greeted with a certificate from the CA, closed
    // without one, with another CA's, or without TLS.
    ASSERT_FALSE(tepAddress.empty());
    struct Probe {
        const char* what;
        std::vector<std::string> certificate;
        bool greeted;
    };
    const std::vector<Probe> probes = {
        {"the host's certificate", {"-cert", pki.file("h2.pem"), "-key", pki.file("h2.key")}, true},
        {"no certificate", {}, false},
        {"another CA's certificate", {"-cert", pki.file("other.pem"), "-key", pki.file("other.key")}, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        std::vector<std::string> argv = {"/usr/bin/timeout", "5",        "/usr/bin/openssl", "s_client",
                                         "-quiet",           "-connect", tepAddress,         "-CAfile",
                                         pki.file("ca.pem"), "-verify_return_error"};
        argv.insert(argv.end(), p.certificate.begin(), p.certificate.end());
        const std::string out = pki.file("probe.out");
        ChildProcess probe(net->command("h2", argv), {}, "", out);
        probe.wait(20000);
        EXPECT_EQ(p.greeted, readFile(out).find(GREETING_OF_H1) != std::string::npos) << readFile(out);
    }
    EXPECT_EQ(std::string::npos, plainProbe("h2", tepAddress).find(GREETING_OF_H1));
    // The session manager logged each refused handshake with the peer and the reason.
    const std::string orkLog = readFile(first().file("logs/ork.h1.vorping4.0.log"));
    const std::string refused = "The TLS handshake with " + net->address("h2") + ":";
    EXPECT_NE(std::string::npos, orkLog.find(refused)) << orkLog;
    EXPECT_TRUE(testing_util::regexSearch(orkLog, testing_util::Regex(refused + "[0-9]+ failed: .*certificate verify failed")))
        << orkLog;
}

}  // namespace
