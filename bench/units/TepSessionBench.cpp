// An instance manager with one service instance whose broker double answers
// every task at once (kelo_tep_double_host, another process), driven by a
// fake session manager in this process over the messaging layer: EnqueueTask
// requests of one task each, pipelined (tasks per second) and one at a time
// (round trip from the send to its EnqueueTaskResult: median and 99th
// percentile), beside the raw loopback round trip of 64-byte messages (the
// figure bench_tcp_driver prints).
//
// Aims: 50,000 tasks per second, and a median round trip no more than 30 us
// above the raw one. A benchmark, not a test: it prints figures and never
// fails on them.
#include "bench/BenchLogging.h"
#include "bench/BenchOptions.h"
#include "testing/ChildProcess.h"
#include "testing/FakeSessionManager.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "bench/calls/RawLoopback.h"
#include "bench/calls/RawPeer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

const char* const USAGE =
    "usage: bench_tep_session [--quick] [-h]\n"
    "  EnqueueTask round trips and pipelined tasks between a session manager and an\n"
    "  instance manager whose service answers at once; best of 3 rounds.\n"
    "  --quick         one round with a tenth of the tasks\n"
    "  -h, --help      this text\n"
    "environment:\n"
    "  BENCH_WINDOW    tasks in flight when pipelining (default 2000)\n";

using Clock = std::chrono::steady_clock;

// The answers to tasks, by task id, as they arrive.
class Arrivals {
public:
    // Task ids start at 1 and index the table directly, so it holds one slot more than there are
    // tasks and slot 0 stays unused.
    explicit Arrivals(size_t tasks) : at_(tasks + 1), count_(0) {}
    // Stores the times before raising the count, and the order matters: a thread that sees count()
    // reach a task's number may read at() for it at once, and would otherwise find 0 or a stale
    // time. The count goes up by one per answer, not per output, so it equals the number of tasks
    // only because each request carries a single task.
    void note(const testing_util::TepAnswer& answer) {
        if (answer.method != "EnqueueTaskResult") return;
        // A failed task still counts as answered below, so a waiting loop goes on and the failure
        // shows only in failures().
        if (answer.errorCode != 0) failures_.fetch_add(1);
        for (const auto& output : answer.outputs)
            if (output.taskId < at_.size()) at_[output.taskId].store(answer.at.time_since_epoch().count());
        count_.fetch_add(1);
    }
    uint64_t count() const { return count_.load(); }
    // Tasks answered with an error: none when the figures count.
    uint64_t failures() const { return failures_.load(); }
    // Gives the time since the clock's epoch, not a time point, so callers subtract
    // time_since_epoch() of their start. The id is not checked against the table's size.
    Clock::duration at(uint32_t task) const { return Clock::duration(at_[task].load()); }
    // To be called with no task in flight, since a late answer would count towards the next run.
    // The failures are kept, so they add up over all rounds.
    void clear() {
        for (auto& at : at_) at.store(0);
        count_.store(0);
    }

private:
    // Clock ticks in atomics, because answers are noted on another thread while the measuring
    // thread polls.
    std::vector<std::atomic<Clock::rep>> at_;
    std::atomic<uint64_t> count_;
    std::atomic<uint64_t> failures_{0};
};

// Sends the same one-element input vector again and again, changing only the task id, so building
// the 64-byte input is not part of the measured time. This needs EnqueueTask to be finished with
// the vector when it returns.
class Session {
public:
    explicit Session(ITepSessionClient& requests) : requests_(requests), tasks_(new TaskInputVector()) {
        tasks_->push_back(new TaskInput());
        (*tasks_)[0]->data = new ACE_Message_Block(64);
        (*tasks_)[0]->data->wr_ptr(64);
    }
    ~Session() { deleteTaskInputs(tasks_); }
    bool enqueue(const ACE_CString& serviceId, uint32_t task) {
        (*tasks_)[0]->taskId = task;
        // True says only that the request was sent; the task's result comes later, through
        // Arrivals.
        return requests_.EnqueueTask(&serviceId, 1u, tasks_) == 0;
    }

private:
    // Borrowed: the client must outlive the session, whereas the vector below belongs to it.
    ITepSessionClient& requests_;
    TaskInputVector* tasks_;
};

double microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// Polls and yields instead of sleeping, which keeps a core busy but adds no wake-up delay. Each
// call has its own time limit, and the condition is tested before the limit, so one already met
// succeeds at once.
bool waitUntil(const std::function<bool()>& done, int seconds = 60) {
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

// Median and 99th percentile of the round trips of count tasks sent one at a time.
bool roundTrips(Session& session, const ACE_CString& serviceId, Arrivals& arrivals, uint32_t count, double& median,
                double& p99) {
    // Starting from zero makes the count comparable with task ids: with one task in flight, a
    // count of at least 7 means that task 7 is answered.
    arrivals.clear();
    std::vector<double> trips;
    trips.reserve(count);
    for (uint32_t task = 1; task <= count; ++task) {
        // The trip ends at the time stamped in the answer, so the delay until the polling loop
        // notices it is not measured.
        const Clock::time_point sent = Clock::now();
        if (!session.enqueue(serviceId, task)) return false;
        if (!waitUntil([&] { return arrivals.count() >= task; })) return false;
        // The first tenth warms up.
        if (task > count / 10) trips.push_back(microseconds(arrivals.at(task) - sent.time_since_epoch()));
    }
    // With 20000 tasks the first 2000 are left out; of the 18000 sorted trips the median is at
    // index 9000 and the 99th percentile at 17820. The count must be at least 1, or there is
    // nothing to index.
    std::sort(trips.begin(), trips.end());
    median = trips[trips.size() / 2];
    p99 = trips[std::min(trips.size() - 1, trips.size() * 99 / 100)];
    return true;
}

// Tasks per second of count tasks with at most window of them unanswered.
double pipelined(Session& session, const ACE_CString& serviceId, Arrivals& arrivals, uint32_t count,
                 uint32_t window) {
    arrivals.clear();
    const Clock::time_point start = Clock::now();
    for (uint32_t task = 1; task <= count; ++task) {
        // The task about to be sent is included in the difference: with a window of 2000, task
        // 2001 waits for the first answer. A window of 0 could never be met and ends in the
        // time-out.
        if (!waitUntil([&] { return task - arrivals.count() <= window; })) return -1;
        if (!session.enqueue(serviceId, task)) return -1;
    }
    // The rate covers the wait for the last answers too, not just the sending.
    if (!waitUntil([&] { return arrivals.count() >= count; })) return -1;
    return count / std::chrono::duration<double>(Clock::now() - start).count();
}

double rawRoundTrip(int iterations) {
    int client, server;
    if (!bench::rawPair(client, server)) return -1;
    std::unique_ptr<bench::RawSocketStream> stream(new bench::RawSocketStream(client));
    std::thread serving([server] {
        bench::RawSocketStream serverStream(server);
        bench::serveRawCommands(serverStream);
    });
    const double trip = bench::rawRoundTrip(*stream, 64, iterations);
    // Closing the client end lets the serving thread's loop finish; joining first would wait for
    // ever.
    stream.reset();
    serving.join();
    return trip;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::quickRun(argc, argv, USAGE);
    const uint32_t trips = quick ? 2000 : 20000;
    const uint32_t tasks = quick ? 20000 : 200000;
    const uint32_t window = static_cast<uint32_t>(bench::environmentNumber("BENCH_WINDOW", 2000));
    const int ROUNDS = quick ? 1 : 3;
    bench::logToStandardError();
    KeloI18n::instance()->init(0, nullptr);
    if (tranzo::init(4, nullptr, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "bench_tep_session: the messaging layer did not start\n");
        return 1;
    }
    // Becomes 0 only once figures are printed; a missed aim does not change it.
    int status = 1;
    {
        // The inner block destroys the fake manager and the host before tranzo::fini() stops the
        // messaging layer they use. The fake comes first because the host is started with its URL.
        testing_util::FakeSessionManager fake;
        testing_util::ChildProcess host({TEP_DOUBLE_HOST, fake.url(), "--log", "WARN"});
        ITepSessionClient* requests = nullptr;
        // The order counts: the client is fetched only after the instance manager has connected
        // and its registration was answered.
        if (fake.waitForInstanceManager() == "" || !fake.waitForAnswersTo("Register", 1) ||
            !(requests = fake.requests())) {
            std::fprintf(stderr, "bench_tep_session: the instance manager did not register\n");
        } else {
            // One service instance, allocated as a session manager allocates them.
            const TextTriple params{"bench", "LINUX", "/c1"};
            TextList sections;
            sections.push_back(new ACE_CString("<Service name=\"S\"/>"));
            const TextPairVector packages;
            requests->GroupAllocateService(&params, &sections, &packages);
            delete sections[0];
            fake.waitForAnswersTo("GroupAllocateServiceResult", 1);
            // Allocation is answered asynchronously, so the service id is read from the recorded
            // result, guarding against an empty list at both levels.
            const std::vector<testing_util::TepAnswer> groups = fake.answersTo("GroupAllocateServiceResult");
            const ACE_CString serviceId(groups.empty() || groups[0].allocations.empty()
                                            ? ""
                                            : groups[0].allocations[0].serviceId.c_str());
            ACE_Message_Block common(16);
            common.wr_ptr(16);
            requests->BindService(&serviceId, 1u, &common);
            fake.waitForAnswersTo("BindServiceResult", 1);

            // Both measurements number their tasks from 1, so one table of the larger size serves
            // both.
            Arrivals arrivals(std::max(trips, tasks));
            // Comes after the set-up, which looks up its answers in the fake's record.
            fake.recordNothing(true);
            fake.observe([&](const testing_util::TepAnswer& answer) { arrivals.note(answer); });
            Session session(*requests);
            double bestMedian = -1, bestP99 = -1, bestRate = -1, bestRaw = -1;
            bool ran = true;
            for (int round = 0; round < ROUNDS && ran; ++round) {
                double median = 0, p99 = 0;
                ran = roundTrips(session, serviceId, arrivals, trips, median, p99);
                const double rate = pipelined(session, serviceId, arrivals, tasks, window);
                const double raw = rawRoundTrip(static_cast<int>(trips));
                ran = ran && rate > 0;
                // The percentile belongs to the round with the best median and is not minimised
                // itself: rounds of 40/90 and 38/120 us give 38 and 120.
                if (bestMedian < 0 || median < bestMedian) {
                    bestMedian = median;
                    bestP99 = p99;
                }
                bestRate = std::max(bestRate, rate);
                if (raw > 0 && (bestRaw < 0 || raw < bestRaw)) bestRaw = raw;
            }
            // The observer refers to arrivals, which goes out of scope before the fake does, so it
            // is detached here.
            fake.observe(nullptr);
            if (!ran || arrivals.failures() != 0) {
                std::fprintf(stderr, "bench_tep_session: tasks went unanswered or failed (%llu failed)\n",
                             static_cast<unsigned long long>(arrivals.failures()));
            } else {
                const bool rateMet = bestRate >= 50000;
                // A median of 52 us against a raw 25 is 27 above and meets the aim. Without a raw
                // figure the aim counts as missed, since -1 is no basis for comparison.
                const bool tripMet = bestRaw > 0 && bestMedian - bestRaw <= 30;
                std::printf("%-48s %12s  %s\n", "measure", "value", "aim");
                std::printf("%-48s %12.0f  >= 50000 %s\n", "pipelined EnqueueTask (tasks/s)", bestRate,
                            rateMet ? "met" : "MISSED");
                std::printf("%-48s %12.1f  <= raw + 30 %s\n", "EnqueueTask round trip, median (us)", bestMedian,
                            tripMet ? "met" : "MISSED");
                std::printf("%-48s %12.1f\n", "EnqueueTask round trip, 99th percentile (us)", bestP99);
                std::printf("%-48s %12.1f  (for comparison)\n", "raw loopback round trip 64 B, mean (us)", bestRaw);
                std::printf("(%d rounds, best of each; %u round trips, %u pipelined tasks, window %u)\n", ROUNDS,
                            trips, tasks, window);
                status = 0;
            }
            // Sent before the wait below, which expects the instance manager to end; a bad ending
            // is reported but leaves the status as it is.
            requests->Deregister(int16_t(0));
        }
        if (host.wait(30000) != 0) std::fprintf(stderr, "bench_tep_session: the instance manager did not end\n");
    }
    tranzo::fini();
    return status;
}
