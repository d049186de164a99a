// Calls through the messaging layer against raw sockets, between two
// processes on loopback (this one and bench_calls_peer, which it starts),
// over the TCP driver and over the SSL driver: a call goes through the typed
// sender, the proxy, the frame, the channel and the driver, and arrives
// through the driver, the channel, the stub, the CDR reading and the typed
// method.
//   - the round trip of a small call (ask, a short text and a number,
//     answered by answer) against a raw round trip of the same bytes: each
//     answer's callback asks the next question on the thread that read it,
//     as the daemons go on from a reply, and beside it a caller thread that
//     waits for each answer (which adds that thread's wake-up);
//   - pipelined 1 KiB calls (push) with many in flight against the raw
//     socket's best (messages batched into one writev, read in bulk), beside
//     the raw one-write-per-message figure.
// Aims: round trip at most 1.5 times raw (2 times over SSL); pipelined calls
// at least half of the batched raw figure. Many rounds, each measuring raw and calls one right
// after the other, so that both see the same load: the figures are medians
// over the rounds, the ratio the median of the rounds' ratios, and beside it
// how far the rounds' ratios spread (their middle half). Beside each figure,
// what a call (message) cost the kernel in both processes: read- and
// write-family system calls and context switches, how many of those
// switches were forced (a thread preempted, mostly by one it woke on its own
// processor) and how many were the measuring thread's own (the rest are the
// workers' of both processes). A benchmark, not a test:
// it prints figures and never fails on them.
#include "bench/BenchLogging.h"
#include "bench/BenchOptions.h"
#include "bench/calls/CallClient.h"
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "bench/ProcessCounters.h"
#include "bench/calls/RawPeer.h"
#include "bench/calls/RawTls.h"
#include "testing/TempDir.h"
#include "testing/TestCertificates.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const USAGE =
    "usage: bench_calls [--quick] [-h]\n"
    "  Calls through the messaging layer against raw sockets, between this process\n"
    "  and bench_calls_peer on loopback, over TCP and SSL: the round trip of a small\n"
    "  call (each answer's callback asking the next, and a caller thread waiting for\n"
    "  each), and pipelined 1 KiB calls; medians of 15 rounds that measure\n"
    "  raw and calls alternately, the ratio's spread over the rounds, each figure with\n"
    "  its system calls and context switches per call (both processes), the forced\n"
    "  switches among them and those of the measuring thread alone.\n"
    "  --quick         3 rounds with a fifth of the calls\n"
    "  -h, --help      this text\n"
    "environment:\n"
    "  BENCH_THREADS   messaging worker threads of each process (default 4)\n"
    "  BENCH_WINDOW    pipelined calls not yet written at most (default 256)\n"
    "  BENCH_ONLY      one measure alone, five times as long, for a profiler:\n"
    "                  tcp-|ssl- then raw-rt, calls-chained, calls-rt, raw-batched,\n"
    "                  calls-pipelined or raw-each (e.g. tcp-calls-chained)\n";

enum Kind { RAW_ROUND_TRIP, CALL_CHAINED, CALL_ROUND_TRIP, RAW_BATCHED, CALL_PIPELINED, RAW_EACH };
const char* const KIND_NAMES[] = {"raw-rt", "calls-chained", "calls-rt", "raw-batched", "calls-pipelined", "raw-each"};

struct Counts {
    int roundTrips;
    int pipelined;
    int window;
};

// One way to the peer: its raw stream and its messaging channel.
struct Transport {
    const char* name;
    std::unique_ptr<bench::RawStream> raw;
    std::unique_ptr<bench::CallClient> calls;
};

// What one call (message) cost both processes in the kernel.
struct CallCost {
    double ioCalls = 0;
    double switches = 0;
    double forced = 0;      // of the switches, those forced (preemptions)
    double ownSwitches = 0; // of the switches, the measuring thread's
};

// Microseconds per round trip, or thousands of calls (messages) per second; -1 on failure.
double measureOnce(Transport& t, Kind kind, const Counts& n) {
    const size_t pushFrame = bench::CallClient::pushFrameSize();
    auto perSecond = [&](double seconds) { return seconds > 0 ? n.pipelined / seconds / 1000 : -1; };
    switch (kind) {
    case RAW_ROUND_TRIP:
        return bench::rawRoundTrip(*t.raw, bench::CallClient::askFrameSize(), n.roundTrips);
    case CALL_CHAINED:
        return t.calls->chainedRoundTrip(n.roundTrips);
    case CALL_ROUND_TRIP:
        return t.calls->roundTrip(n.roundTrips);
    case RAW_BATCHED:
        return perSecond(bench::rawPipelined(*t.raw, pushFrame, n.pipelined, true));
    case CALL_PIPELINED:
        return perSecond(t.calls->pipelined(n.pipelined, n.window));
    case RAW_EACH:
        return perSecond(bench::rawPipelined(*t.raw, pushFrame, n.pipelined, false));
    }
    return -1;
}

// The measure, and in cost what each of its calls cost this process and the peer.
double measure(Transport& t, Kind kind, const Counts& n, pid_t peer, CallCost& cost) {
    bench::ProcessCounters before = bench::readProcessCounters(0);
    before += bench::readProcessCounters(peer);
    const bench::ProcessCounters ownBefore = bench::readThreadCounters();
    const double value = measureOnce(t, kind, n);
    const bench::ProcessCounters own = bench::readThreadCounters() - ownBefore;
    bench::ProcessCounters spent = bench::readProcessCounters(0);
    spent += bench::readProcessCounters(peer);
    spent = spent - before;
    const double calls = kind == RAW_ROUND_TRIP || kind == CALL_CHAINED || kind == CALL_ROUND_TRIP ? n.roundTrips : n.pipelined;
    cost.ioCalls = spent.ioCalls / calls;
    cost.switches = spent.switches / calls;
    cost.forced = spent.forcedSwitches / calls;
    cost.ownSwitches = own.switches / calls;
    return value;
}

struct Row {
    std::string name;
    Transport* transport;
    Kind raw, calls;
    bool lowerIsBetter;
    bool aimed;
    // A comparison row takes one side from the row before, measured just before it.
    enum Shares { OWN, CALLS_BEFORE, RAW_BEFORE } shares;
    double aim;  // the ratio to stay under (lower is better) or to reach
    std::vector<double> rawValues, callsValues, ratios;  // one of each per round
    CallCost rawCost, callsCost;  // summed over the rounds
};

// The value at fraction q (0 .. 1) of the sorted values; 0 when there are none.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * (values.size() - 1) + 0.5)];
}

// One round's figure; false when the measure failed.
bool keep(std::vector<double>& values, CallCost& sum, double value, const CallCost& cost) {
    if (value <= 0) return false;
    values.push_back(value);
    sum.ioCalls += cost.ioCalls;
    sum.switches += cost.switches;
    sum.forced += cost.forced;
    sum.ownSwitches += cost.ownSwitches;
    return true;
}

CallCost perRound(const CallCost& sum, size_t rounds) {
    CallCost c;
    if (rounds == 0) return c;
    c.ioCalls = sum.ioCalls / rounds;
    c.switches = sum.switches / rounds;
    c.forced = sum.forced / rounds;
    c.ownSwitches = sum.ownSwitches / rounds;
    return c;
}

// A figure and, beside it, its system calls and context switches per call,
// the forced switches and the measuring thread's.
std::string withCost(double value, const CallCost& cost) {
    char text[96];
    std::snprintf(text, sizeof(text), "%9.1f %5.2f %5.2f %5.2f %5.2f", value, cost.ioCalls, cost.switches,
                  cost.forced, cost.ownSwitches);
    return text;
}

// The peer's certificate files in the folder, and the peer started with
// them on free ports; null when it did not say it is ready.
std::unique_ptr<testing_util::ChildProcess> startPeer(const testing_util::TempDir& folder, int threads,
                                                      std::vector<int>& ports) {
    testing_util::CertificateAuthority ca("Bench CA");
    ca.writeCertificate(folder.file("ca.pem"));
    ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"}, folder.file("server.pem"), folder.file("key.pem"));
    std::vector<std::string> argv = {BENCH_CALLS_PEER, folder.path()};
    for (int i = 0; i < 4; ++i) {
        int port;
        do port = testing_util::freeLoopbackPort();
        while (std::find(ports.begin(), ports.end(), port) != ports.end());
        ports.push_back(port);
        argv.push_back(std::to_string(port));
    }
    argv.push_back(std::to_string(threads));
    std::unique_ptr<testing_util::ChildProcess> peer(
        new testing_util::ChildProcess(argv, {}, "", folder.file("peer.out")));
    const std::string out = folder.file("peer.out");
    if (!testing_util::eventually([&] { return testing_util::readFile(out).find("ready\n") != std::string::npos; },
                                  20000))
        return nullptr;
    return peer;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::quickRun(argc, argv, USAGE);
    const int threads = bench::environmentNumber("BENCH_THREADS", 4);
    Counts n = {quick ? 1000 : 5000, quick ? 40000 : 200000, bench::environmentNumber("BENCH_WINDOW", 256)};
    const int ROUNDS = quick ? 3 : 15;

    bench::logToStandardError();
    KeloI18n::instance()->init(0, nullptr);
    testing_util::TempDir folder;
    std::vector<int> ports;
    std::unique_ptr<testing_util::ChildProcess> peer = startPeer(folder, threads, ports);
    if (!peer) {
        std::fprintf(stderr, "bench_calls: the peer did not start:\n%s", testing_util::readFile(folder.file("peer.out")).c_str());
        return 1;
    }

    // This process's ends: raw streams and messaging channels over each transport.
    SSL_CTX* tlsClient = bench::tlsClientContext(folder.file("ca.pem"));
    const std::string sslArgument = "SSL[CAFILE=" + folder.file("ca.pem") + ",SERVER_AUTH=HOST]";
    tranzo::IODriver tcpIo(threads, "TCPIPv4", nullptr, nullptr);
    tranzo::IODriver sslIo(threads, "TCPIPv4SSL", sslArgument.c_str(), nullptr);
    Transport transports[2];
    transports[0].name = "TCP";
    transports[0].raw.reset(new bench::RawSocketStream(bench::connectLoopback(ports[0])));
    transports[0].calls.reset(new bench::CallClient);
    transports[1].name = "SSL";
    bench::RawTlsStream* tls = new bench::RawTlsStream(tlsClient, bench::connectLoopback(ports[1]), false);
    transports[1].raw.reset(tls);
    transports[1].calls.reset(new bench::CallClient);
    if (!tls->ok() || !transports[0].calls->open(&tcpIo, "tranzo:TCPIPv4||127.0.0.1:" + std::to_string(ports[2])) ||
        !transports[1].calls->open(&sslIo, "tranzo:TCPIPv4SSL||127.0.0.1:" + std::to_string(ports[3]))) {
        std::fprintf(stderr, "bench_calls: could not connect to the peer\n");
        return 1;
    }

    const size_t askFrame = bench::CallClient::askFrameSize();
    const size_t pushFrame = bench::CallClient::pushFrameSize();
    if (const char* only = std::getenv("BENCH_ONLY")) {
        // Profiling aid: one measure alone, five times as long.
        Counts longer = {n.roundTrips * 5, n.pipelined * 5, n.window};
        double v = -1;
        CallCost cost;
        for (Transport& t : transports)
            for (int k = RAW_ROUND_TRIP; k <= RAW_EACH; ++k) {
                std::string name = std::string(t.name) + "-" + KIND_NAMES[k];
                for (char& c : name) c = static_cast<char>(std::tolower(c));
                if (name == only) v = measure(t, static_cast<Kind>(k), longer, peer->pid(), cost);
            }
        std::printf("%s %.1f (per call: %.2f system calls, %.2f context switches, %.2f of them forced, %.2f "
                    "the measuring thread's)\n",
                    only, v, cost.ioCalls, cost.switches, cost.forced, cost.ownSwitches);
    } else {
        std::vector<Row> rows;
        for (Transport& t : transports) {
            const std::string name = t.name;
            rows.push_back({name + " round trip, " + std::to_string(askFrame) + " B call (us)", &t, RAW_ROUND_TRIP,
                            CALL_CHAINED, true, true, Row::OWN, name == "SSL" ? 2.0 : 1.5, {}, {}, {}, {}, {}});
            rows.push_back({"  a caller thread waiting for each answer", &t, RAW_ROUND_TRIP, CALL_ROUND_TRIP, true,
                            false, Row::RAW_BEFORE, 0, {}, {}, {}, {}, {}});
            rows.push_back({name + " pipelined 1 KiB calls (k/s), raw batched", &t, RAW_BATCHED, CALL_PIPELINED,
                            false, true, Row::OWN, 0.5, {}, {}, {}, {}, {}});
            rows.push_back({"  raw one write per message", &t, RAW_EACH, CALL_PIPELINED, false, false,
                            Row::CALLS_BEFORE, 0, {}, {}, {}, {}, {}});
        }
        // The machine may be shared: raw and call measures alternate, so
        // that each round's ratio compares figures taken under one load.
        for (int round = 0; round < ROUNDS; ++round)
            for (size_t i = 0; i < rows.size(); ++i) {
                Row& r = rows[i];
                CallCost cost;
                const auto lastOf = [](const std::vector<double>& values) { return values.empty() ? -1 : values.back(); };
                bool ok = true;
                double raw = lastOf(rows[i ? i - 1 : 0].rawValues);
                if (r.shares != Row::RAW_BEFORE) {
                    raw = measure(*r.transport, r.raw, n, peer->pid(), cost);
                    ok = keep(r.rawValues, r.rawCost, raw, cost);
                }
                double calls = lastOf(rows[i ? i - 1 : 0].callsValues);
                if (r.shares != Row::CALLS_BEFORE) {
                    calls = measure(*r.transport, r.calls, n, peer->pid(), cost);
                    ok = keep(r.callsValues, r.callsCost, calls, cost) && ok;
                }
                if (ok && raw > 0 && calls > 0) r.ratios.push_back(calls / raw);
            }
        for (size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].shares == Row::CALLS_BEFORE) {
                rows[i].callsValues = rows[i - 1].callsValues;
                rows[i].callsCost = rows[i - 1].callsCost;
            } else if (rows[i].shares == Row::RAW_BEFORE) {
                rows[i].rawValues = rows[i - 1].rawValues;
                rows[i].rawCost = rows[i - 1].rawCost;
            }
        }

        std::printf("%-46s %33s %33s %8s %13s  %s\n", "", "raw socket", "calls", "", "", "");
        std::printf("%-46s %9s %5s %5s %5s %5s %9s %5s %5s %5s %5s %8s %13s  %s\n", "measure", "figure", "sys", "csw",
                    "frc", "own", "figure", "sys", "csw", "frc", "own", "ratio", "middle half", "aim");
        bool met = true;
        for (const Row& r : rows) {
            const double ratio = quantile(r.ratios, 0.5);
            char spread[32];
            std::snprintf(spread, sizeof(spread), "%5.2f-%-5.2f", quantile(r.ratios, 0.25), quantile(r.ratios, 0.75));
            const std::string raw = withCost(quantile(r.rawValues, 0.5), perRound(r.rawCost, r.rawValues.size()));
            const std::string calls =
                withCost(quantile(r.callsValues, 0.5), perRound(r.callsCost, r.callsValues.size()));
            if (!r.aimed) {
                std::printf("%-46s %s %s %8.2f %13s  (for comparison)\n", r.name.c_str(), raw.c_str(), calls.c_str(),
                            ratio, spread);
                continue;
            }
            const bool ok = !r.ratios.empty() && (r.lowerIsBetter ? ratio <= r.aim : ratio >= r.aim);
            met = met && ok;
            std::printf("%-46s %s %s %8.2f %13s  calls/raw %s %.1f %s\n", r.name.c_str(), raw.c_str(), calls.c_str(),
                        ratio, spread, r.lowerIsBetter ? "<=" : ">=", r.aim, ok ? "met" : "MISSED");
        }
        std::printf("aims %s (medians of %d rounds alternating raw and calls; %d round trips and %d pipelined calls of %zu bytes per "
                    "round, %d in flight; %d workers per process;\n"
                    "sys and csw: read- and write-family system calls and context switches of both processes per call "
                    "or message;\n"
                    "frc: of the switches, the forced ones (preemptions); own: of the switches, the measuring thread's;\n"
                    "round trip: each answer's callback sends the next call on the thread that read the answer; the row "
                    "below it: a caller thread waits for each answer)\n",
                    met ? "met" : "missed", ROUNDS, n.roundTrips, n.pipelined, pushFrame, n.window, threads);
    }

    for (Transport& t : transports) {
        t.calls.reset();
        t.raw.reset();
    }
    bench::freeTlsContext(tlsClient);
    peer->closeInput();
    peer->wait(10000);
    return 0;
}
