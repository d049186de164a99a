// Raw loopback sockets against the TCP driver on its completion engine, in
// one run: ping-pong round trips (one connection, 64-byte and 64 KiB
// messages) and pipelined one-way throughput with 1 KiB messages, against
// the raw socket's best (messages batched into one writev, read in bulk)
// and beside its one-write-per-message figure.
//
// Aims: the driver's round trip within 1.5 times the raw socket's, and its
// pipelined throughput at least half of the batched raw figure. A
// benchmark, not a test: it prints figures and never fails on them.
#include "bench/BenchOptions.h"
#include "bench/calls/DriverBench.h"
#include "messaging/core/DriverFactory.h"
#include "messaging/driver/DrvLogger.h"
#include "bench/calls/RawPeer.h"
#include "messaging/driver/tranzodrv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

const char* const USAGE =
    "usage: bench_tcp_driver [--quick] [-h]\n"
    "  Raw loopback sockets against the TCP driver: round trips (64 B, 64 KiB) and\n"
    "  pipelined 1 KiB messages; best of 5 alternating rounds.\n"
    "  --quick         one round with a tenth of the messages\n"
    "  -h, --help      this text\n"
    "environment:\n"
    "  BENCH_THREADS   driver worker threads (default 4)\n"
    "  BENCH_NOLOG     set: the driver runs without its logger\n"
    "  BENCH_ONLY      raw64|drv64|raw64k|drv64k: that ping-pong measure alone, five\n"
    "                  times as long, for a profiler\n";

// A raw connection whose serving end runs in a thread of this process.
class RawLink {
public:
    RawLink() {
        int client, server;
        if (!bench::rawPair(client, server)) return;
        client_ = new bench::RawSocketStream(client);
        server_ = std::thread([server] {
            bench::RawSocketStream stream(server);
            bench::serveRawCommands(stream);
        });
    }
    ~RawLink() {
        delete client_;  // ends the serving thread's stream
        if (server_.joinable()) server_.join();
    }
    bench::RawStream* stream() { return client_; }

private:
    bench::RawSocketStream* client_ = nullptr;
    std::thread server_;
};

double rawPingPong(size_t size, int iterations) {
    RawLink link;
    return link.stream() ? bench::rawRoundTrip(*link.stream(), size, iterations) : -1;
}

// MB/s of count size-byte messages.
double rawPipelined(size_t size, int count, bool batched) {
    RawLink link;
    const double s = link.stream() ? bench::rawPipelined(*link.stream(), size, count, batched) : -1;
    return s > 0 ? static_cast<double>(size) * count / s / 1e6 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::quickRun(argc, argv, USAGE);
    int pingSmall = quick ? 2000 : 10000;
    int pingLarge = quick ? 500 : 2000;
    int pipelined = quick ? 20000 : 200000;

    tranzodrv::Driver* driver = nullptr;
    const int threads = bench::environmentNumber("BENCH_THREADS", 4);
    tranzodrv::Logger* logger = getenv("BENCH_NOLOG") ? nullptr : tranzo::DrvLogger::instance();
    if (tranzo::createDriver(&driver, threads, logger, "TCPIPv4", nullptr) != 0) {
        std::fprintf(stderr, "bench_tcp_driver: the TCP driver did not start\n");
        return 1;
    }

    if (const char* only = getenv("BENCH_ONLY")) {
        // Profiling aid: one measure alone.
        double v = std::strcmp(only, "raw64") == 0    ? rawPingPong(64, pingSmall * 5)
                   : std::strcmp(only, "drv64") == 0  ? bench::driverPingPong(driver, 64, pingSmall * 5)
                   : std::strcmp(only, "raw64k") == 0 ? rawPingPong(65536, pingLarge * 5)
                   : std::strcmp(only, "drv64k") == 0 ? bench::driverPingPong(driver, 65536, pingLarge * 5)
                                                      : -1;
        driver->destroy();
        bench::releaseHandlers();
        std::printf("%s %.1f\n", only, v);
        return 0;
    }
    // The machine may be shared: raw and driver rounds alternate, and each
    // side keeps its best round (lowest round trip, highest throughput).
    const int ROUNDS = quick ? 1 : 5;
    struct Row {
        const char* name;
        double raw, drv;
        bool lowerIsBetter;
        bool aimed;
    } rows[4] = {{"ping-pong 64 B (us/round trip)", 0, 0, true, true},
                 {"ping-pong 64 KiB (us/round trip)", 0, 0, true, true},
                 {"pipelined 1 KiB (MB/s), raw batched", 0, 0, false, true},
                 {"  raw one write per message", 0, 0, false, false}};
    auto better = [](const Row& r, double& best, double v) {
        if (v <= 0) return;
        if (best <= 0 || (r.lowerIsBetter ? v < best : v > best)) best = v;
    };
    for (int round = 0; round < ROUNDS; ++round) {
        better(rows[0], rows[0].raw, rawPingPong(64, pingSmall));
        better(rows[0], rows[0].drv, bench::driverPingPong(driver, 64, pingSmall));
        better(rows[1], rows[1].raw, rawPingPong(65536, pingLarge));
        better(rows[1], rows[1].drv, bench::driverPingPong(driver, 65536, pingLarge));
        better(rows[2], rows[2].raw, rawPipelined(1024, pipelined, true));
        better(rows[2], rows[2].drv, bench::driverPipelined(driver, 1024, pipelined));
        better(rows[3], rows[3].raw, rawPipelined(1024, pipelined, false));
    }
    rows[3].drv = rows[2].drv;
    driver->destroy();
    bench::releaseHandlers();

    std::printf("%-40s %12s %12s %8s  %s\n", "measure", "raw socket", "driver", "ratio", "aim");
    bool met = true;
    for (const Row& r : rows) {
        double ratio = r.raw > 0 ? r.drv / r.raw : 0;
        if (!r.aimed) {
            std::printf("%-40s %12.1f %12.1f %8.2f  (for comparison)\n", r.name, r.raw, r.drv, ratio);
            continue;
        }
        bool ok = r.raw > 0 && r.drv > 0 && (r.lowerIsBetter ? ratio <= 1.5 : ratio >= 0.5);
        met = met && ok;
        std::printf("%-40s %12.1f %12.1f %8.2f  %s %s\n", r.name, r.raw, r.drv, ratio,
                    r.lowerIsBetter ? "driver/raw <= 1.5" : "driver/raw >= 0.5", ok ? "met" : "MISSED");
    }
    std::printf("aims %s (best of %d alternating rounds; %d, %d and %d messages per round; %d workers)\n",
                met ? "met" : "missed", ROUNDS, pingSmall, pingLarge, pipelined, threads);
    return 0;
}
