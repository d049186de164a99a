#ifndef BENCH_HOSTSRUN_H
#define BENCH_HOSTSRUN_H

// The phases of bench_hosts on one number of hosts, and their table.
#include <map>
#include <string>
#include <vector>

namespace bench {

struct RunSizes {
    int slots = 2;
    int noopTasks = 2000;
    int syncTasks = 100;
    bool quick = false;
};

// One vorping run: its tasks, wall time, throughput, sync round trip
// median, and the CPU each kind of stack process spent meanwhile (percent
// of one core, summed over the kind's processes), with the busiest single
// thread of the director, the session manager and the client.
struct PhaseResult {
    std::string name;
    int tasks = 0;
    double seconds = 0;
    double tasksPerSecond = 0;
    double roundTripP50Ms = 0;
    std::map<std::string, double> cpuPercent;
    std::string hottest;  // "<program> <percent>%" of its busiest thread
};

// The director's or the session manager's process after the runs.
struct ServerFigures {
    long rssKb = -1;
    int threads = -1;
    int descriptors = -1;
    double cpuSeconds = 0;
};

struct HostsResult {
    int hosts = 0;
    int slots = 0;
    std::string loadBefore, loadAfter;
    long agentsMs = 0, directorMs = 0, allSlotsMs = -1;
    int slotsUsed = 0;
    std::vector<PhaseResult> phases;
    ServerFigures director, sessionManager;
    // Every process of the stack and their threads, with every slot in use.
    int stackProcesses = 0, stackThreads = 0;
    // A tenth of the hosts killed mid-run of a recoverable session.
    int killed = 0;
    long lossLoggedMs = -1, runEndedMs = -1;
    int lost = -1, doubled = -1;
    // Their agents started again: when they all listened, and when each had answered a task of a new run.
    long agentsBackMs = -1, rejoinedMs = -1;
    int rejoined = 0;
    // Another tenth's links cut mid-run, then restored: when every one was
    // out (logged unavailable), and when every one was back in use after the restore.
    int cut = 0;
    long cutOutMs = -1, cutBackMs = -1;
    std::vector<std::string> problems;
};

HostsResult runHosts(int hosts, const RunSizes& sizes);
// The result as a table; the quick form leaves the times out.
std::string table(const HostsResult& result, bool quick);

}  // namespace bench

#endif
