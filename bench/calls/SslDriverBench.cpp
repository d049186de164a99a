// The SSL driver beside the TCP driver, in one run: ping-pong round trips
// (one connection, 64-byte and 64 KiB messages) and pipelined one-way
// throughput (1 KiB and 64 KiB messages), each driver talking to itself over
// loopback. The SSL driver uses RSA-2048/SHA-256 certificates made for the
// run, verifies the server's address, and negotiates TLS 1.3.
//
// A benchmark, not a test: it prints figures and never fails on them.
#include "bench/BenchOptions.h"
#include "bench/calls/DriverBench.h"
#include "messaging/core/DriverFactory.h"
#include "testing/TempDir.h"
#include "testing/TestCertificates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const USAGE =
    "usage: bench_ssl_driver [--quick] [-h]\n"
    "  The SSL driver beside the TCP driver: round trips (64 B, 64 KiB) and pipelined\n"
    "  1 KiB and 64 KiB messages; best of 5 alternating rounds.\n"
    "  --quick         one round with a tenth of the messages\n"
    "  -h, --help      this text\n"
    "environment:\n"
    "  BENCH_THREADS   driver worker threads (default 4)\n";

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::quickRun(argc, argv, USAGE);
    int pingSmall = quick ? 2000 : 10000;
    int pingLarge = quick ? 500 : 2000;
    int pipelinedSmall = quick ? 20000 : 200000;
    int pipelinedLarge = quick ? 1000 : 5000;
    const int threads = bench::environmentNumber("BENCH_THREADS", 4);

    testing_util::TempDir folder;
    {
        testing_util::CertificateAuthority ca("Bench CA");
        ca.writeCertificate(folder.file("ca.pem"));
        ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"}, folder.file("server.pem"), folder.file("key.pem"));
    }
    const std::string argument = "SSL[CERTIFICATE=" + folder.file("server.pem") + ",PRIVATE_KEY=" +
                                 folder.file("key.pem") + ",CAFILE=" + folder.file("ca.pem") + ",SERVER_AUTH=HOST]";
    tranzodrv::Driver* tcp = nullptr;
    tranzodrv::Driver* ssl = nullptr;
    if (tranzo::createDriver(&tcp, threads, nullptr, "TCPIPv4", nullptr) != 0 ||
        tranzo::createDriver(&ssl, threads, nullptr, "TCPIPv4SSL", argument.c_str()) != 0) {
        std::fprintf(stderr, "bench_ssl_driver: a driver did not start\n");
        return 1;
    }

    // The machine may be shared: the drivers' rounds alternate, and each
    // keeps its best round (lowest round trip, highest throughput).
    const int ROUNDS = quick ? 1 : 5;
    struct Row {
        const char* name;
        size_t size;
        bool pingPong;
        int count;
        double tcp, ssl;
    } rows[4] = {{"ping-pong 64 B (us/round trip)", 64, true, pingSmall, 0, 0},
                 {"ping-pong 64 KiB (us/round trip)", 65536, true, pingLarge, 0, 0},
                 {"pipelined 1 KiB (MB/s)", 1024, false, pipelinedSmall, 0, 0},
                 {"pipelined 64 KiB (MB/s)", 65536, false, pipelinedLarge, 0, 0}};
    auto measure = [](const Row& r, tranzodrv::Driver* driver, double& best) {
        double v = r.pingPong ? bench::driverPingPong(driver, r.size, r.count)
                              : bench::driverPipelined(driver, r.size, r.count);
        if (v > 0 && (best <= 0 || (r.pingPong ? v < best : v > best))) best = v;
    };
    for (int round = 0; round < ROUNDS; ++round)
        for (Row& r : rows) {
            measure(r, tcp, r.tcp);
            measure(r, ssl, r.ssl);
        }
    ssl->destroy();
    tcp->destroy();
    bench::releaseHandlers();

    std::printf("%-36s %12s %12s %8s\n", "measure", "TCPIPv4", "TCPIPv4SSL", "SSL/TCP");
    for (const Row& r : rows)
        std::printf("%-36s %12.1f %12.1f %8.2f\n", r.name, r.tcp, r.ssl, r.tcp > 0 ? r.ssl / r.tcp : 0.0);
    std::printf("best of %d alternating rounds; %d, %d, %d and %d messages per round; %d workers\n", ROUNDS, pingSmall,
                pingLarge, pipelinedSmall, pipelinedLarge, threads);
    return 0;
}
