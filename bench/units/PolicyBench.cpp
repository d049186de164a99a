// The scheduling policies with a pass (proportional share, minimum
// services, data locality) at the size of a busy application: 1,000
// sessions with work and 1,000 instance managers. Measures, for each, one
// scheduling pass (the first, which hands every instance manager out, and
// the steady ones after it) beside the least any pass over that many
// sessions does (copy the table and sort it), and getNextTask called from
// 8 threads while passes run back to back, beside the same calls made
// straight to the sessions through one locked table.
//
//   bench_policy [--quick]
//
// Aim: a pass well under 5 ms (passes come every 500 ms), and no
// getNextTask call waiting for a whole pass. A benchmark, not a test: it
// prints figures and never fails on them.
#include "servers/ork/policies/OrkR_DataLocality.h"
#include "servers/ork/policies/OrkR_MinServices.h"
#include "servers/ork/policies/OrkR_Proportion.h"
#include "servers/ork/tests/SessionDoubles.h"
#include "servers/ork/tests/TaskDoubles.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SESSIONS = 1000;
constexpr int TEPS = 1000;
constexpr int THREADS = 8;

double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A session with 10 waiting tasks that never runs out: it takes every
// instance manager it is given and hands out its one task again and again.
class BenchSession : public tasktest::FakeSession {
public:
    BenchSession(uint32_t id, int32_t priority) : FakeSession(id, false), priority_(priority) {
        task_ = sessiontest::makeTask(Ref<ISSN>(this), 1);
    }
    // The task refers back to the session; the cycle is broken here.
    void drop() { task_ = Ref<ITask>(); }

    int32_t getPriority() override { return priority_; }
    int32_t getNumPending() override { return 10; }
    int32_t getNumTeps() override { return held_; }
    bool addResource(const Ref<IVorTep>&, bool) override {
        ++held_;
        return true;
    }
    bool removeResource(const Ref<IVorTep>&, bool& suspendPending, int32_t) override {
        suspendPending = false;
        --held_;
        return true;
    }
    bool getNextTask(const Ref<IVorTep>&, Ref<ITask>& task, bool& released, bool) override {
        released = false;
        task = task_;
        return true;
    }

private:
    int32_t priority_;
    std::atomic<int32_t> held_{0};
    Ref<ITask> task_;
};

// A policy with its resource manager and without its own thread: the
// benchmark runs the passes. The high mark asks for no more instance
// managers than there are.
template <class Policy>
class BenchPolicy : public Policy {
public:
    void attach(const Ref<IARM>& arm) {
        this->m_arm = arm;
        this->m_taskHighWaterMark = 10.0f;
    }
};

// How long calls took: whole microseconds, the last bucket holding the longer ones.
struct Latency {
    static constexpr size_t BUCKETS = 20001;
    std::vector<long> counts = std::vector<long>(BUCKETS, 0);
    double longest = 0;

    void add(double micros) {
        ++counts[std::min(static_cast<size_t>(micros), BUCKETS - 1)];
        longest = std::max(longest, micros);
    }
    void add(const Latency& other) {
        for (size_t i = 0; i < BUCKETS; ++i) counts[i] += other.counts[i];
        longest = std::max(longest, other.longest);
    }
    // The bucket below which the fraction of the calls ended.
    double percentile(double fraction) const {
        long total = 0;
        for (long count : counts) total += count;
        long seen = 0;
        for (size_t i = 0; i < BUCKETS; ++i) {
            seen += counts[i];
            if (seen >= fraction * total) return static_cast<double>(i + 1);
        }
        return longest;
    }
};

struct Figures {
    double firstPassMicros = 0;
    double passMicros = 0;
    double baselinePassMicros = 0;
    double callsPerSecond = 0;
    double baselineCallsPerSecond = 0;
    Latency calls;
    Latency baselineCalls;
    long passesDuringCalls = 0;
};

// The least a pass does at this size: copy the session table and sort the copy.
double baselinePassMicros(const std::vector<Ref<BenchSession>>& sessions, int rounds) {
    std::map<uint32_t, SessionScheduleInfo> table;
    for (const Ref<BenchSession>& session : sessions) {
        SessionScheduleInfo info;
        info.m_ssn = session.get();
        info.m_priority = static_cast<uint32_t>(session->getPriority());
        table[session->getId()] = info;
    }
    std::recursive_mutex lock;
    const Clock::time_point start = Clock::now();
    size_t seen = 0;
    for (int r = 0; r < rounds; ++r) {
        std::map<uint32_t, SessionScheduleInfo> copy;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            copy = table;
        }
        std::list<SessionScheduleInfo> list;
        for (const auto& entry : copy) list.push_back(entry.second);
        list.sort([](const SessionScheduleInfo& a, const SessionScheduleInfo& b) { return a.m_priority > b.m_priority; });
        seen += list.size();
    }
    return seen == static_cast<size_t>(rounds) * sessions.size() ? microsSince(start) / rounds : 0;
}

// Calls per second of 8 threads each asking for the next task of its share
// of the instance managers, round after round, until the time is up.
template <class Call>
double callsPerSecond(const std::vector<Ref<IVorTep>>& teps, std::chrono::milliseconds time, Call call,
                      Latency& latency) {
    std::atomic<bool> stop{false};
    std::vector<long> calls(THREADS, 0);
    std::vector<Latency> latencies(THREADS);
    std::vector<std::thread> workers;
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < THREADS; ++t)
        workers.emplace_back([&, t] {
            long made = 0;
            Latency& mine = latencies[static_cast<size_t>(t)];
            while (!stop.load(std::memory_order_relaxed))
                for (size_t i = static_cast<size_t>(t); i < teps.size(); i += THREADS) {
                    const Clock::time_point before = Clock::now();
                    if (!call(teps[i])) return;
                    mine.add(microsSince(before));
                    ++made;
                }
            calls[static_cast<size_t>(t)] = made;
        });
    std::this_thread::sleep_for(time);
    stop = true;
    for (std::thread& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    long total = 0;
    for (long made : calls) total += made;
    for (const Latency& each : latencies) latency.add(each);
    return total / seconds;
}

template <class Policy>
Figures run(bool quick) {
    Figures figures;
    Ref<IARM> arm(new sessiontest::FakeARM(Ref<IApplicationProfile>()));
    BenchPolicy<Policy>* policy = new BenchPolicy<Policy>();
    policy->attach(arm);
    std::vector<Ref<BenchSession>> sessions;
    for (int i = 1; i <= SESSIONS; ++i) {
        sessions.emplace_back(new BenchSession(static_cast<uint32_t>(i), 1 + i % 10));
        policy->addSession(sessions.back().get());
    }
    std::vector<Ref<IVorTep>> teps;
    for (int i = 1; i <= TEPS; ++i) {
        teps.emplace_back(new sessiontest::FakeTep(("tep-" + std::to_string(i)).c_str(), "h1", i));
        policy->addResource(teps.back());
    }

    Clock::time_point start = Clock::now();
    policy->pass();
    figures.firstPassMicros = microsSince(start);

    const int rounds = quick ? 50 : 500;
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) policy->pass();
    figures.passMicros = microsSince(start) / rounds;
    figures.baselinePassMicros = baselinePassMicros(sessions, rounds);

    // getNextTask while passes run back to back on another thread.
    const std::chrono::milliseconds time(quick ? 300 : 2000);
    std::atomic<bool> passing{true};
    std::atomic<long> passes{0};
    std::thread passer([&] {
        while (passing) {
            policy->pass();
            ++passes;
        }
    });
    figures.callsPerSecond = callsPerSecond(
        teps, time,
        [&](const Ref<IVorTep>& tep) {
            Ref<ITask> task;
            Ref<ISSN> session;
            return policy->getNextTask(tep, task, session);
        },
        figures.calls);
    passing = false;
    passer.join();
    figures.passesDuringCalls = passes;

    // The same calls straight to the sessions, found in one locked table.
    std::map<std::string, Ref<ISSN>> owners;
    for (size_t i = 0; i < teps.size(); ++i)
        owners[teps[i]->getTepId().c_str()] = sessions[i % sessions.size()].get();
    std::mutex ownersLock;
    figures.baselineCallsPerSecond = callsPerSecond(
        teps, time,
        [&](const Ref<IVorTep>& tep) {
            Ref<ISSN> session;
            {
                std::lock_guard<std::mutex> guard(ownersLock);
                session = owners[tep->getTepId().c_str()];
            }
            Ref<ITask> task;
            bool released = false;
            return session->getNextTask(tep, task, released, true);
        },
        figures.baselineCalls);

    policy->destory();
    for (const Ref<BenchSession>& session : sessions) session->drop();
    return figures;
}

}  // namespace

void report(const char* name, const Figures& f) {
    std::printf("%s, scheduling pass, %d sessions x %d instance managers:\n", name, SESSIONS, TEPS);
    std::printf("  first pass (hands every instance manager out): %10.0f us\n", f.firstPassMicros);
    std::printf("  steady pass:                                   %10.1f us/pass (baseline, table copy + sort: %.1f us)\n",
                f.passMicros, f.baselinePassMicros);
    std::printf("%s, getNextTask, %d threads, passes running back to back (%ld passes):\n", name, THREADS,
                f.passesDuringCalls);
    std::printf("  policy:                                        %10.0f calls/s (baseline, sessions called through one "
                "locked table: %.0f calls/s)\n",
                f.callsPerSecond, f.baselineCallsPerSecond);
    // On a loaded machine the longest calls are the scheduler's, in both columns.
    std::printf("  call time, 99%% / 99.9%% / longest:   policy %.0f / %.0f / %.0f us, baseline %.0f / %.0f / %.0f us "
                "(a steady pass takes %.1f us)\n",
                f.calls.percentile(0.99), f.calls.percentile(0.999), f.calls.longest,
                f.baselineCalls.percentile(0.99), f.baselineCalls.percentile(0.999), f.baselineCalls.longest,
                f.passMicros);
}

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // The policies' DEBUG lines are off, as in a daemon without DEBUG.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    const Figures proportion = run<R_Proportion>(quick);
    report("R_Proportion", proportion);
    const Figures minServices = run<R_MinServices>(quick);
    report("R_MinServices", minServices);
    const Figures dataLocality = run<R_DataLocality>(quick);
    report("R_DataLocality", dataLocality);
    bool measured = true;
    for (const Figures* f : {&proportion, &minServices, &dataLocality})
        measured = measured && f->passMicros > 0 && f->callsPerSecond > 0;
    return measured ? 0 : 1;
}
