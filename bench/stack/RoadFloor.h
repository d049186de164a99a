#ifndef BENCH_ROADFLOOR_H
#define BENCH_ROADFLOOR_H

// The task road's threads and process crossings with no work in them: a
// client, a session manager, and per slot an instance manager and its
// service, each its own process, talking in length-prefixed frames over TCP
// on 127.0.0.1. Inside a process a hand-off goes through a queue whose
// consumer sleeps on a condition variable; nothing spins. What this road
// costs on a machine (time, CPU, context switches) is the least that the
// same hand-offs can cost there, whatever runs inside them.

#include "bench/stack/HopTrace.h"

#include <sys/types.h>

#include <vector>

namespace bench {

struct RoadShape {
    int slots = 1;
    // Tasks one instance manager holds at once.
    int depth = 1;
    // true: an instance manager with nothing to do leaves its session, and
    // the session manager's scheduling thread places the next task that
    // comes for it. false: it stays, and the thread that read the task
    // sends it on (an idle linger).
    bool releaseIdle = true;
    int payload = 1024;
};

class FloorRoad {
public:
    // Starts the session manager, instance manager and service processes.
    explicit FloorRoad(const RoadShape& shape);
    ~FloorRoad();
    FloorRoad(const FloorRoad&) = delete;
    FloorRoad& operator=(const FloorRoad&) = delete;

    bool started() const { return started_; }
    // Every process of the road, this one included.
    std::vector<pid_t> processes() const;
    // The same, each with its role (this one is the client).
    std::vector<std::pair<pid_t, Role>> roles() const;

    // Synchronous round trips: each task sent, its acceptance awaited, then
    // its result. The time of each, in microseconds.
    std::vector<double> roundTrips(int count);
    // count tasks sent without waiting while a fetching thread takes their
    // results; the seconds until the last came back. false when a result
    // did not come back exactly once.
    bool throughput(int count, double& seconds);

private:
    struct Client;
    RoadShape shape_;
    std::vector<std::pair<pid_t, Role>> children_;
    Client* client_ = nullptr;
    bool started_ = false;
};

}  // namespace bench

#endif
