// The whole task road on one host: a stack folder laid out by the run
// command's set-up, the real agent, director, session manager, one instance
// manager and one diagnostic service process per slot, and this process as
// the client. No-op tasks (run time 0, 1 KiB in, 1 KiB asked out) measure
// throughput and the synchronous round trip; a peer script measures the same
// on a local Dask cluster of as many single-thread workers when it is
// installed.
#include "bench/BenchOptions.h"
#include "bench/stack/HopTrace.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "testing/LocalStack.h"
#include "bench/PerfChild.h"
#include "bench/Percentile.h"
#include "bench/ProcessCounters.h"
#include "bench/stack/StackClient.h"
#include "bench/stack/StackCounters.h"
#include "testing/TempDir.h"
#include "SDK/cpp/kelo.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The default counts quoted here are written again in main, scaleCheck and the hop phase's call,
// so a change to one needs the other.
const char* const USAGE =
    "Usage: bench_endtoend [--quick] [--slots <n>] [--pipe-depth <n>] [--linger <ms>] [--last-freed-first]\n"
    "                      [--direct-fetch] [--syscalls] [--allocations] [--hops] [--perf <folder>] [--scale] [-h]\n"
    "  Starts its own single-host stack in a temporary folder and measures no-op tasks of \"vorping4.0\"\n"
    "  through it, beside a local Dask cluster when python3-distributed is installed. Each phase starts once\n"
    "  every slot has a service leased, and prints what the stack and this client spent per task (CPU time and\n"
    "  context switches from /proc).\n"
    "  --quick                 small counts (200 tasks each phase)\n"
    "  --slots <n>             instance-manager slots (default: as many as cores, at most 16)\n"
    "  --pipe-depth <n>        the session manager's ORK_PIPE_DEPTH: tasks an instance manager holds at once,\n"
    "                          1 to 4 (default 1)\n"
    "  --linger <ms>           the session manager's ORK_IDLE_LINGER: how long an idle instance manager stays\n"
    "                          with its session (default 0)\n"
    "  --last-freed-first      the session manager's ORK_LAST_FREED_FIRST: its policy binds the instance manager\n"
    "                          freed last first\n"
    "  --direct-fetch          this client's KELO_DIRECT_FETCH_DELIVERY on: results reach a waiting fetch without\n"
    "                          the operation thread\n"
    "  --syscalls              also counts the system calls per task (perf traces every call, which slows\n"
    "                          the stack: the other figures of such a run are not comparable)\n"
    "  --allocations           also counts the heap allocations per task: the C library's malloc, calloc,\n"
    "                          realloc, aligned_alloc and posix_memalign calls, through perf probes that the\n"
    "                          run adds and removes (each call traps, so the other figures are not comparable)\n"
    "  --hops                  then BENCH_HOP_ROUND_TRIPS more round trips (default 300) with perf tracing the\n"
    "                          socket calls, and the median time of each hop of a round trip (traced, so\n"
    "                          slower than the untraced figures)\n"
    "  --perf <folder>         records a profile (perf) of this client and every stack process during the\n"
    "                          throughput phase; perf.data and report.txt go to the folder\n"
    "  --scale                 instead: a host without instance-manager slots keeps every task queued;\n"
    "                          the session manager's resident size while BENCH_SCALE_TASKS tasks are taken in\n"
    "                          with their inputs paged to disk (paging mode 2 from the severe memory level)\n"
    "  BENCH_TASKS=<n>         throughput tasks (default 100000)\n"
    "  BENCH_SCALE_TASKS=<n>   tasks of the scale check (default 1000000; --quick 2000)\n"
    "  BENCH_SCALE_INPUT=<n>   input bytes of each task of the scale check (default 1024)\n"
    "  BENCH_ROUND_TRIPS=<n>   synchronous round trips (default 2000)\n"
    "  BENCH_WARMUP=<n>        warm-up tasks before each phase (default 200); the throughput warm-up sends\n"
    "                          rounds of at least 1,000 tasks a slot (--quick 10) until every slot's service\n"
    "                          has answered within one round, for at most a minute\n"
    "  BENCH_PEER_ROUND_TRIPS=<n>  the peer's sequential round trips (default 300)\n"
    "  Then bench_road_floor in the same shape (slots, pipe depth, linger or not) and with the same counts, and\n"
    "  the stack's figures over the floor's; and the time from the first warm-up task to every slot in use.\n";

using Clock = std::chrono::steady_clock;
using bench::PAYLOAD;
using bench::SESSION_TYPE;
using bench::Memory;
using bench::Tally;
using bench::memoryOf;
using bench::send;
using bench::take;

// One object serves both phases of the stack: throughput() fills the rate, the costs and the
// warm-up time, roundTrip() only the two percentiles, so neither undoes the other's work. For the
// peer the cost fields stay 0.
struct Figures {
    double tasksPerSecond = 0;
    double p50Us = 0;
    double p99Us = 0;
    // What every process spent per throughput task.
    double cpuPerTaskUs = 0;
    double switchesPerTask = 0;
    // From the first warm-up task until every slot had answered; -1: not measured.
    double everySlotSeconds = -1;
    // Tells measured figures from zeros that were never filled. It is set even when tasks were
    // lost; that is reported by the phase's return value.
    bool ran = false;
};

// The caller takes over the returned session; each phase hands it straight to a KeloSmartPtr.
kelo::Session* openSession(kelo::Connection& connection, int flags) {
    return bench::openSession(connection, "bench_endtoend", flags);
}

// Which slots a round reached: how many service processes answered, and
// when the last of them answered first.
struct RoundReach {
    // Counted within a single round, since every round has its own Tally; the number does not add
    // up over rounds.
    int services = 0;
    Clock::time_point lastNewService;
};

// Sends n tasks numbered 1..n without waiting while a second thread fetches
// their results in batches; false when a task failed or did not come back.
bool sendAndCollect(kelo::Session& session, int n, double& seconds, std::string& problem,
                    RoundReach* reach = nullptr) {
    // Only the fetching thread touches the tally until the join below, and only this thread
    // afterwards, so it needs no lock. The two failure texts keep to the same rule: one writer
    // each, read after the join.
    Tally tally(n);
    std::atomic<bool> failed{false};
    const Clock::time_point start = Clock::now();
    // A failed fetch or send ends the round with its reason, not the bench.
    std::string fetchFailure, sendFailure;
    std::thread fetcher([&] {
        int taken = 0;
        try {
            // take() moves taken on by what the batch held. With n = 2500 and full batches the
            // requests are for 1000, 1000 and 500; smaller batches just mean more turns of the
            // loop.
            while (taken < n) {
                const int before = taken;
                kelo::KeloSmartPtr<kelo::EnumItems> results(
                    session.fetchTaskOutput(static_cast<unsigned>(std::min(n - taken, 1000)), 120));
                if (!take(*results, tally, taken)) failed = true;
                if (taken == before) break;  // nothing within the time-out: give up
            }
        } catch (const kelo::KeloException& e) {
            fetchFailure = e.what();
            failed = true;
        }
    });
    // An exception must not leave this function while the fetching thread still runs: destroying a
    // joinable std::thread ends the process. So it is caught here and the join below is always
    // reached. After a failed send the fetcher goes on until a fetch brings nothing or throws,
    // which can take its whole time-out.
    try {
        for (int task = 1; task <= n; ++task) send(session, task);
    } catch (const kelo::KeloException& e) {
        sendFailure = e.what();
        failed = true;
    }
    fetcher.join();
    // Taken after the join, so the time covers the first send to the last fetch, not just the
    // sending.
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool once = tally.allOnce(problem);
    // Filled for a failed round too, so the caller has to look at the return value before relying
    // on it.
    if (reach) *reach = {tally.services(), tally.lastNewService()};
    if (!sendFailure.empty()) problem += ", a send failed: " + sendFailure;
    if (!fetchFailure.empty()) problem += ", a fetch failed: " + fetchFailure;
    // Neither side threw, so the flag can only come from take(), which otherwise would leave no
    // reason in the text.
    if (failed && sendFailure.empty() && fetchFailure.empty()) problem += ", failed tasks seen";
    return once && !failed;
}

// A perf recording of this process and the stack's, from start() to stop().
class Profile {
public:
    // Keeps a reference to the stack, which therefore has to outlive the profile. An empty folder
    // makes start() do nothing.
    Profile(const testing_util::LocalStack& stack, const std::string& folder) : stack_(stack), folder_(folder) {}
    void start() {
        if (folder_.empty()) return;
        std::string pids = std::to_string(::getpid());
        // perf gets a fixed, comma-separated list of process ids, this client's first. It is drawn
        // up at the start, which is why throughput() calls start() after the warm-up, when the
        // services are already running.
        for (pid_t pid : stack_.processesInFolder()) pids += "," + std::to_string(pid);
        // perf attaches before the phase starts
        recorder_.start("record -g -F 999 -p " + pids + " -o '" + folder_ + "/perf.data'", folder_,
                        folder_ + "/record.out", 1000);
    }
    void stop() {
        if (!recorder_.stop()) return;
        // The report is made only once the recorder has stopped, because it reads the perf.data
        // the recorder writes. Its error output goes to a file of its own, so that the report
        // holds nothing but the profile.
        const std::string report = "perf report --stdio --no-children --sort comm,dso,symbol -i " + folder_ +
                                   "/perf.data > " + folder_ + "/report.txt 2> " + folder_ + "/report.err";
        if (std::system(report.c_str()) == 0)
            std::printf("profile: %s/report.txt\n", folder_.c_str());
        else
            std::printf("profile: perf report failed; see %s/report.err\n", folder_.c_str());
    }

private:
    const testing_util::LocalStack& stack_;
    std::string folder_;
    bench::PerfChild recorder_;
};

// Where perf writes what it counted.
struct Costs {
    // Held by reference: a Costs must not outlive its stack.
    const testing_util::LocalStack& stack;
    std::string folder;
    bench::Counted counted;
    // Looks the processes up anew at each call, so every phase counts those alive when it sets up
    // its counters, plus this client, which is not one of the stack's own.
    std::vector<pid_t> processes() const {
        std::vector<pid_t> pids = stack.processesInFolder();
        pids.push_back(::getpid());
        return pids;
    }
};

// What this client alone spent, threads that ended included (the fetching
// thread of a throughput phase ends with it): CPU time and context switches.
class ClientCosts {
public:
    void start() { before_ = now(); }
    // "<cpu> us CPU, <n> context switches" per task since start().
    std::string perTask(int tasks) const {
        // The difference of two running totals. 3,000,000 us more after 100,000 tasks prints as
        // 30.0 us; the divisor is at least 1, so no tasks at all do not divide by zero.
        const bench::PhaseCosts after = now();
        char text[96];
        std::snprintf(text, sizeof text, "%.1f us CPU, %.1f context switches",
                      (after.cpuUs - before_.cpuUs) / std::max(tasks, 1),
                      (after.contextSwitches - before_.contextSwitches) / std::max(tasks, 1));
        return text;
    }

private:
    static bench::PhaseCosts now() {
        rusage used{};
        ::getrusage(RUSAGE_SELF, &used);
        bench::PhaseCosts costs;
        // User and system time are added, each given as whole seconds and a rest in microseconds:
        // 1 s + 200,000 us of user time and 0 s + 300,000 us of system time make 1,500,000 us.
        costs.cpuUs = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e6 + used.ru_utime.tv_usec + used.ru_stime.tv_usec;
        // Voluntary switches (the thread waited) and involuntary ones (it was preempted) count
        // alike.
        costs.contextSwitches = static_cast<double>(used.ru_nvcsw + used.ru_nivcsw);
        return costs;
    }
    bench::PhaseCosts before_;
};

// Warm-up rounds until every slot's service has answered within one round
// (the instance managers are leased as the session's tasks ask for them),
// for at most a minute; the seconds from the first task until then. A round
// keeps the session from running dry for long: the resource balance asks
// for what the policy's last pass counted, and a pass at a round's first
// tasks counts only those, so that short rounds leased the last slots only
// now and then (12 of 15 for 34 s in one run).
bool warmUp(kelo::Session& session, int warmup, int slots, double& everySlotSeconds) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point until = start + std::chrono::minutes(1);
    RoundReach reach;
    int rounds = 0;
    // At least one round runs, and the minute is looked at only between rounds, so a round under
    // way is finished even when that takes longer. A failed round ends the warm-up, and with it
    // the throughput phase.
    do {
        double seconds = 0;
        std::string problem;
        if (!sendAndCollect(session, warmup, seconds, problem, &reach)) {
            std::printf("throughput warm-up: %s\n", problem.c_str());
            return false;
        }
        ++rounds;
    } while (reach.services < slots && Clock::now() < until);
    // The clock stops at the first answer of the last service to appear in the final round, not at
    // that round's end. If the minute ran out first the value is -1, yet the warm-up still returns
    // true: the phase is then measured with the slots there are.
    everySlotSeconds = reach.services < slots ? -1 : std::chrono::duration<double>(reach.lastNewService - start).count();
    std::printf("warm-up: %d rounds of %d tasks; %d of %d slots answered", rounds, warmup, reach.services, slots);
    if (everySlotSeconds >= 0) std::printf("; every slot in use %.2f s after the first task", everySlotSeconds);
    std::printf("\n");
    return true;
}

// Returns whether every task came back once without a failure. A failed warm-up returns before any
// figure is set, so figures.ran stays false.
bool throughput(kelo::Connection& connection, int warmupRound, int slots, int n, Figures& figures, Profile& profile,
                const Costs& costs) {
    kelo::KeloSmartPtr<kelo::Session> session(openSession(connection, 0x10));
    double seconds = 0;
    std::string problem;
    if (warmupRound > 0 && !warmUp(*session, warmupRound, slots, figures.everySlotSeconds)) return false;
    // The order keeps the tools out of the figures: the profile starts first because attaching
    // perf takes time, then the counters, then the client's own reading, directly before the
    // tasks.
    profile.start();
    // Built after the warm-up, so that the services started during it are in the process list.
    bench::StackCounters counters(costs.processes(), costs.folder, costs.counted);
    counters.start();
    ClientCosts client;
    client.start();
    const bool good = sendAndCollect(*session, n, seconds, problem);
    // Both readings are taken before profile.stop(), which runs perf report: that work belongs to
    // no task.
    const bench::PhaseCosts spent = counters.stop();
    const std::string clientSpent = client.perTask(n);
    profile.stop();
    std::printf("throughput: %d tasks in %.3f s; every task back once: %s (%s)\n", n, seconds, good ? "yes" : "no",
                problem.c_str());
    std::printf("per task (throughput): %s\n", bench::perTask(spent, n).c_str());
    std::printf("per task (throughput), this client alone: %s\n", clientSpent.c_str());
    std::printf("per task (throughput), by program: %s\n", bench::perTask(counters.byProgram(), n).c_str());
    // The rate covers the whole of sendAndCollect, fetching included: 100,000 tasks in 4 s are
    // 25,000 a second. It is set for a failed round as well, where n still counts the tasks asked
    // for and not those that came back.
    figures.tasksPerSecond = n / seconds;
    figures.cpuPerTaskUs = spent.cpuUs / std::max(n, 1);
    figures.switchesPerTask = spent.contextSwitches / std::max(n, 1);
    figures.ran = true;
    return good;
}

// The stack's processes on the task road and this client, each with its role.
std::vector<std::pair<pid_t, bench::Role>> roadProcesses(const testing_util::LocalStack& stack) {
    // The client comes first, then the processes found in the stack folder. Programs that match
    // none of the three tests, such as the agent and the director, are left out.
    std::vector<std::pair<pid_t, bench::Role>> processes{{::getpid(), bench::Role::CLIENT}};
    for (pid_t pid : stack.processesInFolder()) {
        const std::string program = bench::programOf(pid);
        if (program == stack.file("bin/ork")) processes.push_back({pid, bench::Role::SESSION_MANAGER});
        if (program == stack.file("bin/tep")) processes.push_back({pid, bench::Role::INSTANCE_MANAGER});
        // The service is known by the end of its path, wherever it is installed, while the two
        // managers must match their full path. The length test has to come first: size() - 14
        // would wrap around for a shorter name and compare() would throw.
        if (program.size() >= 14 && program.compare(program.size() - 14, 14, "vorpingservice") == 0)
            processes.push_back({pid, bench::Role::SERVICE});
    }
    return processes;
}

// hops: traced from the first measured round trip on, when given.
bool roundTrip(kelo::Connection& connection, int warmup, int n, Figures& figures, const Costs& costs,
               bench::HopTrace* hops = nullptr) {
    kelo::KeloSmartPtr<kelo::Session> session(openSession(connection, 0x105));
    // Warm-up and measured tasks share one numbering, 1 to warmup + n, so the tally is sized for
    // both and a lost warm-up task also fails the phase.
    Tally tally(warmup + n);
    std::vector<double> micros;
    micros.reserve(n);
    bool failed = false;
    // Created before the warm-up but started only at the first measured trip, so the warm-up's
    // costs stay out.
    bench::StackCounters counters(costs.processes(), costs.folder, costs.counted);
    ClientCosts client;
    for (int task = 1; task <= warmup + n; ++task) {
        // With a warm-up of 200 this is task 201; without one it is the first task. The trace
        // starts before the counters, so that setting it up is not counted as a cost of the tasks.
        if (task == warmup + 1) {
            if (hops) hops->start();
            counters.start();
            client.start();
        }
        // The time runs from before the send to the return of the fetch. Reading the results comes
        // after it and is not part of the trip, though its cost is in the per-task figures.
        const Clock::time_point start = Clock::now();
        send(*session, task);
        kelo::KeloSmartPtr<kelo::EnumItems> results(session->fetchTaskOutput(1, __constTimeoutInfinite()));
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        int taken = 0;
        // One task is under way at a time, so a fetch must bring exactly one result. An empty or a
        // double one fails the phase, but the loop goes on, and the tally then says which kind of
        // loss it was.
        if (!take(*results, tally, taken) || taken != 1) failed = true;
        if (task > warmup) micros.push_back(us);
    }
    // Stopped before the percentiles are worked out and anything is printed, so none of that is
    // charged to the trips.
    const bench::PhaseCosts spent = counters.stop();
    const std::string clientSpent = client.perTask(n);
    std::string problem;
    const bool good = tally.allOnce(problem) && !failed;
    // Only the measured trips are in micros. The cost figures of this phase are printed but not
    // stored: the table at the end shows the costs per throughput task.
    figures.p50Us = bench::percentile(micros, 0.50);
    figures.p99Us = bench::percentile(micros, 0.99);
    figures.ran = true;
    std::printf("round trip: %d tasks after %d warm-up; every task back once: %s (%s)\n", n, warmup,
                good ? "yes" : "no", problem.c_str());
    std::printf("per task (round trip): %s\n", bench::perTask(spent, n).c_str());
    std::printf("per task (round trip), this client alone: %s\n", clientSpent.c_str());
    std::printf("per task (round trip), by program: %s\n", bench::perTask(counters.byProgram(), n).c_str());
    return good;
}

// Round trips with their socket calls traced, and the time of each hop.
bool hopBreakdown(kelo::Connection& connection, const testing_util::LocalStack& stack, int warmup, int n,
                  const Costs& costs) {
    // The roles are settled before the session is opened, from the processes running now; a
    // service that starts later is not in the list.
    bench::HopTrace hops(roadProcesses(stack), stack.path());
    // The traced times go into an object of their own, so the slower trips do not replace the
    // untraced percentiles of the final table.
    Figures traced;
    const bool good = roundTrip(connection, warmup, n, traced, costs, &hops);
    int matched = 0;
    // matched comes back as the number of trips the trace could put together; it is printed beside
    // n, so that a breakdown resting on few trips can be seen as such.
    const std::vector<bench::Hop> breakdown = hops.stop(PAYLOAD, matched);
    bench::printHops(breakdown, traced.p50Us, matched, n);
    return good;
}

// The interpreter that has Dask distributed: python3 on the PATH, else the
// system's own, where the Debian package installs it; empty when neither.
std::string peerPython() {
    // Importing the module is the test, since an interpreter may well exist without the package.
    // The first one that exits with 0 wins, and its name is used as it stands in the peer's
    // command.
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        const std::string probe = std::string(python) + " -c 'import distributed' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return python;
    }
    return "";
}

// The peer script prints "throughput <tasks/s>", "p50 <us>", "p99 <us>" and
// "all-once yes|no".
bool runPeer(const std::string& python, int n, int roundTrips, int workers, Figures& figures) {
    // Both output files lie in a temporary folder that lasts until this function returns, so they
    // have to be read before that.
    testing_util::TempDir folder;
    const std::string out = folder.file("peer.out");
    const std::string command = python + " " + BENCH_DASK_PEER + " " + std::to_string(n) + " " +
                                std::to_string(roundTrips) + " " + std::to_string(workers) + " > " + out + " 2> " +
                                folder.file("peer.err");
    if (std::system(command.c_str()) != 0) {
        std::printf("peer: failed: %s\n", testing_util::readFile(folder.file("peer.err")).c_str());
        return false;
    }
    std::istringstream lines(testing_util::readFile(out));
    std::string word, once;
    double value = 0;
    // The output is read as pairs of a word and its value. "all-once" is taken out first because
    // its value is a word: reading "yes" as a number would put the stream into a failed state and
    // end the loop. A number after an unknown word is read and dropped.
    while (lines >> word) {
        if (word == "all-once") {
            lines >> once;
            continue;
        }
        lines >> value;
        if (word == "throughput") figures.tasksPerSecond = value;
        if (word == "p50") figures.p50Us = value;
        if (word == "p99") figures.p99Us = value;
    }
    figures.ran = true;
    std::printf("peer: every task back once: %s\n", once.c_str());
    // Without an all-once line the text is empty, and that counts as a failure too.
    return once == "yes";
}

// What bench_road_floor measured of the road's hand-offs alone in the
// stack's shape (its "figures" line).
struct FloorFigures {
    // In the units of Figures, so that the two can be divided by each other directly.
    double p50Us = 0, p99Us = 0, tasksPerSecond = 0, cpuPerTaskUs = 0, switchesPerTask = 0;
    bool ran = false;
};

// bench_road_floor with the same slots, counts and shape (pipe depth, and an
// idle linger or not), right after the stack's phases.
FloorFigures runFloor(int slots, int pipeDepth, bool linger, int tasks, int roundTrips, int warmup) {
    FloorFigures floor;
    testing_util::TempDir folder;
    const std::string out = folder.file("floor.out");
    // The assignments in front of the program set the counts for this one command only; this
    // process's environment stays as it is. Both output streams go to one file, so that a failure
    // can be printed whole.
    const std::string command = "BENCH_TASKS=" + std::to_string(tasks) + " BENCH_ROUND_TRIPS=" +
                                std::to_string(roundTrips) + " BENCH_WARMUP=" + std::to_string(warmup) + " " +
                                BENCH_ROAD_FLOOR + " --figures --slots " + std::to_string(slots) + " --pipe-depth " +
                                std::to_string(pipeDepth) + (linger ? " --linger" : "") + " > " + out + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string text = testing_util::readFile(out);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 8, "figures ") != 0) continue;
        double cpuPerTrip = 0, switchesPerTrip = 0;
        // All seven numbers after the colon must be read for the line to count. The two per-trip
        // costs are read only to get past them. In a line without a colon, find() + 1 wraps to 0,
        // the scan starts at the word "figures", nothing is read and ran stays false.
        floor.ran = std::sscanf(line.c_str() + line.find(':') + 1, "%lf %lf %lf %lf %lf %lf %lf", &floor.p50Us,
                                &floor.p99Us, &cpuPerTrip, &switchesPerTrip, &floor.tasksPerSecond,
                                &floor.cpuPerTaskUs, &floor.switchesPerTask) == 7;
    }
    // An exit status other than 0 discards even a complete line, so the table shows dashes and not
    // the numbers of a failed run.
    if (status != 0 || !floor.ran) {
        std::printf("road floor: failed:\n%s\n", text.c_str());
        floor.ran = false;
    } else {
        std::printf("road floor (bench_road_floor, same slots and shape): p50 %.1f us, %.0f tasks/s, "
                    "%.1f us CPU and %.1f context switches per task\n",
                    floor.p50Us, floor.tasksPerSecond, floor.cpuPerTaskUs, floor.switchesPerTask);
    }
    return floor;
}

// The machine's load average over the last minute; 0 when unknown.
double loadAverage() {
    // The first number in that file is the average over one minute.
    double load = 0;
    std::istringstream text(testing_util::readFile("/proc/loadavg"));
    return text >> load ? load : 0;
}

// A measure of ours beside the floor's: ours over the floor's, or with
// timesAsFactor the floor's multiple ("2.3x"); met only where there is an aim.
void floorRow(const char* measure, double ours, const FloorFigures& floor, double floorValue, bool timesAsFactor,
              const char* aim, bool met) {
    // The dashes stand unless the floor ran and has a value above 0, which also rules out a
    // division by zero.
    char floorText[32] = "-", ratio[32] = "-", metText[8] = "-";
    if (floor.ran && floorValue > 0) {
        std::snprintf(floorText, sizeof floorText, "%.1f", floorValue);
        // 150 us against a floor of 100 us gives "1.50x" with timesAsFactor and "1.50" without. An
        // aim of "-" leaves the last column a dash, whatever met says.
        std::snprintf(ratio, sizeof ratio, timesAsFactor ? "%.2fx" : "%.2f", ours / floorValue);
        if (std::strcmp(aim, "-") != 0) std::snprintf(metText, sizeof metText, "%s", met ? "yes" : "no");
    }
    std::printf("%-26s %12.1f  %12s %12s  %-10s %s\n", measure, ours, floorText, ratio, aim, metText);
}

// Three cases for the peer's column: not installed, installed but failed, and measured. Only the
// last has a ratio: 30,000 tasks/s against 2,000 gives 15.00. Above 1 is better for a rate, below
// 1 for a time.
void row(const char* measure, double ours, const Figures& peer, double peerValue, bool peerInstalledFlag,
         const char* aim, const char* met) {
    char peerText[64], ratio[32];
    if (!peerInstalledFlag) {
        std::snprintf(peerText, sizeof peerText, "not installed (python3-distributed)");
        std::snprintf(ratio, sizeof ratio, "-");
    } else if (!peer.ran) {
        std::snprintf(peerText, sizeof peerText, "failed");
        std::snprintf(ratio, sizeof ratio, "-");
    } else {
        std::snprintf(peerText, sizeof peerText, "%.1f", peerValue);
        std::snprintf(ratio, sizeof ratio, "%.2f", peerValue > 0 ? ours / peerValue : 0.0);
    }
    std::printf("%-26s %12.1f  %-36s %8s  %-14s %s\n", measure, ours, peerText, ratio, aim, met);
}

// The first process running the stack's own bin/ork, or -1 when there is none; the full path keeps
// a session manager of another stack out.
pid_t sessionManagerPid(const testing_util::LocalStack& stack) {
    for (pid_t pid : stack.processesInFolder()) {
        if (bench::programOf(pid) == stack.file("bin/ork")) return pid;
    }
    return -1;
}

// The disk blocks the folder's files take (du), in bytes.
long long bytesOnDisk(const std::string& folder) {
    // The answer is written beside the folder, not into it, so that the file does not add to what
    // is measured.
    const std::string command = "du -sk '" + folder + "' > '" + folder + ".du' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return -1;
    // du prints the size in KiB before the path, and atoll stops at the first character that is no
    // digit: 2048 becomes 2,097,152 bytes.
    return std::atoll(testing_util::readFile(folder + ".du").c_str()) * 1024;
}

// The store's size for every input of the check, with room to spare: its
// files and bitmaps take some of it, and a page needs a block per block's
// payload. A full store would keep the inputs that did not fit in memory
// and its worker retrying them.
long long scaleStoreBytes(int tasks, int inputSize) {
    constexpr long long BLOCK = 2048, FOOTER_ROOM = 128, LEAST = 2048000000;
    // A block holds 2048 - 128 = 1920 bytes of input, so 1,024 bytes take one block and 4,000
    // bytes take 4000 / 1920 + 1 = 3. An exact multiple gets one block more than it needs.
    const long long blocksPerInput = inputSize / (BLOCK - FOOTER_ROOM) + 1;
    // A tenth is added on top: 1,000,000 inputs of one block are 2,048,000,000 bytes and become
    // 2,252,800,000. The 2,000 tasks of a quick run need far less and get the least size.
    return std::max(LEAST, tasks * blocksPerInput * BLOCK / 10 * 11);
}

// Paging of task inputs into a store in the stack folder, and memory
// boundaries whose severe range holds every reading above 1 % available
// (paging mode 2 from the start) while the critical one, where the front end
// takes no new work, starts below 1 %.
bool prepareScaleProfile(const testing_util::LocalStack& stack, const std::string& pagingFolder,
                         long long storeBytes) {
    const std::string path = stack.file("profiles/enabled/vorping4.0.xml");
    std::string text = testing_util::readFile(path);
    // The element must stand in the profile exactly like this, spaces included; otherwise the file
    // is left untouched and the caller gives up the start. The replacement also adds the paging
    // element right behind it.
    const size_t ork = text.find("<ORK resourceGroupName=\"ManagementHosts\"/>");
    if (ork == std::string::npos) return false;
    text.replace(ork, std::strlen("<ORK resourceGroupName=\"ManagementHosts\"/>"),
                 "<ORK resourceGroupName=\"ManagementHosts\"><boundaryManagerConfig><boundaries>"
                 "<boundary elementName=\"AvailableMemory\"><event name=\"BEV_PROACTIVE\" value=\"100\"/>"
                 "<event name=\"BEV_SEVERE\" value=\"100\"/><event name=\"BEV_CRITICAL\" value=\"1\"/>"
                 "<event name=\"BEV_HALT\" value=\"0\"/></boundary></boundaries></boundaryManagerConfig></ORK>\n"
                 "    <PagingTasksInput path=\"" + pagingFolder +
                     "\" blockSize=\"2048\" diskSpace=\"" + std::to_string(storeBytes) + "\"/>");
    testing_util::writeFile(path, text);
    return true;
}

// Waits until the process writes less than 1 MiB in a second twice in a row
// (its paging worker has written every input that waited), at least 10 s
// and at most 300 s; the seconds waited.
double waitForWritesToSettle(pid_t pid) {
    const Clock::time_point start = Clock::now();
    // The counter is a running total, so each second is judged by its difference to the reading
    // before.
    long long written = bench::readProcessCounters(pid).bytesWritten;
    int quietSeconds = 0;
    for (int second = 1; second <= 300; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long long now = bench::readProcessCounters(pid).bytesWritten;
        // One busy second sets the count back to 0. If the last large write falls into second 20,
        // seconds 21 and 22 are quiet and the wait ends after 22; if it falls into second 3, the
        // wait still lasts until second 10.
        quietSeconds = now - written < (1 << 20) ? quietSeconds + 1 : 0;
        written = now;
        if (second >= 10 && quietSeconds >= 2) break;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns 0 when all tasks were taken in and the report was printed, 1 when the start or the
// client failed. Missed aims are only printed and do not change the status.
int scaleCheck(bool quick) {
    const int tasks = bench::environmentNumber("BENCH_SCALE_TASKS", quick ? 2000 : 1000000);
    const int inputSize = bench::environmentNumber("BENCH_SCALE_INPUT", PAYLOAD);
    // With 0 slots nothing takes a task off the queue, so the session manager has to keep every
    // one of them.
    testing_util::LocalStack stack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT, 0);
    const std::string paging = stack.file("paging");
    std::string user, password;
    // startStack is handed the changes to the profile as a step of its own start; when the step
    // returns false the check ends here. The paging folder is made first because the profile names
    // it.
    const bool started = bench::startStack(stack, user, password, [&] {
        std::system(("mkdir -p '" + paging + "'").c_str());
        if (prepareScaleProfile(stack, paging, scaleStoreBytes(tasks, inputSize))) return true;
        std::fprintf(stderr, "the profile has no ORK element to change\n");
        return false;
    });
    if (!started) return 1;
    std::printf("scale check: stack folder %s; no instance-manager slots; %d tasks of %d bytes\n",
                stack.path().c_str(), tasks, inputSize);
    int status = 0;
    try {
        kelo::initialize();
        {
            kelo::DefaultSecurityCallback security(user.c_str(), password.c_str());
            kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect("vorping4.0", &security));
            const pid_t ork = sessionManagerPid(stack);
            if (ork < 0) throw std::runtime_error("no session manager process");
            // Read before the session is opened, so that everything the session and its tasks add
            // counts as growth.
            const Memory before = memoryOf(ork);
            std::atomic<bool> sampling{true};
            // After this first value only the sampling thread writes the peak, so comparing and
            // then storing needs no atomic exchange.
            std::atomic<long> peakRss{before.rss};
            std::thread sampler([&] {
                while (sampling) {
                    const long rss = memoryOf(ork).rss;
                    if (rss > peakRss) peakRss = rss;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
            // A client failure below reaches the report, not std::terminate.
            struct StopSampler {
                std::atomic<bool>& sampling;
                std::thread& sampler;
                ~StopSampler() {
                    sampling = false;
                    // On the ordinary path the thread is joined further down already, and joining
                    // twice would throw; hence the test.
                    if (sampler.joinable()) sampler.join();
                }
            } stopSampler{sampling, sampler};
            kelo::KeloSmartPtr<kelo::Session> session(openSession(*connection, 0x10));
            const Clock::time_point start = Clock::now();
            for (int task = 1; task <= tasks; ++task) send(*session, task, inputSize);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // Read at once after the last send, while inputs may still wait to be written. The
            // reading after the settling shows what remains, and the difference between the two is
            // what the waiting inputs took or the paging itself added.
            const Memory takenIn = memoryOf(ork);
            const double settleSeconds = waitForWritesToSettle(ork);
            const Memory after = memoryOf(ork);
            // The sampler is stopped before the peak is printed, so the value no longer changes.
            sampling = false;
            sampler.join();
            // The readings are in kB: a growth of 100,000 kB over 1,000,000 tasks is 102.4 bytes a
            // task.
            const double growthPerTask = (takenIn.rss - before.rss) * 1024.0 / tasks;
            const double bookkeepingPerTask = (after.rss - before.rss) * 1024.0 / tasks;
            std::printf("resident before the session      %ld kB\n", before.rss);
            std::printf("peak (VmHWM)                     %ld kB (sampled peak %ld kB)\n", after.hwm,
                        peakRss.load());
            std::printf("when the last task was taken in  %ld kB\n", takenIn.rss);
            std::printf("growth per queued task           %.1f bytes (input %d bytes; with the inputs still waiting "
                        "for their write)\n",
                        growthPerTask, inputSize);
            std::printf("writes caught up after           %.0f s\n", settleSeconds);
            std::printf("then                             %ld kB (%+ld kB)\n", after.rss, after.rss - takenIn.rss);
            std::printf("bytes per queued task            %.1f (aim < 200: %s)\n", bookkeepingPerTask,
                        bookkeepingPerTask < 200 ? "met" : "not met");
            std::printf("paging store on disk             %lld bytes\n", bytesOnDisk(paging));
            std::printf("tasks taken in per second        %.0f\n", tasks / seconds);
            // Two conditions: what stays per task is less than a quarter of an input (256 bytes
            // for one of 1,024), and the memory grew by less than 1,024 kB while the writes caught
            // up.
            std::printf("memory flat: %s\n", bookkeepingPerTask < inputSize / 4.0 && after.rss - takenIn.rss < 1024
                                                  ? "yes"
                                                  : "no (inputs held in memory?)");
        }
        kelo::uninitialize();
    } catch (const kelo::KeloException& e) {
        std::fprintf(stderr, "client failure: %s\n", e.what());
        status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scale check: %s\n", e.what());
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each phase's line shows as it ends, also into a file
    bool quick = false;
    bool scale = false;
    bench::Counted counted;
    bool hopsWanted = false;
    // hardware_concurrency() may return 0 when the number is unknown, which gives 1 slot; 32 cores
    // give 16.
    int slots = static_cast<int>(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
    std::string perfFolder;
    // The task-road settings: the session manager's, handed on through the agent and the director, and
    // this client's own.
    std::vector<std::pair<const char*, std::string>> taskRoad;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--scale") == 0) {
            scale = true;
        } else if (std::strcmp(argv[i], "--slots") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            // Reached only with a number above 0: "--slots 0", like an option whose value is
            // missing, falls through to the usage text and ends with status 2.
            slots = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--pipe-depth") == 0 && i + 1 < argc) {
            taskRoad.push_back({"ORK_PIPE_DEPTH", argv[++i]});
        } else if (std::strcmp(argv[i], "--linger") == 0 && i + 1 < argc) {
            taskRoad.push_back({"ORK_IDLE_LINGER", argv[++i]});
        } else if (std::strcmp(argv[i], "--last-freed-first") == 0) {
            taskRoad.push_back({"ORK_LAST_FREED_FIRST", "1"});
        } else if (std::strcmp(argv[i], "--direct-fetch") == 0) {
            taskRoad.push_back({"KELO_DIRECT_FETCH_DELIVERY", "1"});
        } else if (std::strcmp(argv[i], "--hops") == 0) {
            hopsWanted = true;
        } else if (std::strcmp(argv[i], "--syscalls") == 0) {
            counted.systemCalls = true;
        } else if (std::strcmp(argv[i], "--allocations") == 0) {
            counted.allocations = true;
        } else if (std::strcmp(argv[i], "--perf") == 0 && i + 1 < argc) {
            perfFolder = argv[++i];
        } else {
            const bool help = std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0;
            std::fputs(USAGE, help ? stdout : stderr);
            return help ? 0 : 2;
        }
    }
    // Tested before a stack is started, so a missing perf ends the run at once and not in the
    // middle of a phase.
    if ((!perfFolder.empty() || hopsWanted || counted.systemCalls || counted.allocations) &&
        !bench::perfInstalled()) {
        std::fprintf(stderr,
                     "--perf, --hops, --syscalls, --allocations: the perf program is not installed (Debian package "
                     "linux-perf)\n");
        return 2;
    }
    if (!perfFolder.empty()) std::system(("mkdir -p '" + perfFolder + "'").c_str());
    // The scale check goes its own way from here: it uses no slots, and the task-road settings are
    // not yet in the environment.
    if (scale) return scaleCheck(quick);
    const int tasks = bench::environmentNumber("BENCH_TASKS", quick ? 200 : 100000);
    const int roundTrips = bench::environmentNumber("BENCH_ROUND_TRIPS", quick ? 200 : 2000);
    const int warmup = bench::environmentNumber("BENCH_WARMUP", quick ? 20 : 200);
    const int peerRoundTrips = bench::environmentNumber("BENCH_PEER_ROUND_TRIPS", quick ? 50 : 300);

    std::string roadText;
    int pipeDepth = 1;
    bool linger = false;
    // Has to come before the stack starts and the client is initialised, because the child
    // processes inherit the environment as it is then. A repeated option is set again in order, so
    // the last value holds. The parsed copies are for the floor, which gets a depth of at least 1
    // and only whether there is a linger, not how long.
    for (const auto& [name, value] : taskRoad) {
        if (std::strcmp(name, "ORK_PIPE_DEPTH") == 0) pipeDepth = std::max(1, std::atoi(value.c_str()));
        if (std::strcmp(name, "ORK_IDLE_LINGER") == 0) linger = std::atoi(value.c_str()) > 0;
        ::setenv(name, value.c_str(), 1);
        roadText += std::string("; ") + name + "=" + value;
    }
    testing_util::LocalStack stack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT, slots);
    std::string user, password;
    if (!bench::startStack(stack, user, password)) return 1;
    std::printf("stack folder %s; %d instance-manager slots; session type %s; %d-byte input and output%s; load "
                "average %.2f at the start\n",
                stack.path().c_str(), slots, SESSION_TYPE, PAYLOAD, roadText.c_str(), loadAverage());

    Figures ours;
    bool good = true;
    try {
        kelo::initialize();
        {
            kelo::DefaultSecurityCallback security(user.c_str(), password.c_str());
            kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect("vorping4.0", &security));
            Profile profile(stack, perfFolder);
            const Costs costs{stack, stack.path(), counted};
            // Large rounds keep all slots busy at once: 8 slots make it 8,000 tasks, or 80 with
            // --quick. A warm-up of 0 stays 0 and skips the rounds altogether.
            const int warmupRound = warmup > 0 ? std::max(warmup, slots * (quick ? 10 : 1000)) : 0;
            // The call stands to the left of && so that each phase runs even when an earlier one
            // failed. The block around the phases ends the connection before kelo::uninitialize().
            good = throughput(*connection, warmupRound, slots, tasks, ours, profile, costs) && good;
            good = roundTrip(*connection, warmup, roundTrips, ours, costs) && good;
            if (hopsWanted)
                good = hopBreakdown(*connection, stack, warmup, bench::environmentNumber("BENCH_HOP_ROUND_TRIPS", 300),
                                    {stack, stack.path(), false}) &&
                       good;
        }
        kelo::uninitialize();
    } catch (const kelo::KeloException& e) {
        std::fprintf(stderr, "client failure: %s\n", e.what());
        good = false;
    }

    // Runs while the stack still exists, since that lives until main returns, but with no tasks of
    // this client in it. It runs even after a client failure.
    const FloorFigures floor = runFloor(slots, pipeDepth, linger, tasks, roundTrips, warmup);
    if (!floor.ran) good = false;

    const std::string python = peerPython();
    const bool installed = !python.empty();
    Figures peer;
    // A peer that is not installed is no failure; one that is installed and fails is.
    if (installed && !runPeer(python, tasks, peerRoundTrips, slots, peer)) good = false;

    std::printf("\n%-26s %12s  %-36s %8s  %-14s %s\n", "measure", "ours", "Dask", "ours/Dask", "aim", "met");
    // The aims decide only the "met" column. The exit status depends on the phases, the floor and
    // the peer having run without losing a task.
    row("no-op tasks/s", ours.tasksPerSecond, peer, peer.tasksPerSecond, installed, ">= 30000",
        ours.tasksPerSecond >= 30000 ? "yes" : "no");
    row("sync round trip p50 (us)", ours.p50Us, peer, peer.p50Us, installed, "<= 165",
        ours.p50Us <= 165 ? "yes" : "no");
    row("sync round trip p99 (us)", ours.p99Us, peer, peer.p99Us, installed, "-", "-");
    std::printf("(aims for an 8-core machine; this one has %u cores)\n", std::thread::hardware_concurrency());
    std::printf("\n%-26s %12s  %12s %12s  %-10s %s\n", "measure", "ours", "floor", "ours/floor", "aim", "met");
    // For the rate the stack should reach a share of the floor's: 24,000 against 30,000 is just
    // 0.80. The rows with timesAsFactor are costs, where a smaller multiple is better.
    floorRow("no-op tasks/s", ours.tasksPerSecond, floor, floor.tasksPerSecond, false, ">= 0.8",
             ours.tasksPerSecond >= 0.8 * floor.tasksPerSecond);
    floorRow("sync round trip p50 (us)", ours.p50Us, floor, floor.p50Us, true, "<= 1.5x", ours.p50Us <= 1.5 * floor.p50Us);
    floorRow("sync round trip p99 (us)", ours.p99Us, floor, floor.p99Us, true, "-", true);
    floorRow("CPU per task (us)", ours.cpuPerTaskUs, floor, floor.cpuPerTaskUs, true, "-", true);
    floorRow("context switches per task", ours.switchesPerTask, floor, floor.switchesPerTask, true, "-", true);
    if (ours.everySlotSeconds >= 0)
        std::printf("first task to every slot in use: %.2f s; load average %.2f at the end\n", ours.everySlotSeconds,
                    loadAverage());
    else
        std::printf("first task to every slot in use: not reached; load average %.2f at the end\n", loadAverage());
    std::fflush(stdout);
    return good ? 0 : 1;
}
