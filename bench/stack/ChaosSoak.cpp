#include "bench/stack/ChaosSoak.h"

#include "bench/stack/SoakReadings.h"
#include "bench/stack/StackClient.h"
#include "testing/TempDir.h"
#include "SDK/cpp/kelo.h"
#include "SDK/tools/vorping/vorpingMessages.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace bench {

namespace {

// Sends wait for the session manager's answer and results are fetched from
// the queue: a failed send is known not taken only when it failed.
constexpr int SEND_WAITS_AND_QUEUED_FETCH = 0x105;
constexpr const char* RECOVERABLE = "RecoverableNoHistoricalData";
// Failed calls the client rides out in all (each then paused a second), and
// the longest time without a result.
constexpr int FAILURES_ALLOWED = 300;
constexpr int LONGEST_SILENCE_S = 300;
// Results taken by one fetch: small, so that a kill between two fetches
// finds most of a round still on its way.
constexpr int FETCH_PIECE = 25;

enum class Victim { SERVICE, INSTANCE_MANAGER, SESSION_MANAGER };

const char* nameOf(Victim victim) {
    switch (victim) {
        case Victim::SERVICE: return "service process";
        case Victim::INSTANCE_MANAGER: return "instance manager";
        default: return "session manager";
    }
}

bool isVictim(Victim victim, const std::string& program) {
    switch (victim) {
        case Victim::SERVICE: return program == "vorpingservice";
        case Victim::INSTANCE_MANAGER: return program == "tep";
        default: return program == "ork";
    }
}

// A kill's point is a count of steps: tasks sent and results received, so
// that it falls among the sends of a round as often as among its fetches.
struct Kill {
    long long atStep;
    Victim victim;
};

// The kills at steps drawn between the end of the first interval and the
// last half interval, the kinds in turn (each three in a drawn order).
std::vector<Kill> schedule(const ChaosPlan& plan, std::mt19937& random) {
    const long long first = 2 * std::min(plan.every, plan.tasks / 2);
    const long long last = std::max(first + 1, 2 * plan.tasks - plan.every);
    std::uniform_int_distribution<long long> at(first, last - 1);
    std::vector<Kill> kills;
    std::vector<Victim> kinds{Victim::SERVICE, Victim::INSTANCE_MANAGER, Victim::SESSION_MANAGER};
    for (int k = 0; k < plan.kills; ++k) {
        if (k % 3 == 0) std::shuffle(kinds.begin(), kinds.end(), random);
        kills.push_back({at(random), kinds[k % 3]});
    }
    std::sort(kills.begin(), kills.end(), [](const Kill& a, const Kill& b) { return a.atStep < b.atStep; });
    return kills;
}

// What came back, task by task, and how each repeat is told apart.
struct Results {
    explicit Results(long long tasks) : arrivals(tasks + 1, 0), sends(tasks + 1, 0), epochOfFirst(tasks + 1, 0) {}
    std::vector<uint8_t> arrivals;
    std::vector<uint8_t> sends;         // a send that failed may still have been taken
    std::vector<int32_t> epochOfFirst;  // session-manager kills before the first arrival
    int32_t managerKills = 0;
    long long sent = 0;      // every send, failed ones too
    long long received = 0;  // every result, repeats too
    long long distinct = 0;
    long long redelivered = 0;  // again after a session manager's kill, as allowed
    long long resent = 0;       // again because the client sent the task twice
    long long doubled = 0;      // again otherwise: a fault
    long long failed = 0;       // a result that says the task failed
    long long outside = 0;      // a task number never sent
};

void take(Results& results, int task, bool successful) {
    ++results.received;
    if (task < 1 || task >= static_cast<long long>(results.arrivals.size()) || results.sends[task] == 0) {
        ++results.outside;
        return;
    }
    if (!successful) {
        ++results.failed;
        return;
    }
    uint8_t& arrivals = results.arrivals[task];
    if (arrivals == 0) {
        ++results.distinct;
        results.epochOfFirst[task] = results.managerKills;
    } else if (results.sends[task] > arrivals) {
        ++results.resent;
    } else if (results.epochOfFirst[task] < results.managerKills) {
        ++results.redelivered;
    } else {
        ++results.doubled;
    }
    if (arrivals < 255) ++arrivals;
}

class Chaos {
public:
    Chaos(testing_util::LocalStack& stack, const ChaosPlan& plan)
        : stack_(stack), random_(plan.seed), kills_(schedule(plan, random_)),
          started_(std::chrono::steady_clock::now()) {
        for (const Kill& kill : kills_) std::printf("scheduled: %s at step %lld\n", nameOf(kill.victim), kill.atStep);
    }

    // Kills what the schedule's next point names once the steps passed it
    // (waiting for a next step while no such process runs).
    void killDue(Results& results) {
        while (next_ < kills_.size() && results.sent + results.received >= kills_[next_].atStep) {
            std::vector<pid_t> victims;
            for (pid_t pid : stack_.processesInFolder()) {
                const std::string program = programOf(pid);
                if (isVictim(kills_[next_].victim, program.substr(program.rfind('/') + 1))) victims.push_back(pid);
            }
            if (victims.empty()) return;
            const pid_t pid = victims[std::uniform_int_distribution<size_t>(0, victims.size() - 1)(random_)];
            if (::kill(pid, SIGKILL) != 0) return;
            if (kills_[next_].victim == Victim::SESSION_MANAGER) ++results.managerKills;
            std::printf("kill %zu: %s %d after %lld sends and %lld results (%.1f s)\n", next_ + 1,
                        nameOf(kills_[next_].victim), pid, results.sent, results.received, seconds());
            ++next_;
        }
    }

    size_t killsDone() const { return next_; }
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

private:
    testing_util::LocalStack& stack_;
    std::mt19937 random_;
    std::vector<Kill> kills_;
    size_t next_ = 0;
    std::chrono::steady_clock::time_point started_;
};

void say(const kelo::KeloException& e, const char* call) {
    std::printf("%s failed: code=%d %s\n", call, e.getErrorCode(), e.what() ? e.what() : "");
}

// Sends the task until it is taken; false once the client failed too often.
bool send(kelo::Session& session, Results& results, Chaos& chaos, int task, int& failures) {
    for (;;) {
        chaos.killDue(results);
        try {
            ++results.sent;
            ++results.sends[task];
            vorpingInputMessage input(task, 64, 64, 0, false, false, 0);
            kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session.sendTaskInput(&input));
            return true;
        } catch (const kelo::KeloException& e) {
            say(e, "send");
            if (++failures > FAILURES_ALLOWED) return false;
            ::sleep(1);
        }
    }
}

// Fetches until each task from..to came; false when the client failed too
// often or nothing came for too long.
bool fetchRound(kelo::Session& session, Results& results, Chaos& chaos, int from, int to, int& failures) {
    int missing = 0;
    for (int task = from; task <= to; ++task) missing += results.arrivals[task] == 0;
    auto lastResult = std::chrono::steady_clock::now();
    while (missing > 0) {
        try {
            kelo::KeloSmartPtr<kelo::EnumItems> fetched(
                session.fetchTaskOutput(static_cast<unsigned>(std::min(missing, FETCH_PIECE)), 5));
            kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
            while (fetched->getNext(result)) {
                vorpingOutputMessage output;
                const bool successful = result->isSuccessful();
                if (successful) result->populateTaskOutput(&output);
                const int task = output.getTaskId();
                const bool first = task >= from && task <= to && results.arrivals[task] == 0;
                take(results, task, successful);
                if (first && results.arrivals[task] > 0) --missing;
                lastResult = std::chrono::steady_clock::now();
            }
            // After the whole fetch: its results were received before any
            // kill, so a session manager's kill may give each of them again.
            chaos.killDue(results);
        } catch (const kelo::KeloException& e) {
            say(e, "fetch");
            if (++failures > FAILURES_ALLOWED) return false;
            ::sleep(1);
        }
        if (std::chrono::steady_clock::now() - lastResult > std::chrono::seconds(LONGEST_SILENCE_S)) {
            std::printf("no result for %d s, %d of tasks %d to %d missing\n", LONGEST_SILENCE_S, missing, from, to);
            return false;
        }
    }
    return true;
}

void setDefault(const char* name, const char* value) { ::setenv(name, value, 0); }

}  // namespace

bool prepareChaosProfile(const testing_util::LocalStack& stack) {
    const std::string path = stack.file("profiles/enabled/vorping4.0.xml");
    std::string text = testing_util::readFile(path);
    const std::string blocking = "blockHostOnTimeout=\"true\"";
    const size_t at = text.find(blocking);
    if (at == std::string::npos) {
        std::fprintf(stderr, "%s has no %s\n", path.c_str(), blocking.c_str());
        return false;
    }
    text.replace(at, blocking.size(), "blockHostOnTimeout=\"false\"");
    testing_util::writeFile(path, text);
    return true;
}

int runChaos(testing_util::LocalStack& stack, const std::string& user, const std::string& password,
             const ChaosPlan& plan) {
    std::printf("chaos seed %u: %lld tasks in rounds of %d, %d kills\n", plan.seed, plan.tasks, plan.round, plan.kills);
    // A lost connection holds a call 3 s at most, and the director is asked
    // again every second for five minutes: the client rides out every kill.
    setDefault("KELO_RECONNECTION_WAIT_LIMIT", "3");
    setDefault("KELO_RELOCATED_RECONNECTION_RETRY_LIMIT", "300");
    setDefault("KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL", "1");
    Chaos chaos(stack, plan);
    Results results(plan.tasks);
    Reading warm, last;
    bool good = true;
    int failures = 0;
    int readings = 0;
    try {
        kelo::initialize();
        print(0, "start", settledReading(stack));
        kelo::DefaultSecurityCallback security(user.c_str(), password.c_str());
        kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect("vorping4.0", &security));
        kelo::SessionCreationAttributes attributes;
        attributes.setSessionName("bench_soak chaos");
        attributes.setSessionType(RECOVERABLE);
        attributes.setSessionFlags(SEND_WAITS_AND_QUEUED_FETCH);
        kelo::KeloSmartPtr<kelo::Session> session(connection->createSession(attributes));
        long long nextReading = plan.every;
        for (long long from = 1; from <= plan.tasks && good;) {
            const int to = static_cast<int>(std::min(plan.tasks, from + plan.round - 1));
            for (int task = static_cast<int>(from); task <= to && good; ++task)
                good = send(*session, results, chaos, task, failures);
            good = good && fetchRound(*session, results, chaos, static_cast<int>(from), to, failures);
            from = to + 1;
            if (to < nextReading && to < plan.tasks) continue;
            nextReading += plan.every;
            last = settledReading(stack);
            const bool warmingUp = ++readings == 1;
            if (warmingUp) warm = last;
            print(to, to >= plan.tasks ? "end" : warmingUp ? "warm-up" : "", last);
        }
        // Redeliveries still on their way once the last round is in.
        try {
            kelo::KeloSmartPtr<kelo::EnumItems> late(session->fetchTaskOutput(1000, 0));
            kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
            while (late->getNext(result)) {
                vorpingOutputMessage output;
                const bool successful = result->isSuccessful();
                if (successful) result->populateTaskOutput(&output);
                take(results, output.getTaskId(), successful);
            }
        } catch (const kelo::KeloException& e) {
            say(e, "fetch");
        }
        session->close(1);
        kelo::uninitialize();
    } catch (const kelo::KeloException& e) {
        std::fprintf(stderr, "client failure: %s\n", e.what());
        good = false;
    }
    const long long lost = plan.tasks - results.distinct;
    std::printf("\nchaos seed %u: %lld tasks, %lld results in %.0f s; %zu kills done; %d calls failed\n", plan.seed,
                plan.tasks, results.received, chaos.seconds(), chaos.killsDone(), failures);
    std::printf("lost %lld, doubled %lld, redelivered after a session manager's kill %lld, "
                "again after a resend %lld, failed %lld, outside %lld\n",
                lost, results.doubled, results.redelivered, results.resent, results.failed, results.outside);
    // Each start after a kill reads back what was unconfirmed then: a count
    // that grows from kill to kill is tasks kept for good.
    std::string records;
    for (int count : stack.journalTaskRecordsRead()) records += (records.empty() ? "" : ", ") + std::to_string(count);
    std::printf("task records read from the journal at each session manager's start: %s\n",
                records.empty() ? "-" : records.c_str());
    good = good && lost == 0 && results.doubled == 0 && results.failed == 0 && results.outside == 0;
    if (readings < 2) {
        std::printf("no reading after the warm-up: run more tasks\n");
        return 1;
    }
    double worstGrowth = 0;
    const bool countsKept = compare(warm, last, worstGrowth, true);
    std::printf("every task back, none twice beyond the allowed redeliveries: %s\n", good ? "yes" : "no");
    return good && countsKept ? 0 : 1;
}

}  // namespace bench
