/*
 * Runs the whole benchmark for one number of hosts and turns the outcome into text. runHosts
 * builds the cluster, waits until the slots have worked, measures four load phases, then kills
 * some hosts and, in a full run, cuts the links of others. A Runner starts or awaits the vorping
 * clients and reads their rows back, while CPU use comes from samples of the stack's processes
 * taken before and after a phase. Timings and failed checks collect in one HostsResult, so a
 * failed check doesn't end the run; a client that outlasts its time-out does, by exception. table
 * prints that result afterwards.
 */
#include "bench/stack/HostsRun.h"

#include "bench/stack/HostsCluster.h"
#include "bench/Percentile.h"
#include "bench/stack/StackClient.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The kinds of stack process the CPU columns sum.
const std::vector<std::string> PROGRAMS = {"lum", "ork", "tep", "vorpingservice", "localagent", "vorping"};
// The single processes whose busiest thread may bound the throughput.
const std::vector<std::string> SINGLE_PROCESSES = {"lum", "ork", "vorping"};

// Whole milliseconds, cut rather than rounded: 1.9 ms gives 1. The steady clock keeps intervals
// right when the system's time is set meanwhile.
long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The one-minute and five-minute averages as text, for instance "0.52/0.40". With nothing to read,
// just the slash remains.
std::string loadAverage() {
    std::istringstream fields(testing_util::readFile("/proc/loadavg"));
    std::string one, five;
    fields >> one >> five;
    return one + "/" + five;
}

// A task row of vorping's output or summary: host, service process, task, round trip.
struct TaskRow {
    std::string host;
    long servicePid = 0;
    int task = 0;
    double roundTripMs = 0;
};

// Picks the task rows out of mixed text by trying to parse each line: "h12 4711 3 0.5 1.8" becomes
// host h12, service process 4711, task 3, round trip 1.8 ms, with the processing time 0.5 read
// just to step over it. Headings and messages fail at the first number. Callers also use it on
// output still being written, where a line without its fifth field yet is skipped and found at a
// later poll.
std::vector<TaskRow> taskRows(const std::string& text) {
    std::vector<TaskRow> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        TaskRow row;
        double processingMs = 0;
        if (!(fields >> row.host >> row.servicePid >> row.task >> processingMs >> row.roundTripMs)) continue;
        // Five matching fields alone could be another kind of line, so the host must be the
        // director's or an "h" followed by digits alone. The size test comes first, so that an "h"
        // without a number is refused.
        if (row.host != DIRECTOR_HOST && (row.host.size() < 2 || row.host[0] != 'h' ||
                                          row.host.find_first_not_of("0123456789", 1) != std::string::npos))
            continue;
        rows.push_back(row);
    }
    return rows;
}

// Seconds after the label in vorping's summary. Gives 0 when the label is absent or no number
// follows, which run takes as a sign to use its own clock.
double totalRoundTripSeconds(const std::string& summary) {
    const std::string label = "Total Task Roundtrip:";
    const size_t at = summary.find(label);
    return at == std::string::npos ? 0 : std::atof(summary.c_str() + at + label.size());
}

// CPU seconds of each process, to take differences over a phase.
struct CpuSample {
    std::map<pid_t, StackProcess> byPid;
};

// Keyed by process id so that two samples can be matched process by process.
CpuSample sample(const HostsCluster& cluster) {
    CpuSample taken;
    for (const StackProcess& process : cluster.processes()) taken.byPid[process.pid] = process;
    return taken;
}

// Adds each process's CPU time between the samples to its program's share, in percent of one core:
// 3.0 s before and 4.5 s after a 10 s phase add 15. As processes of one program are summed, a
// share can exceed 100. A process that is gone by the second sample isn't charged, which is why
// the callers put the ended client into it by hand.
void chargeCpu(PhaseResult& phase, const CpuSample& before, const CpuSample& after, double seconds) {
    if (seconds <= 0) return;
    double hottest = 0;
    for (const auto& [pid, process] : after.byPid) {
        // A process missing from the first sample started during the phase, so its time counts
        // from zero.
        const auto earlier = before.byPid.find(pid);
        const double spent = process.cpuSeconds - (earlier == before.byPid.end() ? 0 : earlier->second.cpuSeconds);
        phase.cpuPercent[process.program] += 100 * spent / seconds;
        if (std::find(SINGLE_PROCESSES.begin(), SINGLE_PROCESSES.end(), process.program) == SINGLE_PROCESSES.end())
            continue;
        // Compared just for the single processes: one thread can't use more than a core, so a
        // value near 100 shows which of them holds the throughput back.
        const double thread = process.hottestThreadSeconds -
                              (earlier == before.byPid.end() ? 0 : earlier->second.hottestThreadSeconds);
        if (100 * thread / seconds > hottest) {
            hottest = 100 * thread / seconds;
            std::ostringstream text;
            text << process.program << " " << std::fixed << std::setprecision(0) << hottest << "%";
            phase.hottest = text.str();
        }
    }
}

// Each task number 1..tasks once in the rows, else what is wrong.
std::string checkOnce(const std::vector<TaskRow>& rows, int tasks, int& lost, int& doubled) {
    // Indexed by task number, so slot 0 stays unused and has to be left out of the count of lost
    // tasks below.
    std::vector<int> seen(static_cast<size_t>(tasks) + 1, 0);
    int outside = 0;
    for (const TaskRow& row : rows) {
        if (row.task >= 1 && row.task <= tasks) {
            ++seen[static_cast<size_t>(row.task)];
        } else {
            ++outside;
        }
    }
    lost = static_cast<int>(std::count(seen.begin() + 1, seen.end(), 0));
    // Rows with a number outside 1..tasks count as doubled too. With 4 tasks and rows 1, 2, 2, 7,
    // tasks 3 and 4 are lost, the second 2 and the 7 are doubled, and the text is "2 tasks lost, 2
    // doubled".
    doubled = outside;
    for (size_t i = 1; i < seen.size(); ++i) doubled += std::max(0, seen[i] - 1);
    if (lost == 0 && doubled == 0) return "";
    return std::to_string(lost) + " tasks lost, " + std::to_string(doubled) + " doubled";
}

// Drives the vorping clients against one cluster and notes what goes wrong in the shared result.
// It holds both by reference, so they must outlive it. finish leaves the client's CPU time in two
// fields that the next finish overwrites, so run and oneByOne read them right after it.
class Runner {
public:
    Runner(HostsCluster& cluster, HostsResult& result) : cluster_(cluster), result_(result) {}

    // A vorping run with the options to its end; its rows checked (each task once).
    PhaseResult run(const std::string& name, int tasks, const std::vector<std::string>& options, int timeoutMs) {
        PhaseResult phase;
        phase.name = name;
        phase.tasks = tasks;
        std::vector<std::string> argv = {"-m", std::to_string(tasks)};
        argv.insert(argv.end(), options.begin(), options.end());
        // Taken before the client starts, so that the stack's earlier work, such as its start-up
        // and previous phases, is not charged to this phase.
        const CpuSample before = sample(cluster_);
        const Clock::time_point start = Clock::now();
        std::unique_ptr<testing_util::ChildProcess> vorping = cluster_.startVorping(argv);
        finish(*vorping, name, timeoutMs);
        phase.seconds = static_cast<double>(msSince(start)) / 1000;
        // The client has ended and been waited for by now, so this sample can't show it. The entry
        // built below from finish's last readings stands in for it; its id is not in the first
        // sample, so its whole time is charged.
        CpuSample after = sample(cluster_);
        StackProcess client;
        client.pid = vorping->pid();
        client.program = "vorping";
        client.cpuSeconds = clientCpuSeconds;
        client.hottestThreadSeconds = clientHottestSeconds;
        after.byPid[client.pid] = client;
        chargeCpu(phase, before, after, phase.seconds);
        const std::string summary = cluster_.summary();
        const double roundTrip = totalRoundTripSeconds(summary);
        // vorping's own total is preferred because the measured seconds also hold the client's
        // start and up to one poll of 50 ms after its end. 1000 tasks with a total of 2.5 s give
        // 400 a second.
        phase.tasksPerSecond = tasks / (roundTrip > 0 ? roundTrip : phase.seconds);
        const std::vector<TaskRow> rows = taskRows(summary);
        std::vector<double> times;
        for (const TaskRow& row : rows) times.push_back(row.roundTripMs);
        phase.roundTripP50Ms = percentile(times, 0.5);
        int lost = 0, doubled = 0;
        const std::string problem = checkOnce(rows, tasks, lost, doubled);
        if (!problem.empty()) result_.problems.push_back(name + ": " + problem);
        return phase;
    }

    // One task a run, runs times (a client of its own each time, so one task
    // is in the stack at a time): the round trip's median is the task's own
    // round trip, without the queue that a run of many tasks waits in.
    PhaseResult oneByOne(const std::string& name, int runs, int runTimeMs) {
        PhaseResult phase;
        phase.name = name;
        phase.tasks = runs;
        const CpuSample before = sample(cluster_);
        const Clock::time_point start = Clock::now();
        std::vector<double> times;
        double clientCpu = 0, clientHottest = 0;
        for (int i = 0; i < runs; ++i) {
            std::unique_ptr<testing_util::ChildProcess> vorping =
                cluster_.startVorping({"-m", "1", "-r", std::to_string(runTimeMs), "-t", "sync"});
            finish(*vorping, name, 120000);
            // CPU time adds up over the clients, but the busiest thread is the largest of any one
            // client, since no thread lives through two runs.
            clientCpu += clientCpuSeconds;
            clientHottest = std::max(clientHottest, clientHottestSeconds);
            const std::vector<TaskRow> rows = taskRows(cluster_.summary());
            int lost = 0, doubled = 0;
            const std::string problem = checkOnce(rows, 1, lost, doubled);
            if (!problem.empty()) result_.problems.push_back(name + ": " + problem);
            for (const TaskRow& row : rows) times.push_back(row.roundTripMs);
        }
        phase.seconds = static_cast<double>(msSince(start)) / 1000;
        // Includes starting and ending a client for every task, so it is far below what the median
        // suggests: 20 runs in 10 s are 2 tasks a second even when each round trip takes 5 ms.
        phase.tasksPerSecond = runs / phase.seconds;
        phase.roundTripP50Ms = percentile(times, 0.5);
        CpuSample after = sample(cluster_);
        StackProcess client;
        client.program = "vorping";
        client.cpuSeconds = clientCpu;
        client.hottestThreadSeconds = clientHottest;
        // The summed clients have no process id of their own; -1 can't collide with a real one in
        // the sample.
        after.byPid[-1] = client;
        chargeCpu(phase, before, after, phase.seconds);
        return phase;
    }

    // Waits for vorping's end; a failed or hung run is a problem of the phase.
    // Its CPU time as last seen before it ended, in clientCpuSeconds.
    void finish(testing_util::ChildProcess& vorping, const std::string& name, int timeoutMs) {
        const std::string stat = "/proc/" + std::to_string(vorping.pid()) + "/stat";
        // Reads the CPU time at each poll while the client still runs, because its /proc entry
        // disappears once it has been waited for. The last reading may therefore miss about the
        // final 50 ms.
        const auto ended = [&] {
            if (!testing_util::processRuns(vorping.pid())) return true;
            clientCpuSeconds = cpuSecondsOf(stat);
            clientHottestSeconds = hottestThreadSeconds(vorping.pid());
            return false;
        };
        // Cleared first, so that a client which ends before the first poll reports zero instead of
        // the previous client's time.
        clientCpuSeconds = clientHottestSeconds = 0;
        // A hung client ends the whole benchmark: the exception passes through runHosts, whose
        // cluster is destroyed on the way. A non-zero exit status below is just noted, and the
        // caller goes on with whatever summary there is.
        if (!waitFor(ended, timeoutMs, 50))
            throw std::runtime_error(name + ": vorping did not end within " + std::to_string(timeoutMs / 1000) +
                                     " s\n" + tail(cluster_.vorpingOutput()));
        const int status = vorping.wait(1000);
        if (status != 0)
            result_.problems.push_back(name + ": vorping ended with " + std::to_string(status) + "\n" +
                                       tail(cluster_.vorpingOutput()));
    }

    // The hosts that answered a task in vorping's output so far, and its distinct service processes.
    void answered(std::set<std::string>& hosts, std::set<std::pair<std::string, long>>& services) const {
        // Adds to the caller's sets without clearing them. Each call reads the output from its
        // beginning again, and the sets absorb the repeated rows.
        for (const TaskRow& row : taskRows(cluster_.vorpingOutput())) {
            hosts.insert(row.host);
            services.insert({row.host, row.servicePid});
        }
    }

    // At most the last 2000 characters, with "..." in front when something was cut off, to keep
    // problem texts short.
    static std::string tail(const std::string& text) {
        return text.size() > 2000 ? "..." + text.substr(text.size() - 2000) : text;
    }

    // Written by finish, for the client it waited for last.
    double clientCpuSeconds = 0;
    double clientHottestSeconds = 0;

private:
    HostsCluster& cluster_;
    HostsResult& result_;
};

// Looks only at the director's host, where both servers run. The figures keep their initial values
// when no process has that name, and the last match counts if several do. The CPU time is the
// total since the process started, not that of a phase.
ServerFigures figuresOf(const HostsCluster& cluster, const std::string& program) {
    ServerFigures figures;
    for (const StackProcess& process : cluster.processes()) {
        if (process.host != DIRECTOR_HOST || process.program != program) continue;
        figures.rssKb = memoryOf(process.pid).rss;
        figures.descriptors = openDescriptors(process.pid);
        figures.cpuSeconds = process.cpuSeconds;
        const std::string status = testing_util::readFile("/proc/" + std::to_string(process.pid) + "/status");
        const size_t at = status.find("Threads:");
        // The 8 skips "Threads:" itself; atoi then passes over the blank space before the number.
        if (at != std::string::npos) figures.threads = std::atoi(status.c_str() + at + 8);
    }
    return figures;
}

// Adds to the result's counters instead of setting them, so a second call on the same result would
// count the stack twice.
void countThreads(const HostsCluster& cluster, HostsResult& result) {
    for (const StackProcess& process : cluster.processes()) {
        ++result.stackProcesses;
        const std::string status = testing_util::readFile("/proc/" + std::to_string(process.pid) + "/status");
        const size_t at = status.find("Threads:");
        if (at != std::string::npos) result.stackThreads += std::atoi(status.c_str() + at + 8);
    }
}

// The last tenth of the hosts (at least one), none when there are fewer than two.
std::vector<std::string> hostsToKill(const HostsCluster& cluster) {
    // 25 hosts give the last two, 5 hosts give one. At least one host survives to take over the
    // work, and the set never overlaps the first tenth that hostsToCut takes.
    const std::vector<std::string>& hosts = cluster.computeHosts();
    if (hosts.size() < 2) return {};
    const size_t count = std::max<size_t>(1, hosts.size() / 10);
    return std::vector<std::string>(hosts.end() - static_cast<long>(count), hosts.end());
}

// Whether every host of hosts has answered a task of the run before the run ended.
bool everyHostAnswered(Runner& runner, const std::vector<std::string>& hosts,
                       const testing_util::ChildProcess& vorping) {
    std::set<std::string> answered;
    std::set<std::pair<std::string, long>> services;
    // The wait also ends when the client does, as no further host can answer then. So its success
    // alone doesn't mean that every host answered.
    const bool serving = waitFor(
        [&] {
            runner.answered(answered, services);
            for (const std::string& host : hosts)
                if (!answered.count(host)) return !testing_util::processRuns(vorping.pid());
            return true;
        },
        180000, 200);
    // The client must still be running, otherwise killing or cutting hosts now would not disturb
    // any task.
    return serving && testing_util::processRuns(vorping.pid());
}

// Kills hosts in the middle of a run and expects each task exactly once all the same, then
// restarts their agents and waits for the hosts to answer again. The first part needs a client
// that is still busy when the hosts die, hence the check before the kill.
void hostLoss(HostsCluster& cluster, Runner& runner, HostsResult& result, const RunSizes& sizes) {
    const std::vector<std::string> victims = hostsToKill(cluster);
    if (victims.empty()) return;
    result.killed = static_cast<int>(victims.size());
    const int slots = static_cast<int>(cluster.computeHosts().size()) * cluster.slots();
    // With 10 hosts of 2 slots, a full run gives 20 * 8 = 160 tasks of 500 ms, about 4 s of work
    // for each slot. That leaves tasks to be done after the last victim has given its first
    // answer.
    const int tasks = slots * (sizes.quick ? 6 : 8);
    std::unique_ptr<testing_util::ChildProcess> vorping = cluster.startVorping(
        {"-m", std::to_string(tasks), "-r", "500", "-s", "RecoverableAllHistoricalData"});
    // Once every host to be killed has answered a task (its services hold their next ones).
    if (!everyHostAnswered(runner, victims, *vorping)) {
        result.problems.push_back("host loss: the run ended before every host to kill had answered a task");
        runner.finish(*vorping, "host loss", 60000);
        return;
    }
    // Read before the kill, so both the time to the logged loss and the time to the run's end
    // include the killing itself.
    const Clock::time_point kill = Clock::now();
    cluster.kill(victims);
    const bool logged = waitFor(
        [&] {
            // The words on both sides of the name matter: with them, h1 is not found in a line
            // about h10.
            const std::string log = cluster.sessionManagerLog();
            for (const std::string& victim : victims)
                if (log.find("on host " + victim + " is lost") == std::string::npos) return false;
            return true;
        },
        120000, 200);
    if (logged) result.lossLoggedMs = msSince(kill);
    // Awaited even when a loss was not logged, since the count of lost and doubled tasks needs the
    // finished run's summary.
    runner.finish(*vorping, "host loss", 600000);
    result.runEndedMs = msSince(kill);
    const std::string problem = checkOnce(taskRows(cluster.summary()), tasks, result.lost, result.doubled);
    if (!problem.empty()) result.problems.push_back("host loss: " + problem);
    if (!logged) result.problems.push_back("host loss: not every killed host's loss was logged");

    // Their agents again, then a new run until each of them answered a task.
    const Clock::time_point restart = Clock::now();
    if (!cluster.restartAgents(victims, 120000)) {
        result.problems.push_back("rejoin: not every restarted agent listened");
        return;
    }
    result.agentsBackMs = msSince(restart);
    // A run long enough for a host still in its retry back-off (up to
    // KELO_HOST_RETRY_SECONDS) and the next re-allocation, stopped once each
    // restarted host answered.
    std::unique_ptr<testing_util::ChildProcess> again =
        cluster.startVorping({"-m", std::to_string(slots * 120), "-r", "1000"});
    // New sets, as the victims already answered in the earlier run and those answers must not
    // count as a return.
    std::set<std::string> hosts;
    std::set<std::pair<std::string, long>> services;
    waitFor(
        [&] {
            runner.answered(hosts, services);
            // Set anew at each poll, so after a time-out the result still tells how many hosts
            // came back. That is why the wait's own return value isn't used.
            result.rejoined = static_cast<int>(
                std::count_if(victims.begin(), victims.end(), [&](const std::string& v) { return hosts.count(v); }));
            return result.rejoined == static_cast<int>(victims.size()) || !testing_util::processRuns(again->pid());
        },
        120000, 200);
    // Counted from before the agents' restart, so it includes the time in agentsBackMs.
    if (result.rejoined == static_cast<int>(victims.size())) result.rejoinedMs = msSince(restart);
    // The client has up to 120 one-second tasks a slot and is stopped as soon as the question is
    // settled; its rows aren't checked for lost tasks.
    again->stop();
    if (result.rejoined != static_cast<int>(victims.size()))
        result.problems.push_back("rejoin: " + std::to_string(result.rejoined) + " of " +
                                  std::to_string(victims.size()) + " restarted hosts answered a task within 120 s\n" +
                                  Runner::tail(cluster.sessionManagerLog()));
}

// The first tenth of the hosts (at least one), none when there are fewer than two.
std::vector<std::string> hostsToCut(const HostsCluster& cluster) {
    // The first hosts, so that the link cut hits hosts which the kill before it left alone.
    const std::vector<std::string>& hosts = cluster.computeHosts();
    if (hosts.size() < 2) return {};
    const size_t count = std::max<size_t>(1, hosts.size() / 10);
    return std::vector<std::string>(hosts.begin(), hosts.begin() + static_cast<long>(count));
}

// Whether the session manager's log holds the line "Host <host><text>" for every host.
bool loggedForAll(const HostsCluster& cluster, const std::vector<std::string>& hosts, const std::string& text) {
    // One reading of the log serves all hosts. The text has to begin with a space, as both
    // callers' texts do, or "Host h1" would also match a line about h10.
    const std::string log = cluster.sessionManagerLog();
    for (const std::string& host : hosts)
        if (log.find("Host " + host + text) == std::string::npos) return false;
    return true;
}

// Unlike the kill, this leaves the hosts' processes running and takes away just their network, so
// the session manager has to notice the silence by itself. It measures how long it takes to give
// the hosts up, and then to use them again once the links are back.
void linkCut(HostsCluster& cluster, Runner& runner, HostsResult& result) {
    const std::vector<std::string> victims = hostsToCut(cluster);
    if (victims.empty()) return;
    result.cut = static_cast<int>(victims.size());
    const int slots = static_cast<int>(cluster.computeHosts().size()) * cluster.slots();
    std::unique_ptr<testing_util::ChildProcess> vorping = cluster.startVorping(
        {"-m", std::to_string(slots * 200), "-r", "1000", "-s", "RecoverableAllHistoricalData"});
    if (!everyHostAnswered(runner, victims, *vorping)) {
        result.problems.push_back("link cut: the run ended before every host to cut had answered a task");
        vorping->stop();
        return;
    }
    const Clock::time_point cut = Clock::now();
    cluster.setLinks(victims, false);
    // Out once the link time-out gave their instance managers up and a start there failed.
    if (waitFor([&] { return loggedForAll(cluster, victims, " is unavailable"); }, 180000, 200))
        result.cutOutMs = msSince(cut);
    // The links are restored even when the first wait ran out, so the way back is still tried,
    // with a clock of its own.
    const Clock::time_point restore = Clock::now();
    cluster.setLinks(victims, true);
    if (waitFor([&] { return loggedForAll(cluster, victims, " is available again"); }, 120000, 200))
        result.cutBackMs = msSince(restore);
    vorping->stop();
    // A negative time means the line was never logged: each of the two is written only after its
    // wait succeeded, so this relies on both starting out negative.
    if (result.cutOutMs < 0) result.problems.push_back("link cut: not every cut host was logged unavailable");
    if (result.cutBackMs < 0)
        result.problems.push_back("link cut: not every restored host was logged available again within 120 s\n" +
                                  Runner::tail(cluster.sessionManagerLog()));
}

}  // namespace

// One complete measurement. The settings go into the environment before the cluster exists,
// because a child process gets the environment as it is when it starts. Failed checks end up in
// the result's problems; a time-out or an interruption leaves by exception, and the cluster's
// destructor then removes the stack.
HostsResult runHosts(int hosts, const RunSizes& sizes) {
    // What the running page gives for several hosts: a host that was out is
    // tried again, a hung instance manager given up.
    ::setenv("KELO_HOST_RETRY_SECONDS", "10", 1);
    ::setenv("ORK_TEP_KEEPALIVE", "15", 1);
    HostsResult result;
    result.hosts = hosts;
    result.slots = sizes.slots;
    result.loadBefore = loadAverage();
    HostsCluster cluster(hosts, sizes.slots);
    Runner runner(cluster, result);
    const Clock::time_point start = Clock::now();
    cluster.start(result.agentsMs, result.directorMs);

    // Until every slot has run a task: 1 s tasks, a few a slot, so that the
    // run outlasts the session manager's first re-allocations (the profile's
    // resourceBalanceInterval, 5 s) that spread it over every slot.
    const int slots = hosts * sizes.slots;
    {
        // In a block of its own, so that this client is gone before the first phase takes its
        // sample.
        std::unique_ptr<testing_util::ChildProcess> vorping =
            cluster.startVorping({"-m", std::to_string(slots * 4), "-r", "1000"});
        std::set<std::string> answering;
        std::set<std::pair<std::string, long>> services;
        // A slot counts as used once a service process of its own has answered: 10 hosts with 2
        // slots need 20 different pairs of host and process. The client's end stops the wait too,
        // and the slots still missing become a problem below.
        waitFor(
            [&] {
                runner.answered(answering, services);
                return static_cast<int>(services.size()) >= slots || !testing_util::processRuns(vorping->pid());
            },
            300000, 100);
        result.slotsUsed = static_cast<int>(services.size());
        if (result.slotsUsed >= slots) result.allSlotsMs = msSince(start);
        // Counted here, before the client is waited for, while the services that answered are
        // still in use and the stack is at its working size.
        countThreads(cluster, result);
        runner.finish(*vorping, "first run", 600000);
        if (result.slotsUsed < slots)
            result.problems.push_back("first run: " + std::to_string(result.slotsUsed) + " of " +
                                      std::to_string(slots) + " slots ran a task");
    }

    // 20 slots make 400 tasks in a full run, at least 2 s of work at 100 ms each when spread
    // evenly.
    const int longTasks = slots * (sizes.quick ? 2 : 20);
    result.phases.push_back(runner.run("no-op async", sizes.noopTasks, {"-r", "0"}, 600000));
    result.phases.push_back(runner.run("100 ms async", longTasks, {"-r", "100"}, 600000));
    result.phases.push_back(runner.oneByOne("no-op sync", sizes.syncTasks, 0));
    result.phases.push_back(runner.oneByOne("100 ms sync", sizes.syncTasks, 100));
    // Read after the load phases but before hosts are killed, so memory, threads and CPU time
    // describe a whole stack.
    result.director = figuresOf(cluster, "lum");
    result.sessionManager = figuresOf(cluster, "ork");

    hostLoss(cluster, runner, result, sizes);
    if (!sizes.quick) linkCut(cluster, runner, result);
    result.loadAfter = loadAverage();
    return result;
}

// The quick form leaves out timings, phases and server figures and keeps the counts and the
// problems.
std::string table(const HostsResult& r, bool quick) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(1);
    out << "== " << r.hosts << " hosts, " << r.slots << " instance-manager slots each (" << r.hosts * r.slots
        << "), load " << r.loadBefore << " before, " << r.loadAfter << " after ==\n";
    out << "slots that ran a task: " << r.slotsUsed << " of " << r.hosts * r.slots << "; the stack's "
        << r.stackProcesses << " processes had " << r.stackThreads << " threads\n";
    if (!quick) {
        out << "start: every agent listening after " << r.agentsMs << " ms, the director after " << r.directorMs
            << " ms, every slot had run a task after " << r.allSlotsMs << " ms\n";
        out << std::left << std::setw(14) << "phase" << std::right << std::setw(7) << "tasks" << std::setw(9)
            << "seconds" << std::setw(10) << "tasks/s" << std::setw(10) << "p50 ms";
        // A column is 7 wide, or one more than the name when that is longer than 6: "lum" gets 7,
        // "vorpingservice" 15. The rows below repeat the same widths and must change together with
        // these.
        for (const std::string& program : PROGRAMS)
            out << std::setw(program.size() > 6 ? program.size() + 1 : 7) << program;
        out << "  busiest thread\n";
        for (const PhaseResult& p : r.phases) {
            out << std::left << std::setw(14) << p.name << std::right << std::setw(7) << p.tasks << std::setw(9)
                << p.seconds << std::setw(10) << p.tasksPerSecond << std::setw(10) << p.roundTripP50Ms;
            for (const std::string& program : PROGRAMS) {
                const auto found = p.cpuPercent.find(program);
                // A program without a process in the phase has no entry and shows as 0.0.
                out << std::setw(program.size() > 6 ? program.size() + 1 : 7)
                    << (found == p.cpuPercent.end() ? 0.0 : found->second);
            }
            out << "  " << p.hottest << "\n";
        }
        out << "(CPU columns: percent of one core over the phase, summed over the kind's processes)\n";
        const auto server = [&](const char* name, const ServerFigures& f) {
            // The precision stays set on the stream, so it returns to one decimal after the CPU
            // time a host, which needs three: 0.5 s over 10 hosts is 0.050.
            out << name << ": " << f.rssKb / 1024.0 << " MB resident, " << f.threads << " threads, " << f.descriptors
                << " descriptors, " << f.cpuSeconds << " s CPU (" << std::setprecision(3) << f.cpuSeconds / r.hosts
                << " s a host)\n"
                << std::setprecision(1);
        };
        server("director (lum)", r.director);
        server("session manager (ork)", r.sessionManager);
    }
    if (r.killed > 0) {
        out << "host loss: " << r.killed << " of " << r.hosts << " hosts killed at once; lost " << r.lost
            << ", doubled " << r.doubled;
        if (!quick)
            out << "; every loss logged after " << r.lossLoggedMs << " ms, the run ended " << r.runEndedMs
                << " ms after the kill";
        out << "\nrejoin: " << r.rejoined << " of " << r.killed << " restarted hosts answered a task";
        if (!quick)
            out << "; agents listening after " << r.agentsBackMs << " ms, every one answering after "
                << r.rejoinedMs << " ms";
        out << "\n";
    }
    if (r.cut > 0)
        out << "link cut: " << r.cut << " hosts' links cut mid-run; every one out after " << r.cutOutMs
            << " ms, back in use " << r.cutBackMs << " ms after the links returned\n";
    // Printed in both forms; a result without such lines passed every check that was made.
    for (const std::string& problem : r.problems) out << "PROBLEM: " << problem << "\n";
    return out.str();
}

}  // namespace bench
