#ifndef BENCH_HOSTSCLUSTER_H
#define BENCH_HOSTSCLUSTER_H

// The stack of bench_hosts: a director host "dir" with the session-manager
// slots and no instance-manager slot, and compute hosts h1..hN with the
// instance-manager slots, each in its own namespace with its own stack folder
// and agent. Its destructor ends and removes all of it.
#include "testing/ChildProcess.h"
#include "testing/LocalStack.h"
#include "testing/NetNamespaces.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

extern const char* const DIRECTOR_HOST;

// Waits until the condition holds (true) or the time is up (false); throws
// Interrupted when a signal arrives meanwhile.
bool waitFor(const std::function<bool()>& condition, int timeoutMs, int pollMs = 100);

// User and system time of a /proc/<pid>/stat (or task/<tid>/stat) file, in seconds.
double cpuSecondsOf(const std::string& statFile);
// The CPU time of the process's busiest thread, in seconds.
double hottestThreadSeconds(pid_t pid);

// A stack process as /proc shows it: its host, its program's name, its CPU
// time so far, and each thread's.
struct StackProcess {
    pid_t pid = 0;
    std::string host;
    std::string program;
    double cpuSeconds = 0;
    double hottestThreadSeconds = 0;
};

class HostsCluster {
public:
    HostsCluster(int hosts, int slots);
    ~HostsCluster();
    HostsCluster(const HostsCluster&) = delete;
    HostsCluster& operator=(const HostsCluster&) = delete;

    const std::vector<std::string>& computeHosts() const { return computeHosts_; }
    int slots() const { return slots_; }

    // Starts every compute host's agent, then the director host's: the
    // milliseconds until every agent listened, and until the director's
    // client port did. Throws when one did not in time.
    void start(long& agentsMs, long& directorMs);

    // vorping on the director's host with these options; its summary in
    // summary.txt, its output in vorping.out of the director's stack folder.
    std::unique_ptr<testing_util::ChildProcess> startVorping(const std::vector<std::string>& options) const;
    std::string vorpingOutput() const;
    std::string summary() const;
    // The director host's session manager log of the diagnostic application.
    std::string sessionManagerLog() const;

    // Every process of the stack now, from /proc (the namespaces' processes).
    std::vector<StackProcess> processes() const;

    // Every process of these hosts killed at once (SIGKILL), the agents' reaped.
    void kill(const std::vector<std::string>& hosts);
    // These hosts' links to the bridge taken down or up (their processes keep running).
    bool setLinks(const std::vector<std::string>& hosts, bool up) const;
    // The agents of these hosts started again; true once they all listen.
    bool restartAgents(const std::vector<std::string>& hosts, int timeoutMs);

private:
    testing_util::LocalStack& stackOf(const std::string& host);
    std::string resourceFile() const;
    bool listens(const std::vector<std::string>& hosts, int port, int timeoutMs) const;

    int slots_;
    std::vector<std::string> computeHosts_;
    std::vector<std::string> allHosts_;  // the director's host first
    std::map<unsigned long, std::string> hostOfNamespace_;
    std::unique_ptr<testing_util::NetNamespaces> net_;
    std::map<std::string, std::unique_ptr<testing_util::LocalStack>> stacks_;
};

}  // namespace bench

#endif
