// Many hosts on one machine: N compute hosts and one director host, each its
// own network namespace on one bridge with its own host name, stack folder
// and local agent, one resource file for all, the settings the running page
// gives for several hosts. For each N: how long until every agent and every
// instance-manager slot is in use, throughput and sync round trips of no-op
// and 100 ms tasks, what the director and the session manager cost, a tenth
// of the hosts killed mid-run of a recoverable session (no task lost or
// doubled), and the killed hosts' rejoin once their agents run again.
//
// Everything it made (namespaces, processes, stack folders) goes when it
// ends, also after a failure or an interruption (SIGINT, SIGTERM, SIGHUP);
// what a run killed outright left goes at the next run's start.
#include "bench/BenchOptions.h"
#include "bench/stack/HostsCluster.h"
#include "bench/stack/HostsLimits.h"
#include "bench/stack/HostsRun.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const USAGE =
    "usage: bench_hosts [--quick]\n"
    "  --quick  10 hosts, small counts, never timed: every task back once in each phase\n"
    "Environment: BENCH_HOST_COUNTS (\"1,10,50,100\"), BENCH_SLOTS (instance-manager slots per host, 2),\n"
    "BENCH_NOOP_TASKS (2000), BENCH_SYNC_TASKS (20 one-task runs),\n"
    "BENCH_KEEP_LOGS (a folder: the director host's logs/ are copied to <folder>/<N>-hosts for each N).\n"
    "Needs root; exits 77 with the reason when a need (root, namespaces, a kernel limit) is not met.\n";

const int SKIPPED = 77;

std::vector<int> hostCounts(bool quick) {
    if (quick) return {10};
    const char* text = std::getenv("BENCH_HOST_COUNTS");
    std::vector<int> counts;
    std::istringstream list(text && *text ? text : "1,10,50,100");
    for (std::string item; std::getline(list, item, ',');) {
        const int n = std::atoi(item.c_str());
        if (n >= 1 && n <= bench::MOST_HOSTS) counts.push_back(n);
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::quickRun(argc, argv, USAGE);
    bench::catchInterruptions();
    const std::string reason = bench::unavailableReason();
    if (!reason.empty()) {
        std::cout << "bench_hosts skipped: " << reason << std::endl;
        return SKIPPED;
    }
    bench::RunSizes sizes;
    sizes.slots = bench::environmentNumber("BENCH_SLOTS", 2);
    sizes.noopTasks = quick ? 40 : bench::environmentNumber("BENCH_NOOP_TASKS", 2000);
    sizes.syncTasks = quick ? 3 : bench::environmentNumber("BENCH_SYNC_TASKS", 20);
    sizes.quick = quick;
    int failed = 0;
    for (int n : hostCounts(quick)) {
        const std::string limit = bench::limitReason(n, sizes.slots);
        if (!limit.empty()) {
            std::cout << "N=" << n << " skipped: " << limit << std::endl;
            if (quick) return SKIPPED;
            continue;
        }
        try {
            bench::HostsResult result = bench::runHosts(n, sizes);
            std::cout << bench::table(result, quick) << std::flush;
            if (!result.problems.empty()) ++failed;
        } catch (const bench::Interrupted&) {
            std::cout << "interrupted: everything made was removed" << std::endl;
            return 130;
        } catch (const std::exception& error) {
            std::cout << "N=" << n << " failed: " << error.what() << std::endl;
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
