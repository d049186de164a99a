// A long run of the whole stack on one host: clients connect, open sessions,
// run no-op tasks through 4 instance managers, close the sessions and leave,
// round after round, while each daemon's resident memory, open descriptors
// and live counted objects are read at the start, every report interval and
// at the end. The memory aim: less than 5 % growth after the warm-up (the
// first interval, longer until every instance-manager slot has its process,
// which the scheduling starts as the load asks for it); every descriptor is
// given back. The short form fails on a count that grew (descriptors,
// processes, live objects beyond a small bound, tasks not back once), never
// on a time or a memory size. The chaos form (ChaosSoak.h) kills processes
// of the stack meanwhile.
#include "bench/BenchOptions.h"
#include "bench/stack/ChaosSoak.h"
#include "bench/stack/SoakReadings.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "testing/LocalStack.h"
#include "bench/stack/StackClient.h"
#include "testing/TempDir.h"
#include "SDK/cpp/kelo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const USAGE =
    "Usage: bench_soak [--quick] [--chaos [--seed <n>]] [-h]\n"
    "  Starts its own single-host stack (4 instance-manager slots, 1 with --quick) in a temporary\n"
    "  folder and runs no-op tasks of \"vorping4.0\" through it in rounds: each round a new client\n"
    "  connection opens sessions, runs a batch of tasks in each, closes them and leaves. Prints each\n"
    "  daemon's resident memory, open descriptors and live counted objects (from the line each logs\n"
    "  on a hang-up) at the start, every BENCH_SOAK_EVERY tasks and at the end.\n"
    "  --quick                 small counts (8000 tasks, a report every 1000); fails when a descriptor\n"
    "                          or process count grew after the warm-up, or a daemon's live objects by\n"
    "                          more than 200\n"
    "  --chaos                 one client runs one recoverable session, BENCH_SOAK_BATCH tasks sent\n"
    "                          and their results fetched at a time, while a seeded schedule kills -9\n"
    "                          a service process, an instance manager and the session manager in turn\n"
    "                          (BENCH_SOAK_KILLS in all, default 30, 3 with --quick, whose tasks are\n"
    "                          3000) at points among its sends and fetches after the first interval;\n"
    "                          fails on a task lost, failed or back twice beyond the redeliveries\n"
    "                          that a session manager's kill allows (counted apart), or on a count\n"
    "                          as above; its profile does not block the host when an instance\n"
    "                          manager ends before it registered (a kill would block the only one)\n"
    "  --seed <n>              the schedule's seed (default drawn, always printed)\n"
    "  BENCH_SOAK_TASKS=<n>    tasks in all (default 1000000)\n"
    "  BENCH_SOAK_EVERY=<n>    tasks between two reports (default 100000); the warm-up lasts at least one\n"
    "                          interval, and until every slot's instance manager runs (at most 10\n"
    "                          intervals)\n"
    "  BENCH_SOAK_SESSIONS=<n> sessions of each client connection, run at the same time (default 4)\n"
    "  BENCH_SOAK_BATCH=<n>    tasks of each session (default 250)\n";

// The quick run has one slot: its no-op tasks are few and fast enough that a busy
// stack may never start a second instance manager, so a warm-up waiting for four
// would not end within the run.
constexpr int SLOTS = 4;
constexpr int QUICK_SLOTS = 1;
constexpr int LONGEST_WARM_UP = 10;  // intervals

// One session of a round: batch tasks sent, every result fetched; false when
// a task failed or did not come back once.
bool runSession(kelo::Connection& connection, int batch, std::string& problem) {
    kelo::KeloSmartPtr<kelo::Session> session(bench::openSession(connection, "bench_soak", 0x10));
    bench::Tally tally(batch);
    for (int task = 1; task <= batch; ++task) bench::send(*session, task);
    int taken = 0;
    bool good = true;
    while (taken < batch) {
        const int before = taken;
        kelo::KeloSmartPtr<kelo::EnumItems> results(
            session->fetchTaskOutput(static_cast<unsigned>(std::min(batch - taken, 1000)), 120));
        if (!bench::take(*results, tally, taken)) good = false;
        if (taken == before) break;  // nothing within the time-out
    }
    if (!tally.allOnce(problem)) good = false;
    return good;
}

// A client connects, runs its sessions at the same time and leaves.
bool runRound(const std::string& user, const std::string& password, int sessions, int batch) {
    kelo::DefaultSecurityCallback security(user.c_str(), password.c_str());
    kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect("vorping4.0", &security));
    std::vector<std::thread> threads;
    std::vector<std::string> problems(sessions);
    std::vector<char> good(sessions, 0);
    for (int s = 0; s < sessions; ++s)
        threads.emplace_back([&, s] {
            try {
                good[s] = runSession(*connection, batch, problems[s]);
            } catch (const kelo::KeloException& e) {
                problems[s] = e.what();
            }
        });
    for (std::thread& thread : threads) thread.join();
    bool all = true;
    for (int s = 0; s < sessions; ++s)
        if (!good[s]) {
            std::printf("session %d: %s\n", s, problems[s].c_str());
            all = false;
        }
    return all;
}

struct Options {
    bool quick = false;
    bool chaos = false;
    bool seedGiven = false;
    unsigned seed = 0;
};

// The command line: --quick, --chaos, --seed <n>; -h prints the usage and
// exits 0, anything else prints it to standard error and exits 2.
Options readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        char* end = nullptr;
        if (word == "--quick") {
            options.quick = true;
        } else if (word == "--chaos") {
            options.chaos = true;
        } else if (word == "--seed" && i + 1 < argc &&
                   (options.seed = static_cast<unsigned>(std::strtoul(argv[i + 1], &end, 10)), *end == '\0') &&
                   end != argv[i + 1]) {
            options.seedGiven = true;
            ++i;
        } else if (word == "-h" || word == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "%s: unknown argument %s\n%s", argv[0], argv[i], USAGE);
            std::exit(2);
        }
    }
    if (!options.seedGiven) options.seed = std::random_device()();
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options options = readOptions(argc, argv);
    const bool quick = options.quick;
    const long long total =
        bench::environmentNumber("BENCH_SOAK_TASKS", quick ? (options.chaos ? 3000 : 8000) : 1000000);
    const long long every = bench::environmentNumber("BENCH_SOAK_EVERY", quick ? 1000 : 100000);
    const int sessions = bench::environmentNumber("BENCH_SOAK_SESSIONS", 4);
    const int batch = bench::environmentNumber("BENCH_SOAK_BATCH", 250);

    const int slots = quick ? QUICK_SLOTS : SLOTS;
    testing_util::LocalStack stack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT, slots);
    std::string user, password;
    const auto prepare = [&] { return !options.chaos || bench::prepareChaosProfile(stack); };
    if (!bench::startStack(stack, user, password, prepare)) return 1;
    if (options.chaos) {
        bench::ChaosPlan plan;
        plan.tasks = total;
        plan.every = every;
        plan.round = batch;
        plan.kills = bench::environmentNumber("BENCH_SOAK_KILLS", quick ? 3 : 30);
        plan.seed = options.seed;
        std::printf("stack folder %s; %d instance-manager slots\n", stack.path().c_str(), slots);
        return bench::runChaos(stack, user, password, plan);
    }
    std::printf("stack folder %s; %d instance-manager slots; %lld tasks, %d sessions of %d tasks a client\n",
                stack.path().c_str(), slots, total, sessions, batch);

    bool good = true;
    bench::Reading warm, last;
    long long done = 0;
    const auto started = std::chrono::steady_clock::now();
    try {
        kelo::initialize();
        bench::print(0, "start", bench::settledReading(stack));
        long long nextReport = every;
        int intervals = 0;
        while (done < total && good) {
            good = runRound(user, password, sessions, batch);
            done += static_cast<long long>(sessions) * batch;
            if (done < nextReport && done < total) continue;
            nextReport += every;
            ++intervals;
            last = bench::settledReading(stack);
            const bool warmingUp = warm.empty();
            if (warmingUp && (last["tep"].processes >= slots || intervals >= LONGEST_WARM_UP)) warm = last;
            bench::print(done, done >= total ? "end" : warmingUp ? "warm-up" : "", last);
        }
        kelo::uninitialize();
    } catch (const kelo::KeloException& e) {
        std::fprintf(stderr, "client failure: %s\n", e.what());
        good = false;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%lld tasks in %.0f s; every task back once: %s\n", done, seconds, good ? "yes" : "no");
    if (warm.empty()) {
        std::printf("no reading after the warm-up: run more tasks\n");
        good = false;
    } else {
        double worstGrowth = 0;
        if (!bench::compare(warm, last, worstGrowth)) good = false;
    }
    return good ? 0 : 1;
}
