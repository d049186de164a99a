// Raw loopback sockets against the TCP driver on its completion engine, in
// one run: ping-pong round trips (one connection, 64-byte and 64 KiB
// messages) and pipelined one-way throughput with 1 KiB messages.
//
//   bench_tcp_driver [--quick]
//
// Profiling aids (environment): BENCH_THREADS (driver workers, default 4),
// BENCH_NOLOG (no driver logger), BENCH_ONLY=raw64|drv64|raw64k|drv64k (one
// ping-pong measure alone, five times as long).
//
// Aims: the driver's round trip within 1.5 times the raw socket's, and its
// pipelined throughput at least half of raw. A benchmark, not a test: it
// prints figures and never fails on them.
#include "DriverBench.h"
#include "DriverFactory.h"
#include "DrvLogger.h"
#include "tranzodrv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::listenLoopback;
using bench::seconds;
using bench::driverPingPong;
using bench::driverPipelined;


// ---- raw sockets ------------------------------------------------------------


int connectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return -1;
    return fd;
}

void noDelay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

bool readAll(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::write(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// A connected pair (client, server side).
bool rawPair(int& client, int& server) {
    int port;
    int l = listenLoopback(port);
    if (l < 0) return false;
    client = connectLoopback(port);
    server = ::accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(l);
    if (client < 0 || server < 0) return false;
    noDelay(client);
    noDelay(server);
    return true;
}

// Mean round trip in microseconds.
double rawPingPong(size_t size, int iterations) {
    int client, server;
    if (!rawPair(client, server)) return -1;
    std::thread echo([server, size, iterations] {
        std::vector<char> b(size);
        for (int i = 0; i < iterations; ++i)
            if (!readAll(server, b.data(), size) || !writeAll(server, b.data(), size)) break;
    });
    std::vector<char> out(size, 'p'), in(size);
    int warm = iterations / 10;
    Clock::time_point start;
    for (int i = 0; i < iterations; ++i) {
        if (i == warm) start = Clock::now();
        writeAll(client, out.data(), size);
        readAll(client, in.data(), size);
    }
    double us = seconds(Clock::now() - start) * 1e6 / (iterations - warm);
    echo.join();
    ::close(client);
    ::close(server);
    return us;
}

// MB/s of count messages of size bytes, one write each, read exactly.
double rawPipelined(size_t size, int count) {
    int client, server;
    if (!rawPair(client, server)) return -1;
    Clock::time_point start = Clock::now(), end;
    std::thread sink([&] {
        std::vector<char> b(size);
        for (int i = 0; i < count; ++i)
            if (!readAll(server, b.data(), size)) break;
        end = Clock::now();
    });
    std::vector<char> out(size, 't');
    for (int i = 0; i < count; ++i) writeAll(client, out.data(), size);
    sink.join();
    ::close(client);
    ::close(server);
    return static_cast<double>(size) * count / seconds(end - start) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int pingSmall = quick ? 2000 : 10000;
    int pingLarge = quick ? 500 : 2000;
    int pipelined = quick ? 20000 : 200000;

    tranzodrv::Driver* driver = nullptr;
    int threads = getenv("BENCH_THREADS") ? atoi(getenv("BENCH_THREADS")) : 4;
    tranzodrv::Logger* logger = getenv("BENCH_NOLOG") ? nullptr : tranzo::DrvLogger::instance();
    if (tranzo::createDriver(&driver, threads, logger, "TCPIPv4", nullptr) != 0) {
        std::fprintf(stderr, "bench_tcp_driver: the TCP driver did not start\n");
        return 1;
    }

    if (const char* only = getenv("BENCH_ONLY")) {
        // Profiling aid: one measure alone.
        double v = std::strcmp(only, "raw64") == 0   ? rawPingPong(64, pingSmall * 5)
                   : std::strcmp(only, "drv64") == 0 ? driverPingPong(driver, 64, pingSmall * 5)
                   : std::strcmp(only, "raw64k") == 0 ? rawPingPong(65536, pingLarge * 5)
                   : std::strcmp(only, "drv64k") == 0 ? driverPingPong(driver, 65536, pingLarge * 5)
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
    } rows[3] = {{"ping-pong 64 B (us/round trip)", 0, 0, true},
                 {"ping-pong 64 KiB (us/round trip)", 0, 0, true},
                 {"pipelined 1 KiB (MB/s)", 0, 0, false}};
    auto better = [](const Row& r, double& best, double v) {
        if (v <= 0) return;
        if (best <= 0 || (r.lowerIsBetter ? v < best : v > best)) best = v;
    };
    for (int round = 0; round < ROUNDS; ++round) {
        better(rows[0], rows[0].raw, rawPingPong(64, pingSmall));
        better(rows[0], rows[0].drv, driverPingPong(driver, 64, pingSmall));
        better(rows[1], rows[1].raw, rawPingPong(65536, pingLarge));
        better(rows[1], rows[1].drv, driverPingPong(driver, 65536, pingLarge));
        better(rows[2], rows[2].raw, rawPipelined(1024, pipelined));
        better(rows[2], rows[2].drv, driverPipelined(driver, 1024, pipelined));
    }
    driver->destroy();
    bench::releaseHandlers();

    std::printf("%-36s %12s %12s %8s  %s\n", "measure", "raw socket", "driver", "ratio", "aim");
    bool met = true;
    for (const Row& r : rows) {
        double ratio = r.drv / r.raw;
        bool ok = r.raw > 0 && r.drv > 0 && (r.lowerIsBetter ? ratio <= 1.5 : ratio >= 0.5);
        met = met && ok;
        std::printf("%-36s %12.1f %12.1f %8.2f  %s %s\n", r.name, r.raw, r.drv, ratio,
                    r.lowerIsBetter ? "driver/raw <= 1.5" : "driver/raw >= 0.5", ok ? "met" : "MISSED");
    }
    std::printf("aims %s (best of %d alternating rounds; %d, %d and %d messages per round)\n", met ? "met" : "missed",
                ROUNDS, pingSmall, pingLarge, pipelined);
    return 0;
}
