// The task road's hand-offs with no work in them (RoadFloor.h), in the
// shapes bench_endtoend measures: what a synchronous round trip and a no-op
// task at throughput cost on this machine with the same threads and process
// crossings and nothing else, beside a raw loopback round trip.

#include "bench/BenchOptions.h"
#include "bench/PerfChild.h"
#include "bench/Percentile.h"
#include "bench/calls/RawLoopback.h"
#include "bench/stack/RoadFloor.h"
#include "bench/stack/StackCounters.h"
#include "testing/TempDir.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Sets the cost of the road's hand-offs beside a bare loopback exchange. main reads the options,
// times the raw exchange, then gives each shape to measure, which starts a road of its own, runs
// throughput first and synchronous trips second, and hands back the figures for one table row.
// With --hops a further road is traced after the table. The exit status is 1 when a shape or the
// hop trace failed, 2 for an option it can't use, and otherwise 0.
const char* const USAGE =
    "Usage: bench_road_floor [--quick] [--slots <n>] [--pipe-depth <n>] [--linger] [--figures] [--hops] [-h]\n"
    "  The task road's threads and process crossings with no work in them: a client (sending, reading and\n"
    "  operation threads; each fetch confirms the results it took, as the client library's does), a session\n"
    "  manager (messaging workers and a scheduling thread) and per slot an instance manager (reading thread\n"
    "  and broker) and a service (reading thread and service thread), each its own process, over TCP on\n"
    "  127.0.0.1. Hand-offs inside a process sleep on a condition variable; nothing spins. It prints what a\n"
    "  synchronous round trip and a no-op task at throughput cost on this machine in two shapes: the\n"
    "  defaults (one task per instance manager, released when idle) and pipe depth 4 with an idle linger.\n"
    "  --quick                 small counts\n"
    "  --slots <n>             instance-manager slots (default: as many as cores, at most 16)\n"
    "  --pipe-depth <n>, --linger  only one shape: n tasks per instance manager (default 1), and with --linger\n"
    "                          an idle instance manager stays with its session (as bench_endtoend's settings)\n"
    "  --figures               also a line \"figures <name>: <rt p50> <rt p99> <CPU/rt> <csw/rt> <tasks/s>\n"
    "                          <CPU/task> <csw/task>\" per shape, for bench_endtoend to read\n"
    "  --hops                  then BENCH_HOP_ROUND_TRIPS more round trips (default 300) of the defaults'\n"
    "                          shape with perf tracing the socket calls, and the median time of each hop,\n"
    "                          as bench_endtoend --hops prints it for the stack\n"
    "  BENCH_TASKS=<n>         throughput tasks (default 100000)\n"
    "  BENCH_ROUND_TRIPS=<n>   synchronous round trips (default 2000)\n"
    "  BENCH_WARMUP=<n>        warm-up round trips before each phase (default 200)\n";

using Clock = std::chrono::steady_clock;

// Times and CPU are in microseconds. The CPU is summed over every process of the road, so at
// throughput, where they work in parallel, cpuPerTask can exceed the wall time per task: 100000
// tasks in 1 s are 10 us apart, yet may cost 30 us of CPU each.
struct ShapeFigures {
    double p50 = 0, p99 = 0, cpuPerTrip = 0, switchesPerTrip = 0;
    double tasksPerSecond = 0, cpuPerTask = 0, switchesPerTask = 0;
    // Set as the last step of measure, so each early return leaves it false and main prints a
    // failure instead of half-filled figures.
    bool ran = false;
};

ShapeFigures measure(const bench::RoadShape& shape, int warmup, int roundTrips, int tasks) {
    ShapeFigures figures;
    // The road lives as long as this call: its destructor kills and reaps the children on every
    // return, so one shape's processes don't run during the next one's measurement.
    bench::FloorRoad road(shape);
    if (!road.started()) return figures;
    double seconds = 0;
    // Warms up with ten tasks per warm-up trip, 2000 for the default 200, since tasks sent without
    // waiting pass far faster than round trips.
    if (!road.throughput(warmup * 10, seconds)) return figures;
    {
        // processes() includes this process, so the client's own threads count in the CPU and the
        // switches. Counting starts after the warm-up to keep its cost out.
        bench::StackCounters counters(road.processes(), "/tmp", {});
        counters.start();
        if (!road.throughput(tasks, seconds)) return figures;
        const bench::PhaseCosts spent = counters.stop();
        figures.tasksPerSecond = tasks / seconds;
        figures.cpuPerTask = spent.cpuUs / tasks;
        figures.switchesPerTask = spent.contextSwitches / tasks;
    }
    // These trips can't meet an acceptance left over from throughput: the session manager writes a
    // task's acceptance before it queues the task, so the client has read and dropped them all by
    // the time the last result arrives.
    road.roundTrips(warmup);
    {
        bench::StackCounters counters(road.processes(), "/tmp", {});
        counters.start();
        const std::vector<double> micros = road.roundTrips(roundTrips);
        const bench::PhaseCosts spent = counters.stop();
        // roundTrips breaks off at the first failed trip and returns the times so far. A short
        // list therefore means a broken road, and dividing by roundTrips below would understate
        // the costs.
        if (static_cast<int>(micros.size()) != roundTrips) return figures;
        figures.p50 = bench::percentile(micros, 0.5);
        figures.p99 = bench::percentile(micros, 0.99);
        figures.cpuPerTrip = spent.cpuUs / roundTrips;
        figures.switchesPerTrip = spent.contextSwitches / roundTrips;
    }
    figures.ran = true;
    return figures;
}

// The machine's load average over the last minute; 0 when unknown.
double loadAverage() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        // The file starts with the one-minute average, so reading a single number is enough.
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

// A payload-sized message to a process that echoes it, one thread on each
// side: the p50 in microseconds.
double rawRoundTrip(int count, int payload) {
    int mine = -1, theirs = -1;
    if (!bench::rawPair(mine, theirs)) return 0;
    const pid_t echo = ::fork();
    if (echo == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(mine);
        bench::RawSocketStream stream(theirs);
        std::vector<char> message(payload);
        // Both sides use the same fixed message size, so no length header is needed. The echo goes
        // on until a read or write fails or the parent kills it.
        while (stream.readAll(message.data(), message.size()) && stream.writeAll(message.data(), message.size())) {
        }
        ::_exit(0);
    }
    ::close(theirs);
    bench::RawSocketStream stream(mine);
    std::vector<char> message(payload);
    std::vector<double> micros;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (!stream.writeAll(message.data(), message.size()) || !stream.readAll(message.data(), message.size())) break;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ::kill(echo, SIGKILL);
    ::waitpid(echo, nullptr, 0);
    return bench::percentile(micros, 0.5);
}

// Round trips of the shape with their socket calls traced, and the time of
// each hop.
bool traceHops(const bench::RoadShape& shape, int warmup, int roundTrips) {
    // Checked before the road is started, so that a missing perf costs no processes.
    if (!bench::perfInstalled()) {
        std::fprintf(stderr, "--hops: the perf program is not installed (Debian package linux-perf)\n");
        return false;
    }
    bench::FloorRoad road(shape);
    if (!road.started()) return false;
    road.roundTrips(warmup);
    // Declared before the trace, so the folder is destroyed after it.
    testing_util::TempDir folder;
    bench::HopTrace trace(road.roles(), folder.path());
    trace.start();
    // The median printed with the hops comes from these traced trips, not from the table, so that
    // both describe the same run.
    const std::vector<double> micros = road.roundTrips(roundTrips);
    int matched = 0;
    const std::vector<bench::Hop> breakdown = trace.stop(shape.payload, matched);
    std::printf("\n");
    bench::printHops(breakdown, bench::percentile(micros, 0.5), matched, roundTrips);
    return static_cast<int>(micros.size()) == roundTrips;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before anything is printed. Line buffering shows each row as soon as its shape is
    // done, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool quick = false;
    bool hops = false;
    bool figuresLine = false;
    // 0 means not given. The parser takes positive depths only, so --linger alone can be told
    // apart and gets depth 1 below.
    int depth = 0;
    bool linger = false;
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 slot; 32 cores
    // become 16. Each slot adds two processes, so 16 slots make 34 with the session manager and
    // this one.
    int slots = static_cast<int>(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--hops") == 0) {
            hops = true;
        } else if (std::strcmp(argv[i], "--figures") == 0) {
            figuresLine = true;
        } else if (std::strcmp(argv[i], "--linger") == 0) {
            linger = true;
        } else if (std::strcmp(argv[i], "--pipe-depth") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            // Steps over the value just used. A missing, zero or non-numeric value fails the
            // condition above and ends in the usage text with status 2.
            depth = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--slots") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            slots = std::atoi(argv[++i]);
        } else {
            const bool help = std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0;
            std::fputs(USAGE, help ? stdout : stderr);
            return help ? 0 : 2;
        }
    }
    // Read after the options, because --quick chooses the fallback counts.
    const int tasks = bench::environmentNumber("BENCH_TASKS", quick ? 2000 : 100000);
    const int roundTrips = bench::environmentNumber("BENCH_ROUND_TRIPS", quick ? 200 : 2000);
    const int warmup = bench::environmentNumber("BENCH_WARMUP", quick ? 20 : 200);

    bench::RoadShape defaults;
    defaults.slots = slots;
    bench::RoadShape departures = defaults;
    departures.depth = 4;
    departures.releaseIdle = false;
    std::vector<std::pair<std::string, bench::RoadShape>> shapes{{"defaults: depth 1, release when idle", defaults},
                                                                 {"depth 4, idle linger", departures}};
    // Either option replaces both standard shapes with one: --pipe-depth 4 alone gives "depth 4,
    // release when idle".
    if (depth > 0 || linger) {
        bench::RoadShape given = defaults;
        given.depth = std::max(depth, 1);
        given.releaseIdle = !linger;
        shapes = {{"depth " + std::to_string(given.depth) + (linger ? ", idle linger" : ", release when idle"), given}};
    }

    // The load is read before any road starts, so it shows what else the machine was doing.
    std::printf("road floor: %d slots; %d-byte input and output; load average %.2f at the start\n", slots,
                defaults.payload, loadAverage());
    std::printf("raw loopback round trip (two processes, one thread each): p50 %.1f us\n",
                rawRoundTrip(roundTrips, defaults.payload));
    std::printf("\n%-40s %9s %9s %9s %9s %10s %9s %9s\n", "shape", "rt p50", "rt p99", "CPU/rt", "csw/rt", "tasks/s",
                "CPU/task", "csw/task");
    bool good = true;
    std::vector<std::string> figures;
    for (const auto& [name, shape] : shapes) {
        const ShapeFigures f = measure(shape, warmup, roundTrips, tasks);
        if (!f.ran) {
            std::printf("%-40s the road failed: a task did not come back, or came back twice\n", name.c_str());
            good = false;
            // A failed shape gets no figures line, but the shapes after it still run.
            continue;
        }
        std::printf("%-40s %9.1f %9.1f %9.1f %9.1f %10.0f %9.1f %9.1f\n", name.c_str(), f.p50, f.p99, f.cpuPerTrip,
                    f.switchesPerTrip, f.tasksPerSecond, f.cpuPerTask, f.switchesPerTask);
        char line[256];
        std::snprintf(line, sizeof line, "figures %s: %.1f %.1f %.1f %.1f %.0f %.1f %.1f\n", name.c_str(), f.p50,
                      f.p99, f.cpuPerTrip, f.switchesPerTrip, f.tasksPerSecond, f.cpuPerTask, f.switchesPerTask);
        // Kept until the table is complete. A name may itself hold a colon, as the defaults' does,
        // so the numbers start after the last colon of the line.
        figures.push_back(line);
    }
    std::printf("(times and CPU in us; CPU and context switches of every process of the road, per round trip and "
                "per throughput task)\n");
    if (figuresLine)
        for (const std::string& line : figures) std::fputs(line.c_str(), stdout);
    // Traces the defaults' shape with the chosen slots, even when --pipe-depth or --linger picked
    // another for the table, and also after a shape has failed.
    if (hops && !traceHops(defaults, warmup, bench::environmentNumber("BENCH_HOP_ROUND_TRIPS", 300))) good = false;
    return good ? 0 : 1;
}
