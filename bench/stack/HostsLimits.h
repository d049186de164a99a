#ifndef BENCH_HOSTSLIMITS_H
#define BENCH_HOSTSLIMITS_H

// What bench_hosts needs of the machine, and how it is interrupted.
#include <stdexcept>
#include <string>

namespace bench {

// The hosts' subnet (10.213.0.0/24) holds 254 addresses, one for the director's host.
constexpr int MOST_HOSTS = 253;

// Why no hosts can be made at all (root, `ip netns`); empty when they can.
std::string unavailableReason();
// Which kernel or process limit is below what n hosts with that many slots
// need (the neighbour table's gc_thresh3, descriptors, processes, threads),
// with both values; empty when none is.
std::string limitReason(int hosts, int slots);

// Thrown by the waits once SIGINT, SIGTERM or SIGHUP arrived: the stack unwinds
// and removes what it made.
struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted") {}
};
void catchInterruptions();
// Throws Interrupted when a signal arrived.
void checkInterrupted();

}  // namespace bench

#endif
