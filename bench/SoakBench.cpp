// A long run of the whole stack on one host: clients connect, open sessions,
// run no-op tasks through 4 instance managers, close the sessions and leave,
// round after round, while each daemon's resident memory and open
// descriptors are read at the start, every report interval and at the end.
// The memory aim: less than 5 % growth after the warm-up (the first
// interval, longer until every instance-manager slot has its process, which
// the scheduling starts as the load asks for it); every descriptor is given
// back. The short form fails on a
// count that grew (descriptors, processes, tasks not back once), never on a
// time or a memory size.
#include "bench/BenchOptions.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "testing/LocalStack.h"
#include "bench/StackClient.h"
#include "testing/TempDir.h"
#include "SDK/cpp/kelo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const USAGE =
    "Usage: bench_soak [--quick] [-h]\n"
    "  Starts its own single-host stack (4 instance-manager slots, 1 with --quick) in a temporary\n"
    "  folder and runs no-op tasks of \"vorping4.0\" through it in rounds: each round a new client\n"
    "  connection opens sessions, runs a batch of tasks in each, closes them and leaves. Prints each\n"
    "  daemon's resident memory and open descriptors at the start, every BENCH_SOAK_EVERY tasks and\n"
    "  at the end.\n"
    "  --quick                 small counts (8000 tasks, a report every 1000); fails when a descriptor\n"
    "                          or process count grew after the warm-up\n"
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

// The stack's processes of one program, added up.
struct Usage {
    int processes = 0;
    long rssKb = 0;
    int descriptors = 0;
};
using Reading = std::map<std::string, Usage>;

Reading readStack(const testing_util::LocalStack& stack) {
    Reading reading;
    for (pid_t pid : stack.processesInFolder()) {
        std::string program = bench::programOf(pid);
        program = program.substr(program.rfind('/') + 1);
        const long rss = bench::memoryOf(pid).rss;
        const int descriptors = bench::openDescriptors(pid);
        if (program.empty() || rss < 0 || descriptors < 0) continue;  // ended meanwhile
        Usage& usage = reading[program];
        ++usage.processes;
        usage.rssKb += rss;
        usage.descriptors += descriptors;
    }
    return reading;
}

bool sameCounts(const Reading& a, const Reading& b) {
    if (a.size() != b.size()) return false;
    for (const auto& entry : a) {
        auto other = b.find(entry.first);
        if (other == b.end() || other->second.processes != entry.second.processes ||
            other->second.descriptors != entry.second.descriptors)
            return false;
    }
    return true;
}

// A reading once the stack is quiet: the client left, and two readings half
// a second apart agree on every count (at most 10 s).
Reading settledReading(const testing_util::LocalStack& stack) {
    Reading last = readStack(stack);
    for (int tries = 0; tries < 20; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Reading next = readStack(stack);
        if (sameCounts(last, next)) return next;
        last = next;
    }
    return last;
}

void print(long long tasks, const char* label, const Reading& reading) {
    for (const auto& entry : reading)
        std::printf("%10lld  %-9s %-16s %2d process%s  %8ld kB resident  %4d descriptors\n", tasks, label,
                    entry.first.c_str(), entry.second.processes, entry.second.processes == 1 ? "  " : "es",
                    entry.second.rssKb, entry.second.descriptors);
}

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

// The change from the warm-up's reading to the last, per program; false
// when a descriptor or process count grew.
bool compare(const Reading& warm, const Reading& last) {
    bool countsKept = true;
    double worstGrowth = 0;
    std::printf("\n%-16s %12s %12s %8s %12s %12s\n", "after warm-up", "resident kB", "at the end", "growth",
                "descriptors", "at the end");
    for (const auto& entry : last) {
        auto before = warm.find(entry.first);
        const Usage start = before == warm.end() ? Usage() : before->second;
        const double growth = start.rssKb > 0 ? 100.0 * (entry.second.rssKb - start.rssKb) / start.rssKb : 0;
        worstGrowth = std::max(worstGrowth, growth);
        std::printf("%-16s %12ld %12ld %7.1f%% %12d %12d\n", entry.first.c_str(), start.rssKb, entry.second.rssKb,
                    growth, start.descriptors, entry.second.descriptors);
        if (entry.second.descriptors > start.descriptors || entry.second.processes > start.processes) {
            std::printf("  %s: %d descriptors in %d processes, %d in %d after the warm-up\n", entry.first.c_str(),
                        entry.second.descriptors, entry.second.processes, start.descriptors, start.processes);
            countsKept = false;
        }
    }
    std::printf("largest memory growth after the warm-up: %.1f%% (aim < 5%%): %s\n", worstGrowth,
                worstGrowth < 5 ? "met" : "not met");
    std::printf("every descriptor and process given back: %s\n", countsKept ? "yes" : "no");
    return countsKept;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool quick = bench::quickRun(argc, argv, USAGE);
    const long long total = bench::environmentNumber("BENCH_SOAK_TASKS", quick ? 8000 : 1000000);
    const long long every = bench::environmentNumber("BENCH_SOAK_EVERY", quick ? 1000 : 100000);
    const int sessions = bench::environmentNumber("BENCH_SOAK_SESSIONS", 4);
    const int batch = bench::environmentNumber("BENCH_SOAK_BATCH", 250);

    const int slots = quick ? QUICK_SLOTS : SLOTS;
    testing_util::LocalStack stack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT, slots);
    std::string user, password;
    if (!bench::startStack(stack, user, password)) return 1;
    std::printf("stack folder %s; %d instance-manager slots; %lld tasks, %d sessions of %d tasks a client\n",
                stack.path().c_str(), slots, total, sessions, batch);

    bool good = true;
    Reading warm, last;
    long long done = 0;
    const auto started = std::chrono::steady_clock::now();
    try {
        kelo::initialize();
        print(0, "start", settledReading(stack));
        long long nextReport = every;
        int intervals = 0;
        while (done < total && good) {
            good = runRound(user, password, sessions, batch);
            done += static_cast<long long>(sessions) * batch;
            if (done < nextReport && done < total) continue;
            nextReport += every;
            ++intervals;
            last = settledReading(stack);
            const bool warmingUp = warm.empty();
            if (warmingUp && (last["tep"].processes >= slots || intervals >= LONGEST_WARM_UP)) warm = last;
            print(done, done >= total ? "end" : warmingUp ? "warm-up" : "", last);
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
    } else if (!compare(warm, last)) {
        good = false;
    }
    return good ? 0 : 1;
}
