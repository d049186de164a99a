// Job control through the real job pipe: the test process starts a job
// (its control thread serves "QrtJobCntl.<pid>") and a client program in
// another process sends the requests.
#include "ank/base/proc/jobcntl.h"
#include "ank/base/tests/ProcessWatch.h"
#include "ank/base/proc/jobcntl_internal.h"
#include "ank/base/proc/jobobject.h"
#include "ank/base/proc/proctable.h"

#include "platform/npipe/npipe.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace process_watch;

// Runs the client program and gives its first output line.
std::string client(const std::string& arguments) {
    const std::string command = std::string(SIGCNTL_CLIENT) + " " + arguments + " 2>/dev/null";
    FILE* output = popen(command.c_str(), "r");
    if (!output) return "popen failed";
    char line[256] = "";
    if (!std::fgets(line, sizeof line, output)) line[0] = '\0';
    pclose(output);
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string request(int code, int argument = 0, int spared = 0, const char* as = "") {
    return client(std::string(as) + "request " + std::to_string(getpid()) + " " + std::to_string(spared) + " " +
                  std::to_string(code) + " " + std::to_string(argument) + " " + std::to_string(SIGCNTL_JOB_PIPE));
}

std::string raw(const std::string& text, const char* as = "", const std::string& pipe = "") {
    const std::string name = pipe.empty() ? "QrtJobCntl." + std::to_string(getpid()) : pipe;
    return client(std::string(as) + "raw '\\\\.\\pipe\\" + name + "' '" + text + "'");
}

class JobControl : public ::testing::Test {
protected:
    void start(const char* script, int expectedMembers) {
        ASSERT_EQ(procTableInit_(nullptr), 0);
        char sh[] = "/bin/sh", dashC[] = "-c";
        std::string body = script;
        char* const argv[] = {sh, dashC, &body[0], nullptr};
        qrtProcess job{};
        ASSERT_EQ(procStart_(argv, nullptr, PROC_JOB, nullptr, &job), 0);
        EXPECT_EQ(job.jobId, getpid());
        EXPECT_GT(job.jobThread, 0);
        root = job.processId;
        ASSERT_TRUE(eventually([&] { return members(root).size() == static_cast<size_t>(expectedMembers); }));
    }
    // The job's end as procWaitChld_ reports it.
    int waitForJob() {
        int status = -5;
        EXPECT_EQ(procWaitChld_(getpid(), &status, nullptr, PROC_WAIT_JOB_ID), 0);
        ended = true;
        return status;
    }
    void TearDown() override {
        if (root <= 0) return;
        if (!ended) {
            request(7, 100);  // killed (0) or ended within the grace (1032)
            waitForJob();
        }
        EXPECT_TRUE(eventually([&] { return members(root).empty(); })) << "a member outlived the test";
    }
    bool allInState(char state) {
        auto ids = members(root);
        return !ids.empty() &&
               std::all_of(ids.begin(), ids.end(), [&](int pid) { return processState(pid) == state; });
    }
    // Each member as "pid:state", for a failure's message.
    std::string memberStates() {
        std::string text;
        for (int pid : members(root)) text += std::to_string(pid) + ":" + processState(pid) + " ";
        return text;
    }
    // No member runs: each is stopped; or ended as its parent was stopped,
    // a zombie until the parent goes on and reaps it; or a parent that the
    // shell's vfork holds (in "D") until its stopped child goes on.
    bool allStopped() {
        const std::vector<int> ids = members(root);
        auto stopped = [](int pid) { return processState(pid) == 'T'; };
        return !ids.empty() && std::all_of(ids.begin(), ids.end(), [&](int pid) {
                   const char state = processState(pid);
                   if (state == 'T' || state == 'Z') return true;
                   return state == 'D' && std::any_of(ids.begin(), ids.end(), [&](int child) {
                              return parentOf(child) == pid && stopped(child);
                          });
               });
    }
    int root = -1;
    bool ended = false;
};

TEST_F(JobControl, StopContinueAndMalformedRequests) {
    start("sleep 30 & sleep 30 & wait", 3);
    struct Step {
        std::string text;
        std::string answer;
    } steps[] = {
        {"1024 15 0", "1025 1027|10"},  // running already
        {"1024 16 0", "1025 16|8"},
        {"1024 16 0", "1025 1027|10"},  // stopped already
        {"1033 15 0 1", "1025 1029|10"},  // a spared pid is for a kill only
        {"1024 15", "1025 1030|10"},
        {"hello", "1025 1030|10"},
    };
    for (const Step& s : steps) EXPECT_EQ(raw(s.text), s.answer) << s.text;
    EXPECT_TRUE(eventually([&] { return allStopped(); }));
    EXPECT_EQ(raw("1024 15 0"), "1025 15|8");
    EXPECT_TRUE(eventually([&] { return allInState('S'); }));
    // Success and "nothing to do" are both success for the sender.
    EXPECT_EQ(procSendSignal_(getpid(), 0, 15, 0, SIGCNTL_JOB_PIPE), 0);
    EXPECT_EQ(procSendSignal_(getpid(), 0, 40, 0, SIGCNTL_JOB_PIPE), 3);
}

TEST_F(JobControl, UsageOfThreeProcessesAnnounces104Bytes) {
    start("sleep 30 & sleep 30 & wait", 3);
    // Host process plus three: 16 * 4 + 4 + 36.
    EXPECT_TRUE(eventually([&] { return request(SIGCNTL_USAGE) == "0 4 1 104"; })) << request(SIGCNTL_USAGE);
    JobRusage usage{};
    ASSERT_EQ(procGetRusage_(getpid(), &usage, SIGCNTL_JOB_PIPE), 0);
    ASSERT_EQ(usage.npids, 4);
    EXPECT_EQ(usage.pidInfo[0].pid, getpid());
    ASSERT_EQ(usage.npgids, 1);
    EXPECT_EQ(usage.pgid[0], getpid());
    EXPECT_GE(usage.nthreads, 4);
    EXPECT_GT(usage.mem, 0);
    freeJobRusage_(&usage);
    EXPECT_EQ(procGetRusage_(getpid(), &usage, 0), -1);
}

// A member whose parent left the job (here the subshell that started it and
// ended at once) is reaped outside the job: the times it spent stay in the
// job's usage after it ended, counted once.
TEST_F(JobControl, AnEndedMemberThatNoMemberReapedKeepsItsTimesInTheUsage) {
    start("(sh -c 'i=0; while [ $i -lt 2000000 ]; do i=$((i+1)); done; exec sleep 30' &); exec sleep 30", 2);
    // The subshell may still be a member at first: the orphan is the member
    // that ends its loop as a sleep. Its second of CPU can take much longer
    // on a loaded machine (the test's own time-out is 120 s).
    int orphan = 0;
    ASSERT_TRUE(eventually([&] {
        for (int pid : members(root))
            if (pid != root && processName(pid) == "sleep") orphan = pid;
        return orphan != 0;
    }, 100000));
    int parent = 0;
    double user = 0, system = 0;
    ASSERT_EQ(getMemberTimes_(orphan, &parent, &user, &system), 1);
    const std::vector<int> now = members(root);
    ASSERT_EQ(std::count(now.begin(), now.end(), parent), 0);
    ASSERT_GE(user, 1.0);
    // The control thread looks at the members once a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    ASSERT_EQ(kill(orphan, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return members(root).size() == 1; }));
    const int spent = static_cast<int>(user);
    JobRusage usage{};
    EXPECT_TRUE(eventually([&] {
        freeJobRusage_(&usage);
        usage = JobRusage{};
        return procGetRusage_(getpid(), &usage, SIGCNTL_JOB_PIPE) == 0 && usage.utime >= spent;
    })) << usage.utime << " of " << user;
    EXPECT_LE(usage.utime, spent + 1);
    freeJobRusage_(&usage);
}

TEST_F(JobControl, ProcessCreatedWhileStoppedIsStopped) {
    start("while :; do sleep 2; done", 2);
    const std::vector<int> before = members(root);
    ASSERT_EQ(procSendSignal_(getpid(), 0, 16, 0, SIGCNTL_JOB_PIPE), 0);
    ASSERT_TRUE(eventually([&] { return allStopped(); })) << memberStates();
    // Let the shell go on behind the job's back: the sleep it starts next
    // is a new process of a stopped job.
    for (int pid : before) kill(pid, SIGCONT);
    EXPECT_TRUE(eventually([&] {
        for (int pid : members(root))
            if (std::find(before.begin(), before.end(), pid) == before.end() && processState(pid) == 'T') return true;
        return false;
    })) << "the new process was not stopped";
}

TEST_F(JobControl, KillEndedByItselfWithinTheGrace) {
    start("sleep 30 & sleep 30 & wait", 3);
    // SIGINT ends the shell, SIGTERM the two sleeps: the job ends by itself.
    EXPECT_EQ(raw("1024 7 5000"), "1025 1032|10");
    waitForJob();
    EXPECT_TRUE(eventually([&] { return jobPipe_() < 0; })) << "the control thread did not end";
    EXPECT_EQ(request(0), "-1") << "nobody serves the pipe any more";
}

TEST_F(JobControl, KillOfAJobThatIgnoresEverythingButKill) {
    start("trap '' INT TERM; sleep 30 & sleep 30 & wait", 3);
    EXPECT_EQ(request(7, 200), "0");
    EXPECT_EQ(waitForJob(), PROC_KILLED_STATUS);
}

TEST_F(JobControl, SecondJobIsRefusedAndTheFirstKeepsRunning) {
    start("sleep 30 & sleep 30 & wait", 3);
    char sh[] = "/bin/sh", dashC[] = "-c", body[] = "sleep 30";
    char* const argv[] = {sh, dashC, body, nullptr};
    qrtProcess second{};
    EXPECT_EQ(procStart_(argv, nullptr, PROC_JOB, nullptr, &second), 3);
    EXPECT_EQ(raw("1024 15 0"), "1025 1027|10");
}

TEST_F(JobControl, OtherAccountIsDeniedButMayAskForUsage) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as nobody";
    start("sleep 30 & sleep 30 & wait", 3);
    EXPECT_EQ(raw("1024 16 0", "--as-nobody "), "1025 1028|10");
    EXPECT_EQ(raw("1024 7 0", "--as-nobody "), "1025 1028|10");
    // Neither request stopped or ended them: they sleep (once the last is
    // past its exec, which a loaded machine can leave under way).
    EXPECT_TRUE(eventually([&] { return allInState('S'); })) << memberStates();
    EXPECT_EQ(request(SIGCNTL_USAGE, 0, 0, "--as-nobody "), "0 4 1 104");
}

TEST(ProcessPipe, HandlersRunAndAGrantedKillEndsTheProcess) {
    const std::string marker = ::testing::TempDir() + "sigcntl_marker_" + std::to_string(getpid());
    std::remove(marker.c_str());
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        execl(SIGCNTL_CLIENT, SIGCNTL_CLIENT, "serve", marker.c_str(), static_cast<char*>(nullptr));
        _exit(93);
    }
    const std::string pipe = "QrtPTCntl." + std::to_string(server);
    ASSERT_TRUE(eventually([&] { return sigCntlRequest_(nullptr, server, 0, 0, nullptr, 0, 0) == 0; }));
    EXPECT_EQ(raw("1024 12 0", "", pipe), "1025 12|8");
    EXPECT_TRUE(eventually([&] { return std::ifstream(marker).good(); })) << "the handler did not run";
    const struct {
        const char* text;
        const char* answer;
    } refused[] = {{"1024 15 0", "1025 1030|10"}, {"1024 16 0", "1025 1030|10"}, {"1024 40 0", "1025 1030|10"},
                   {"1024 1026 0", "1025 1030|10"}, {"1033 12 0 5", "1025 1029|10"}};
    for (const auto& r : refused) EXPECT_EQ(raw(r.text, "", pipe), r.answer) << r.text;
    if (geteuid() == 0) {
        EXPECT_EQ(raw("1024 7 0", "--as-nobody ", pipe), "1025 1028|10");
    }
    EXPECT_EQ(raw("1024 7 0", "", pipe), "1025 7|7");
    int status = 0;
    ASSERT_EQ(waitpid(server, &status, 0), server);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), PROC_KILLED_STATUS & 0xff);
    std::remove(marker.c_str());
}

TEST(JobSignals, RefusedSignals) {
    // No job runs: nothing is sent, and each is refused before that.
    for (int signal : {7, 15, 16, 0, 20, -1}) EXPECT_EQ(jobCntlSig(signal), -1) << signal;
}

TEST(SignalPipeClient, UnreachablePipes) {
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(sigCntlRequest_("otherhost", 1, 0, 15, nullptr, 0, SIGCNTL_JOB_PIPE), -1);
    EXPECT_EQ(sigCntlRequest_(nullptr, 0x7ffffff0, 0, 15, nullptr, 0, SIGCNTL_JOB_PIPE), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5)) << "answered at once";
    EXPECT_EQ(sigCntlRequest_(nullptr, 1, 0, SIGCNTL_USAGE, nullptr, 0, SIGCNTL_JOB_PIPE), SIGCNTL_MALFORMED);
}

TEST(SignalPipeClient, BusyOrSilentPipeIsGivenUpAfterTheLimit) {
    sigCntlSetBusyLimit_(1500);
    // Silent: the pipe takes the connection but never answers.
    const int silent = npipeCreate_("QrtJobCntl.2000000001");
    ASSERT_GE(silent, 0);
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(sigCntlRequest_(nullptr, 2000000001, 0, 15, nullptr, 0, SIGCNTL_JOB_PIPE), SIGCNTL_FAILED);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1400));
    close(silent);

    // Busy: a listener without room for another connection.
    const int busy = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "kelo.pipe.QrtJobCntl.2000000002";
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(busy, 0), 0);
    std::vector<int> fillers;
    int error = 0;
    for (int i = 0; i < 4; ++i) {
        int filler = npipeOpen_("\\\\.\\pipe\\QrtJobCntl.2000000002", &error);
        if (filler < 0) break;
        fillers.push_back(filler);
    }
    ASSERT_EQ(error, NPIPE_BUSY) << "the listener never became busy";
    begin = std::chrono::steady_clock::now();
    EXPECT_EQ(sigCntlRequest_(nullptr, 2000000002, 0, 15, nullptr, 0, SIGCNTL_JOB_PIPE), -1);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    EXPECT_LT(waited, std::chrono::seconds(30));
    for (int f : fillers) close(f);
    close(busy);
}

}  // namespace
