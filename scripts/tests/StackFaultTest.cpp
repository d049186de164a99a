// Faults on the stack as the run command lays it out: what a killed process
// leaves, and how the stack comes back.
#include "testing/ChildProcess.h"
#include "testing/GuardUsers.h"
#include "testing/Eventually.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_util::ChildProcess;
using testing_util::LocalStack;
using testing_util::readFile;

// The command lines of the stack's processes still running, one a line.
std::string leftOver(const LocalStack& stack) {
    std::string lines;
    for (pid_t pid : stack.processesInFolder()) {
        std::string line = readFile("/proc/" + std::to_string(pid) + "/cmdline");
        for (char& c : line)
            if (c == '\0') c = ' ';
        lines += std::to_string(pid) + ": " + line + "\n";
    }
    return lines;
}

// The stack's running processes of the program in its bin folder.
std::vector<pid_t> processesOf(const LocalStack& stack, const std::string& program) {
    std::vector<pid_t> found;
    for (pid_t pid : stack.processesInFolder()) {
        const std::string line = readFile("/proc/" + std::to_string(pid) + "/cmdline");
        if (line.substr(0, line.find('\0')) == stack.file("bin/" + program)) found.push_back(pid);
    }
    return found;
}

std::vector<pid_t> services(const LocalStack& stack) { return processesOf(stack, "vorpingservice"); }

// Every log file of the stack, one after the other.
std::string logs(const LocalStack& stack) {
    std::string all;
    DIR* folder = ::opendir(stack.file("logs").c_str());
    if (!folder) return all;
    while (dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') all += readFile(stack.file("logs/") + entry->d_name);
    ::closedir(folder);
    return all;
}

// How often the line occurs in the text.
size_t occurrences(const std::string& text, const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

// The numbers of the lines that begin with the prefix, in their order.
std::vector<int> numbersOfLines(const std::string& text, const std::string& prefix) {
    std::vector<int> numbers;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (text.compare(at, prefix.size(), prefix) == 0) numbers.push_back(std::atoi(text.c_str() + at + prefix.size()));
        at = end + 1;
    }
    return numbers;
}

// The stack's host with the given slots for session managers and instance
// managers in place of the 4 and 8 it is laid out with; false when its line is not there.
bool setHostSlots(const LocalStack& stack, int sessionManagers, int instanceManagers) {
    std::string conf = readFile(stack.conf());
    const std::string laidOut = ":localhost:4:8:";
    const size_t at = conf.find(laidOut);
    if (at == std::string::npos) return false;
    conf.replace(at, laidOut.size(),
                 ":localhost:" + std::to_string(sessionManagers) + ":" + std::to_string(instanceManagers) + ":");
    testing_util::writeFile(stack.conf(), conf);
    return true;
}

std::string commaSeparated(const std::set<int>& numbers) {
    std::string list;
    for (int number : numbers) list += (list.empty() ? "" : ",") + std::to_string(number);
    return list.empty() ? "-" : list;
}

// A mount made by a case, taken away when the case ends however it ends: detached at once
// (lazily), so that a process still ending in it cannot keep the stack folder from its removal.
struct Mount {
    std::string folder;
    ~Mount() { ChildProcess({"/bin/umount", "-l", folder}, {}, "", "/dev/null").wait(); }
};

class StackFaultTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
    }
    void TearDown() override {
        // Whatever a failed case left: ended here so it does not outlive the test.
        for (pid_t pid : stack.processesInFolder()) ::kill(pid, SIGKILL);
        // Before the stack folder is removed: a mounted folder in it could not be.
        unmount_.reset();
    }

    // The diagnostic client, as run.sh runs it: its exit status.
    int runDiagnostic(const std::string& output) {
        ChildProcess client({stack.file("bin/vorping")}, {{"KELO_HOME", stack.path()}}, stack.file("work"), output);
        return client.wait(120000);
    }

    // The fault tests' client on the stack, as the diagnostic client's user,
    // run the given way (see FaultClient.cpp); a lost connection holds a call
    // 3 seconds at most, and the director is asked again every second for
    // five minutes.
    std::unique_ptr<ChildProcess> startClient(const std::vector<std::string>& way, const std::string& output) {
        const std::string credential = readFile(stack.file("conf/vorping.credential"));
        const size_t end = credential.find('\n');
        const std::string user = credential.substr(0, end);
        const std::string password = credential.substr(end + 1, credential.find('\n', end + 1) - end - 1);
        std::vector<std::string> argv{FAULT_CLIENT, user, password};
        argv.insert(argv.end(), way.begin(), way.end());
        return std::make_unique<ChildProcess>(
            argv,
            std::map<std::string, std::string>{{"KELO_HOME", stack.path()},
                                               {"KELO_RECONNECTION_WAIT_LIMIT", "3"},
                                               {"KELO_RELOCATED_RECONNECTION_RETRY_LIMIT", "300"},
                                               {"KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL", "1"}},
            stack.file("work"), output);
    }

    // A client that sends the tasks in a recoverable session and fetches every result, riding out 100 failed fetches.
    std::unique_ptr<ChildProcess> startFetchingClient(int tasks, int runMs, const std::string& output) {
        return startClient({"fetch", "RecoverableNoHistoricalData", std::to_string(tasks), std::to_string(runMs), "100"},
                           output);
    }

    // The stack, and a client of 40 tasks of 300 ms in a recoverable
    // session, once its first result came; null (the failure reported)
    // when that did not happen.
    std::unique_ptr<ChildProcess> startStackAndClient(const std::string& output) {
        if (!stack.startAgent()) {
            ADD_FAILURE() << stack.agentOutput();
            return nullptr;
        }
        auto client = startFetchingClient(40, 300, output);
        if (!testing_util::eventually([&] { return readFile(output).find("result ") != std::string::npos; }, 120000)) {
            ADD_FAILURE() << readFile(output) << logs(stack);
            return nullptr;
        }
        return client;
    }

    // The client ends well, every task's result came once, and the stack
    // stops in order.
    void expectEveryResultOnceAndAnOrderlyStop(ChildProcess& client, const std::string& output, int tasks) {
        EXPECT_EQ(0, client.wait(240000)) << readFile(output) << logs(stack);
        const std::string told = readFile(output);
        EXPECT_NE(std::string::npos, told.find("done " + std::to_string(tasks) + " of " + std::to_string(tasks) +
                                                ", 0 repeated"))
            << told;
        for (int task = 1; task <= tasks; ++task)
            EXPECT_EQ(1u, occurrences(told, "result " + std::to_string(task) + "\n")) << task << "\n" << told;
        EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
    }

    // A 16 MB file system on the folder: true once mounted.
    bool mountSmallFileSystem(const std::string& folder) {
        ::mkdir(folder.c_str(), 0700);
        const int mounted = ChildProcess({"/bin/mount", "-t", "tmpfs", "-o", "size=16m,mode=0700", "tmpfs", folder},
                                         {}, "", stack.file("mount.out"))
                                .wait();
        if (mounted == 0) unmount_.reset(new Mount{folder});
        return mounted == 0;
    }

    // The small file system on the session manager's journal folder.
    bool mountSmallJournalFolder() { return mountSmallFileSystem(stack.file("work/journaling")); }

    // The small file system holding both the journal and the paging
    // folders, as one disk: true once mounted and linked.
    bool mountSmallStoreDisk() {
        if (!mountSmallFileSystem(stack.file("disk"))) return false;
        for (const char* store : {"journaling", "paging"}) {
            const std::string folder = stack.file("disk/") + store;
            const std::string link = stack.file(std::string("work/") + store);
            if (::mkdir(folder.c_str(), 0700) != 0 || ::symlink(folder.c_str(), link.c_str()) != 0) return false;
        }
        return true;
    }

    // Fills the file system the file is on: true once it said it is full.
    bool fill(const std::string& filler) {
        const int status =
            ChildProcess({"/bin/dd", "if=/dev/zero", "of=" + filler, "bs=64k"}, {}, "", stack.file("dd.out")).wait();
        return status != 0 && readFile(stack.file("dd.out")).find("No space left") != std::string::npos;
    }

    // Kills the stack's one session manager outright and waits until the one
    // the director starts next has read the journal back; false (the failure
    // reported) when that did not happen.
    bool killSessionManagerAndAwaitTheNext() {
        const std::vector<pid_t> manager = processesOf(stack, "ork");
        if (manager.size() != 1u || ::kill(manager.front(), SIGKILL) != 0) {
            ADD_FAILURE() << leftOver(stack);
            return false;
        }
        const std::string recovered = "Finished Recovery for application: <vorping4.0>";
        if (testing_util::eventually([&] { return occurrences(logs(stack), recovered) >= 2; }, 60000)) return true;
        ADD_FAILURE() << logs(stack);
        return false;
    }

    std::unique_ptr<Mount> unmount_;
    LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

const char* const LOST_WAIT =
    "error code=20080 text=Client disconnected from system: fetchTaskOutput (the connection has been lost for 3 "
    "seconds, KELO_RECONNECTION_WAIT_LIMIT; the reconnection goes on)";

// An agent killed outright takes every daemon and service of its stack with
// it, so that nothing keeps the stack's ports; a new agent on the folder then
// starts the stack afresh and serves a client.
TEST_F(StackFaultTest, AKilledAgentLeavesNothingRunningAndANewAgentStarts) {
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    ASSERT_EQ(0, runDiagnostic(stack.file("first.out"))) << readFile(stack.file("first.out"));
    // The director, the session manager, the instance managers and their
    // services run idle beside the agent.
    ASSERT_GE(stack.processesInFolder().size(), 4u);

    ASSERT_EQ(0, ::kill(stack.agentPid(), SIGKILL));
    EXPECT_NE(0, stack.waitAgent(10000));
    EXPECT_TRUE(testing_util::eventually([&] { return stack.processesInFolder().empty(); }, 10000))
        << leftOver(stack);

    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    EXPECT_EQ(0, runDiagnostic(stack.file("second.out"))) << readFile(stack.file("second.out"));
    EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
    EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
}

// The host's one session-manager slot held by the diagnostic application's
// lingering session manager: the execution application's client is refused
// at the start-up time-out with the reason, which names the holder idle (its
// session manager told the director it had no open session), twice (its
// first request and one asked again);
// once the slot is free, because the diagnostic application was disabled,
// its next client gets the slot and runs.
TEST_F(StackFaultTest, AnApplicationRefusedWhileEverySlotWasHeldGetsTheSlotOnceItIsFree) {
    ASSERT_TRUE(setHostSlots(stack, 1, 8)) << readFile(stack.conf());
    // The execution application's start-up limit: 20 seconds, so that its
    // refusals come soon.
    const std::string profile = stack.file("profiles/enabled/vorexec4.0.xml");
    std::string text = readFile(profile);
    const std::string ork = "<ORK resourceGroupName=\"ManagementHosts\"";
    const size_t at = text.find(ork);
    ASSERT_NE(std::string::npos, at) << text;
    text.insert(at + ork.size(), " startUpTimeout=\"20\"");
    testing_util::writeFile(profile, text);
    ASSERT_TRUE(testing_util::addGuardUser(stack.file("bin/keloguard"), stack.path(), "vtest", "vtest-pw",
                                           {"1=/vorexec4.0"}));
    const std::string layout = readFile(stack.file("layout.out"));
    const size_t mark = layout.find("keloguard: password: ");
    ASSERT_NE(std::string::npos, mark) << layout;
    const size_t start = mark + std::string("keloguard: password: ").size();
    const std::string password = layout.substr(start, layout.find('\n', start) - start);
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();

    ASSERT_EQ(0, runDiagnostic(stack.file("holder.out"))) << readFile(stack.file("holder.out"));
    const auto vorexec = [&](const std::string& output) {
        ChildProcess client({stack.file("bin/vorexec"), "run", "true", "-u", "vtest", "-x", "vtest-pw"},
                            {{"KELO_HOME", stack.path()}}, stack.file("work"), output);
        return client.wait(120000);
    };
    // The refusal names the slot, who holds it and that the holder is idle.
    const testing_util::Regex refused(
        "The session manager for consumer /vorexec4\\.0 did not reach its next state within 20 seconds\\. It waited "
        "for a session-manager slot: all 1 that the director's session managers can have are held, by the session "
        "managers of vorping4\\.0\\. Of them, vorping4\\.0 had no open session when the director asked at "
        "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] UTC\\. A slot comes free when the application of one of them is disabled");
    for (const char* output : {"refused1.out", "refused2.out"}) {
        EXPECT_NE(0, vorexec(stack.file(output))) << readFile(stack.file(output));
        const std::string said = readFile(stack.file(output));
        EXPECT_TRUE(testing_util::regexSearch(said, refused)) << said;
    }

    ChildProcess disable({stack.file("bin/kelocontrol"), "app", "disable", "vorping4.0", "-f", "-u", "Admin", "-x",
                          password},
                         {{"KELO_HOME", stack.path()}}, stack.file("work"), stack.file("disable.out"));
    ASSERT_EQ(0, disable.wait(120000)) << readFile(stack.file("disable.out"));
    // The slot is free once the director has let go of the diagnostic application's consumer.
    const std::string letGo =
        "for consumer: /vorping4.0 changing state from <Resource Not Requested> to <Consumer Not Registered>";
    ASSERT_TRUE(testing_util::eventually([&] { return logs(stack).find(letGo) != std::string::npos; }, 360000))
        << logs(stack);

    EXPECT_EQ(0, vorexec(stack.file("granted.out"))) << readFile(stack.file("granted.out"));
    EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
    EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
}

// A service process killed while idle is collected and replaced at once,
// with a line in the instance manager's log, and the next client is served.
// The host has one instance-manager slot: with more, the session manager may
// still be starting instance managers after the client has ended (on two
// busy cores the client is done before the second one starts), and a service
// killed while it registers is a failed start, not an idle death.
TEST_F(StackFaultTest, AServiceKilledWhileIdleIsReplacedAtOnce) {
    ASSERT_TRUE(setHostSlots(stack, 4, 1)) << readFile(stack.conf());
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    ASSERT_EQ(0, runDiagnostic(stack.file("first.out"))) << readFile(stack.file("first.out"));
    // The one service, idle now: it served the client's tasks.
    const std::vector<pid_t> before = services(stack);
    ASSERT_EQ(1u, before.size()) << leftOver(stack);

    ASSERT_EQ(0, ::kill(before.front(), SIGKILL));
    EXPECT_TRUE(testing_util::eventually([&] {
        const std::vector<pid_t> now = services(stack);
        return now.size() == before.size() &&
               std::find(now.begin(), now.end(), before.front()) == now.end() &&
               ::kill(before.front(), 0) != 0;  // collected: not even a zombie
    }, 30000)) << leftOver(stack);
    EXPECT_TRUE(testing_util::eventually([&] { return logs(stack).find("ended while idle") != std::string::npos; },
                                         10000));
    EXPECT_EQ(0, runDiagnostic(stack.file("second.out"))) << readFile(stack.file("second.out"));
    EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
    EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
}

// The run command stops what it started on a failure it did not foresee:
// here the report file in the work folder cannot be made (mktemp fails as on
// a read-only folder) after the stack has started.
TEST_F(StackFaultTest, RunCommandThatCannotWriteItsWorkFolderStopsWhatItStarted) {
    const std::string shims = stack.file("shims");
    ASSERT_EQ(0, ::mkdir(shims.c_str(), 0755));
    testing_util::writeFile(shims + "/mktemp",
                            "#!/bin/sh\n"
                            "case \"$1\" in */work/*)\n"
                            "  echo \"mktemp: failed to create file via template '$1': Read-only file system\" >&2\n"
                            "  exit 1;;\n"
                            "esac\n"
                            "exec /usr/bin/mktemp \"$@\"\n");
    ASSERT_EQ(0, ::chmod((shims + "/mktemp").c_str(), 0755));
    const char* path = std::getenv("PATH");
    auto run = stack.startRunCommand({}, stack.file("run.out"), {{"PATH", shims + ":" + (path ? path : "")}});
    const std::string out = [&] {
        const int status = run->wait(120000);
        EXPECT_EQ(1, status);
        return readFile(stack.file("run.out"));
    }();
    EXPECT_NE(std::string::npos, out.find("Read-only file system")) << out;
    EXPECT_NE(std::string::npos, out.find("run: stopping the director")) << out;
    EXPECT_TRUE(testing_util::eventually([&] { return stack.processesInFolder().empty(); }, 10000))
        << leftOver(stack) << out;
}

// A session manager whose journal folder cannot be written ends with status
// 1 and says why, instead of stopping as if asked to. The folder is made
// read-only with a bind mount, so the case runs as root only.
TEST_F(StackFaultTest, ASessionManagerThatCannotWriteItsFolderEndsWithStatusOne) {
    if (::getuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
    const std::string journals = stack.file("work/journaling");
    ::mkdir(journals.c_str(), 0700);
    ASSERT_EQ(0, ChildProcess({"/bin/mount", "--bind", journals, journals}, {}, "", stack.file("mount.out")).wait());
    Mount unmount{journals};
    ASSERT_EQ(0, ChildProcess({"/bin/mount", "-o", "remount,bind,ro", journals}, {}, "", stack.file("mount.out")).wait())
        << readFile(stack.file("mount.out"));

    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    EXPECT_NE(0, runDiagnostic(stack.file("client.out"))) << readFile(stack.file("client.out"));
    EXPECT_TRUE(testing_util::eventually(
        [&] { return logs(stack).find("cannot serve application vorping4.0 and ends with status 1") != std::string::npos; },
        30000));
    EXPECT_NE(std::string::npos, logs(stack).find("could not be created or is not readable and writable: Read-only file system"));
    EXPECT_TRUE(testing_util::eventually([&] { return logs(stack).find("exit status <1>") != std::string::npos; }, 30000));
    stack.stopAgent();
    stack.waitAgent(60000);
}

// A full disk under the session manager's journals refuses the client's session with the
// reason instead of leaving it waiting; once space is freed the next client
// is served. The folder is a small file system the case mounts, so it runs
// as root only.
TEST_F(StackFaultTest, AFullDiskRefusesTheClientWithTheReasonUntilSpaceIsFreed) {
    if (::getuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    ASSERT_TRUE(mountSmallJournalFolder()) << readFile(stack.file("mount.out"));
    const std::string journals = stack.file("work/journaling");

    // Filled before the session manager makes its stores.
    const std::string filler = journals + "/filler";
    ASSERT_TRUE(fill(filler)) << readFile(stack.file("dd.out"));
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();

    EXPECT_NE(0, runDiagnostic(stack.file("full.out"))) << readFile(stack.file("full.out"));
    EXPECT_NE(std::string::npos, readFile(stack.file("full.out")).find("was written at position")) << readFile(stack.file("full.out")) << logs(stack);

    ASSERT_EQ(0, ::unlink(filler.c_str()));
    EXPECT_EQ(0, runDiagnostic(stack.file("freed.out"))) << readFile(stack.file("freed.out"));
    EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
    EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
}

// A killed director takes the host's stack down: the client's fetch that
// waits on the lost session manager ends at the wait limit with the error,
// long before the reconnection gives up; once the stack is started again
// the recoverable session reopens from its journal and every task's result
// reaches the client once.
TEST_F(StackFaultTest, AKilledDirectorEndsTheWaitingFetchAtTheLimitAndTheSessionReopensAfterARestart) {
    const std::string output = stack.file("client.out");
    auto client = startStackAndClient(output);
    ASSERT_TRUE(client);
    const std::vector<pid_t> director = processesOf(stack, "lum");
    ASSERT_EQ(1u, director.size()) << leftOver(stack);

    ASSERT_EQ(0, ::kill(director.front(), SIGKILL));
    EXPECT_NE(0, stack.waitAgent(60000)) << stack.agentOutput();
    // Well within the reconnection's five minutes.
    EXPECT_TRUE(testing_util::eventually([&] { return readFile(output).find(LOST_WAIT) != std::string::npos; }, 60000))
        << readFile(output);

    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    expectEveryResultOnceAndAnOrderlyStop(*client, output, 40);
}

// A disk that fills while a client sends the tasks of a recoverable
// session, after its first 10 tasks came back and while nothing else is
// being written: the disk under both stores, or under the journal alone; and
// the session manager killed outright on the full disk, or not.
struct FullDuringARun {
    const char* name;
    bool journalOnly;
    bool killManager;
};

void PrintTo(const FullDuringARun& run, std::ostream* out) { *out << run.name; }

class DiskFullDuringARunTest : public StackFaultTest, public testing::WithParamInterface<FullDuringARun> {};

// A task whose input or journal record cannot be written is refused with the
// reason instead of leaving the client waiting, and the session stays
// usable; a session manager killed meanwhile is started again and reads the
// session back (the tasks refused were not counted as kept). Once space is
// freed the client's same session takes the tasks it sends again and every
// task's result reaches it once. The stores are on a small file system the
// case mounts, so it runs as root only.
TEST_P(DiskFullDuringARunTest, RefusesTasksWithTheReasonUntilSpaceIsFreedAndEveryTaskRunsOnce) {
    if (::getuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    if (GetParam().journalOnly) {
        ASSERT_TRUE(mountSmallJournalFolder()) << readFile(stack.file("mount.out"));
    } else {
        ASSERT_TRUE(mountSmallStoreDisk()) << readFile(stack.file("mount.out"));
    }
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    const std::string output = stack.file("client.out");
    const std::string go = stack.file("go");
    auto client = startClient({"submit", "RecoverableNoHistoricalData", "60", "100", "10", go}, output);
    ASSERT_TRUE(testing_util::eventually([&] { return readFile(output).find("paused after 10") != std::string::npos; },
                                         120000))
        << readFile(output) << logs(stack);

    const std::string filler =
        GetParam().journalOnly ? stack.file("work/journaling/filler") : stack.file("disk/filler");
    ASSERT_TRUE(fill(filler)) << readFile(stack.file("dd.out"));
    testing_util::writeFile(go, "");
    // With the store's reason.
    const std::string refused = "takes no tasks while its journal or paging store cannot be written: Only part of";
    EXPECT_TRUE(testing_util::eventually([&] { return readFile(output).find(refused) != std::string::npos; }, 60000))
        << readFile(output) << logs(stack);

    if (GetParam().killManager) {
        // A second refusal, a second later: the tasks in flight at the first ended, and their
        // records and the session's were rewritten where they are, which a full disk allows.
        EXPECT_TRUE(testing_util::eventually([&] { return occurrences(readFile(output), refused) >= 2; }, 60000))
            << readFile(output);
        ASSERT_TRUE(killSessionManagerAndAwaitTheNext());
    }
    ASSERT_EQ(0, ::unlink(filler.c_str()));
    expectEveryResultOnceAndAnOrderlyStop(*client, output, 60);
    std::printf("%s: %zu submissions refused while the disk was full\n", GetParam().name,
                occurrences(readFile(output), refused));
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskFullDuringARunTest,
                         testing::Values(FullDuringARun{"BothStores", false, false},
                                         FullDuringARun{"JournalOnly", true, false},
                                         FullDuringARun{"JournalOnlyAndTheManagerKilled", true, true}),
                         [](const testing::TestParamInfo<FullDuringARun>& info) { return std::string(info.param.name); });

// A session manager killed while its disk is full is started again on the
// full disk and reads the recoverable session back from its journal; once
// space is freed the recovered tasks run, and every task's result reaches
// the client once. The journals are on a small file system the case
// mounts, so it runs as root only.
TEST_F(StackFaultTest, TasksRecoveredOnAFullDiskAreDeliveredOnceItHasRoomAgain) {
    if (::getuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    ASSERT_TRUE(mountSmallJournalFolder()) << readFile(stack.file("mount.out"));
    const std::string journals = stack.file("work/journaling");
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    const std::string output = stack.file("client.out");
    auto client = startFetchingClient(40, 1000, output);
    ASSERT_TRUE(testing_util::eventually([&] { return readFile(output).find("sent 40") != std::string::npos; }, 120000))
        << readFile(output) << logs(stack);

    const std::string filler = journals + "/filler";
    EXPECT_TRUE(fill(filler)) << readFile(stack.file("dd.out"));
    ASSERT_TRUE(killSessionManagerAndAwaitTheNext());

    ASSERT_EQ(0, ::unlink(filler.c_str()));
    expectEveryResultOnceAndAnOrderlyStop(*client, output, 40);
}

// A session manager killed while its director is stopped (it takes the
// client's connect and does not answer): the client's waiting fetch ends at
// the wait limit although its reconnection waits on the director; once the
// director goes on it starts a new session manager, which reads the
// recoverable session back, and every task's result reaches the client once.
TEST_F(StackFaultTest, AWaitEndsAtTheLimitWhileTheDirectorDoesNotAnswerAndTheSessionComesBackAfterIt) {
    const std::string output = stack.file("client.out");
    auto client = startStackAndClient(output);
    ASSERT_TRUE(client);
    const std::vector<pid_t> director = processesOf(stack, "lum");
    const std::vector<pid_t> manager = processesOf(stack, "ork");
    ASSERT_EQ(1u, director.size()) << leftOver(stack);
    ASSERT_EQ(1u, manager.size()) << leftOver(stack);

    ASSERT_EQ(0, ::kill(director.front(), SIGSTOP));
    ASSERT_EQ(0, ::kill(manager.front(), SIGKILL));
    const bool told =
        testing_util::eventually([&] { return readFile(output).find(LOST_WAIT) != std::string::npos; }, 60000);
    ASSERT_EQ(0, ::kill(director.front(), SIGCONT));
    EXPECT_TRUE(told) << readFile(output);

    expectEveryResultOnceAndAnOrderlyStop(*client, output, 40);
}

// A session manager killed outright after a client confirmed a result it
// had not yet journaled as confirmed (here the manager is stopped while the
// client's callback holds the result and is killed once the callback let go
// of it, when its confirmation leaves): the next one reads the task back and
// sends its result again. The client, which delivered it already, does not
// deliver it again but confirms it again, so the manager frees the task:
// once the client has every result, an orderly restart of the stack (whose
// session manager journals what it was told before it ends) reads no task
// record back.
TEST_F(StackFaultTest, AResultSentAgainAfterASessionManagerKillIsConfirmedAndLeavesNoJournalRecord) {
    const int tasks = 40;
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    const std::string output = stack.file("client.out");
    const std::string go = stack.file("go");
    const std::string end = stack.file("end");
    auto client =
        startClient({"stall", "RecoverableNoHistoricalData", std::to_string(tasks), "200", go, end}, output);
    ASSERT_TRUE(testing_util::eventually([&] { return readFile(output).find("holding ") != std::string::npos; }, 120000))
        << readFile(output) << logs(stack);

    const std::vector<pid_t> manager = processesOf(stack, "ork");
    ASSERT_EQ(1u, manager.size()) << leftOver(stack);
    ASSERT_EQ(0, ::kill(manager.front(), SIGSTOP));
    ASSERT_EQ(0, ChildProcess({"/bin/touch", go}, {}, "", "/dev/null").wait());
    ASSERT_TRUE(testing_util::eventually([&] { return readFile(output).find("released ") != std::string::npos; }, 60000))
        << readFile(output);
    ASSERT_TRUE(killSessionManagerAndAwaitTheNext());
    ASSERT_TRUE(testing_util::eventually(
        [&] { return readFile(output).find("have every result") != std::string::npos; }, 120000))
        << readFile(output) << logs(stack);

    EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
    EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    ASSERT_TRUE(testing_util::eventually([&] { return stack.journalTaskRecordsRead().size() >= 3; }, 60000)) << logs(stack);
    const std::vector<int> read = stack.journalTaskRecordsRead();
    std::printf("task records read at the three starts: %s\n", testing::PrintToString(read).c_str());
    // None at the fresh start; after the kill at least the held task's; none
    // after the orderly restart.
    ASSERT_EQ(3u, read.size()) << logs(stack);
    EXPECT_EQ(0, read[0]);
    EXPECT_GE(read[1], 1);
    EXPECT_EQ(0, read[2]) << "the tasks of the results sent again stayed\n" << readFile(output);

    ASSERT_EQ(0, ChildProcess({"/bin/touch", end}, {}, "", "/dev/null").wait());
    EXPECT_EQ(0, client->wait(120000)) << readFile(output) << logs(stack);
    EXPECT_NE(std::string::npos, readFile(output).find("done 40 of 40, 0 repeated")) << readFile(output);
    EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
    EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
}

// What fails while a client holds a result it received and has not
// confirmed: its director (the stack goes down in order and is started
// again), its session manager (killed outright, started again by the
// director) or the client itself (the session manager goes on).
struct Failure {
    const char* name;
    bool director;
    bool sessionManager;
};

// Named in the test list by its name (not by its bytes).
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class UnconfirmedResultsTest : public StackFaultTest, public testing::WithParamInterface<Failure> {};

// A first client takes 10 results by callback and fails in the handling of
// the tenth; a second client process then attaches to the recoverable
// session. Every result the first client had not confirmed reaches the
// second, so every task's result arrives over the two; the results delivered
// twice are at most the ones received and not confirmed (the held tenth),
// none of the nine confirmed. A session manager killed outright may not yet
// have journaled the last confirmations it had: those results may come
// again too, at most the ten received. The client API has no mark of a
// redelivered result, so the count is the clients' own.
TEST_P(UnconfirmedResultsTest, ComeAgainAtMostOnceToTheClientThatAttachesNext) {
    const int tasks = 40;
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    const std::string firstOutput = stack.file("first.out");
    auto first = startClient({"hold", "RecoverableNoHistoricalData", std::to_string(tasks), "200", "10"}, firstOutput);
    ASSERT_TRUE(testing_util::eventually(
        [&] { return readFile(firstOutput).find("holding ") != std::string::npos; }, 120000))
        << readFile(firstOutput) << logs(stack);

    if (GetParam().director) {
        const std::vector<pid_t> director = processesOf(stack, "lum");
        ASSERT_EQ(1u, director.size()) << leftOver(stack);
        ASSERT_EQ(0, ::kill(director.front(), SIGKILL));
        EXPECT_NE(0, stack.waitAgent(60000)) << stack.agentOutput();
    }
    if (GetParam().sessionManager) {
        ASSERT_TRUE(killSessionManagerAndAwaitTheNext());
    }
    ASSERT_EQ(0, ::kill(first->pid(), SIGKILL));
    EXPECT_EQ(128 + SIGKILL, first->wait(10000));
    if (GetParam().director) {
        ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();
    }

    const std::string told = readFile(firstOutput);
    const std::vector<int> sessionId = numbersOfLines(told, "session ");
    ASSERT_EQ(1u, sessionId.size()) << told;
    const std::vector<int> receivedLines = numbersOfLines(told, "result ");
    const std::vector<int> confirmedLines = numbersOfLines(told, "confirmed ");
    const std::set<int> received(receivedLines.begin(), receivedLines.end());
    const std::set<int> confirmed(confirmedLines.begin(), confirmedLines.end());
    ASSERT_EQ(10u, received.size()) << told;
    ASSERT_EQ(9u, confirmed.size()) << told;

    const std::string secondOutput = stack.file("second.out");
    auto second = startClient({"attach", std::to_string(sessionId.front()), std::to_string(tasks), commaSeparated(confirmed)},
                              secondOutput);
    EXPECT_EQ(0, second->wait(60000)) << readFile(secondOutput) << logs(stack);
    const std::string secondTold = readFile(secondOutput);
    const std::vector<int> secondLines = numbersOfLines(secondTold, "result ");
    const std::set<int> again(secondLines.begin(), secondLines.end());

    std::set<int> repeated;
    for (int task = 1; task <= tasks; ++task) {
        EXPECT_TRUE(received.count(task) || again.count(task)) << "task " << task << " lost\n" << told << secondTold;
        if (!confirmed.count(task)) {
            EXPECT_TRUE(again.count(task)) << "task " << task << " not redelivered\n" << secondTold;
        }
        if (received.count(task) && again.count(task)) repeated.insert(task);
    }
    const bool confirmationsJournaled = !GetParam().sessionManager;
    for (int task : repeated) {
        EXPECT_TRUE(!confirmationsJournaled || !confirmed.count(task))
            << "confirmed task " << task << " redelivered\n" << told << secondTold;
    }
    EXPECT_LE(repeated.size(), confirmationsJournaled ? received.size() - confirmed.size() : received.size());
    EXPECT_EQ(secondLines.size(), again.size()) << secondTold;
    std::printf("%s: %zu received, %zu confirmed by the first client; %zu delivered again\n", GetParam().name,
                received.size(), confirmed.size(), repeated.size());

    EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
    EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
}

INSTANTIATE_TEST_SUITE_P(Failures, UnconfirmedResultsTest,
                         testing::Values(Failure{"KilledDirector", true, false},
                                         Failure{"KilledSessionManager", false, true},
                                         Failure{"KilledClient", false, false}),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
