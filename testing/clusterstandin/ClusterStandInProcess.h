#pragma once

// A director or session-manager stand-in (the kelo_cluster_standin program of
// this folder) in a process of its own on a loopback port, for the client
// libraries' tests: ready when made, stopped (SIGTERM) when it goes.
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_util {

class ClusterStandIn {
public:
    // arguments: the role ("director", "silent-director", "manager" or
    // "silent-manager") and what follows the port on its command line (a
    // director's session-manager address). A port of 0 takes a free one.
    explicit ClusterStandIn(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment = {}, int port = 0);
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    pid_t pid() const { return process_->pid(); }
    // Everything it printed.
    std::string output() const;
    // The lines it printed after "ready".
    std::vector<std::string> lines() const;
    // Lines that begin with the prefix.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const;
    // Waits (up to a minute) until a line begins with the prefix; the first
    // such line, or "" when none came.
    std::string awaitLine(const std::string& prefix) const;
    // One line to its standard input (the session manager's steering).
    void tell(const std::string& line);
    void stop();

private:
    TempDir dir_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_util
