#ifndef BENCH_HOPTRACE_H
#define BENCH_HOPTRACE_H

#include "bench/PerfChild.h"

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// Where the time of a synchronous round trip goes, hop by hop: perf traces
// the socket reads and writes of the client, the session manager, the
// instance manager and the service process, and each round trip is the
// chain of the reads and writes that carry its input there and its result
// back (the only ones of at least the payload's size).
namespace bench {

enum class Role { CLIENT, SESSION_MANAGER, INSTANCE_MANAGER, SERVICE };

// One traced read or write: when it ended (reads) or began (writes), in
// microseconds of the trace's clock.
struct SocketCall {
    double atUs = 0;
    Role role = Role::CLIENT;
    bool write = false;
    long bytes = 0;
};

struct Hop {
    std::string name;
    double medianUs = 0;
};

// The median of each hop over the round trips whose whole chain was seen;
// matched: how many were.
std::vector<Hop> hopsOf(const std::vector<SocketCall>& calls, long minimumBytes, int& matched);

// The socket calls of perf trace's text; roles: the role of each thread id.
std::vector<SocketCall> parseTrace(const std::string& text, const std::map<pid_t, Role>& roles);

// Prints the breakdown: a heading with the traced round trips' p50 and how
// many were seen whole, a line per hop and the sum of their medians.
void printHops(const std::vector<Hop>& hops, double p50Us, int matched, int roundTrips);

class HopTrace {
public:
    // processes: each process's id and role; folder holds perf's output.
    HopTrace(std::vector<std::pair<pid_t, Role>> processes, std::string folder);
    HopTrace(const HopTrace&) = delete;
    HopTrace& operator=(const HopTrace&) = delete;

    void start();
    // The breakdown since start(); empty when perf could not trace.
    std::vector<Hop> stop(long minimumBytes, int& matched);

private:
    std::vector<std::pair<pid_t, Role>> processes_;
    std::string folder_;
    std::map<pid_t, Role> threads_;
    PerfChild perf_;
};

}  // namespace bench

#endif
