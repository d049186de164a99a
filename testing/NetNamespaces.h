#ifndef TESTING_NETNAMESPACES_H
#define TESTING_NETNAMESPACES_H

#include "testing/TempDir.h"

#include <atomic>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_util {

// Several hosts on one machine for the multi-host tests: one network
// namespace per host, all on one bridge of their own in a private subnet
// (10.213.0.0/24, used only inside these namespaces; the bridge has no
// address outside them), each with an /etc/hosts that names every host
// (ip netns exec puts /etc/netns/<namespace>/hosts in its place), and a
// program run in a host under the host's own name (unshare --uts).
//
// The destructor ends every process in the namespaces (SIGKILL) and removes
// the namespaces, their links, the bridge and the hosts files, also after a
// failed test; what a test process killed before that left behind goes when
// the next one makes its hosts. Its queries may be asked from several threads
// at once. Needs root and `ip netns`: unavailableReason() says why not.
class NetNamespaces {
public:
    // Why the hosts cannot be made on this machine; empty when they can.
    static std::string unavailableReason();

    // The hosts, in order: the first gets 10.213.0.1, the next .2, ...
    explicit NetNamespaces(const std::vector<std::string>& hostNames);
    ~NetNamespaces();
    NetNamespaces(const NetNamespaces&) = delete;
    NetNamespaces& operator=(const NetNamespaces&) = delete;

    // Empty when every host was made, else what failed.
    const std::string& error() const { return error_; }
    std::string address(const std::string& host) const;
    std::string namespaceOf(const std::string& host) const;

    // The argument vector that runs argv in the host's namespace under the
    // host's name (for ChildProcess).
    std::vector<std::string> command(const std::string& host, const std::vector<std::string>& argv) const;
    // The processes that run in the host's namespace.
    std::vector<pid_t> processes(const std::string& host) const;
    // Whether a process of the host listens on the TCP port (any address).
    bool listens(const std::string& host, int port) const;
    // SIGKILL to every process of the host; true when none is left.
    bool killAll(const std::string& host) const;
    // Takes the host's link to the bridge down or up again (the host's
    // processes keep running): true when done.
    bool setLink(const std::string& host, bool up) const;

private:
    struct Host {
        std::string name;
        std::string netns;
        std::string bridgeSide;  // the link's end on the bridge, outside the namespace
        std::string address;
    };
    void removeOrphans() const;
    const Host* find(const std::string& name) const;
    bool run(const std::vector<std::string>& argv, std::string* output = nullptr) const;
    bool makeHost(Host& host, const std::string& hostsFile);

    TempDir logs_;
    mutable std::atomic<unsigned long> commands_{0};
    std::string bridge_;
    std::vector<Host> hosts_;
    std::string error_;
    bool bridgeMade_ = false;
};

}  // namespace testing_util

#endif
