#include "bench/stack/HostsLimits.h"

#include "testing/NetNamespaces.h"
#include "testing/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace bench {

namespace {

volatile std::sig_atomic_t interruption = 0;

void noteInterruption(int) { interruption = 1; }

long kernelNumber(const std::string& path) {
    const std::string text = testing_util::readFile(path);
    return text.empty() ? -1 : std::atol(text.c_str());
}

long softLimit(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0) return -1;
    return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(limit.rlim_cur);
}

// "<what> is <have>, below the <need> that <n> hosts need (<why>)" when it is below.
std::string below(const std::string& what, long have, long need, int hosts, const std::string& why) {
    if (have < 0 || have >= need) return "";
    return what + " is " + std::to_string(have) + ", below the " + std::to_string(need) + " that " +
           std::to_string(hosts) + " hosts need (" + why + ")";
}

}  // namespace

std::string unavailableReason() { return testing_util::NetNamespaces::unavailableReason(); }

std::string limitReason(int hosts, int slots) {
    const long stackHosts = hosts + 1;
    // The neighbour table is the kernel's, shared by every namespace: the
    // director's host holds an entry for each host, each host one for the
    // director's, and stale ones stay until collected; beyond gc_thresh3
    // the kernel refuses new neighbours and connections fail.
    std::string reason = below("net.ipv4.neigh.default.gc_thresh3",
                               kernelNumber("/proc/sys/net/ipv4/neigh/default/gc_thresh3"), 4 * stackHosts, hosts,
                               "four neighbour entries a host");
    // The session manager holds a link and a few short connections per
    // instance manager, the director one per session manager and client.
    if (reason.empty())
        reason = below("the open-descriptor limit (ulimit -n)", softLimit(RLIMIT_NOFILE), 8L * hosts * slots + 512,
                       hosts, "eight a slot for the session manager's links, 512 for the rest");
    // An agent, an instance manager and a service process per slot, and the
    // shells that start them; measured, 7 threads a process on average (10
    // hosts with 2 slots: 54 processes, 369 threads), twice that for margin.
    const long processes = stackHosts * (2 + 2L * slots) + 64;
    const long threads = 16 * processes;
    if (reason.empty())
        reason = below("the process limit (ulimit -u)", softLimit(RLIMIT_NPROC), threads, hosts,
                       "every thread of " + std::to_string(processes) + " processes counts");
    if (reason.empty())
        reason = below("kernel.threads-max", kernelNumber("/proc/sys/kernel/threads-max"), threads, hosts,
                       "16 threads for each of " + std::to_string(processes) + " processes");
    if (reason.empty())
        reason = below("kernel.pid_max", kernelNumber("/proc/sys/kernel/pid_max"), threads, hosts,
                       "a process id for each thread");
    return reason;
}

void catchInterruptions() {
    struct sigaction action {};
    action.sa_handler = noteInterruption;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void checkInterrupted() {
    if (interruption) throw Interrupted();
}

}  // namespace bench
