// The resource manager's task road with in-process doubles: a policy that
// always has the next task, sessions that take every result, instance
// managers that take every task at once. One cycle routes one result
// (ARM::onResult) and sends the next task to that instance manager; 64
// instance managers are driven from 1 and from 8 threads while a boundary
// level change takes the manager's state lock for writing every millisecond.
//
//   bench_arm_task_road [--quick]
//
// Aim: a cycle under 10 us with 8 threads, and the writer never waiting
// 50 ms for its lock. A benchmark, not a test: it prints figures and never
// fails on them.
#include "servers/ork/arm/ARM.h"
#include "servers/ork/tests/ARMTestAccess.h"
#include "profile/ApplicationProfile.h"
#include "bench/BenchLogging.h"
#include "bench/BenchOptions.h"
#include "servers/ork/sessions/OrkOutput.h"
#include "servers/ork/tests/SessionDoubles.h"
#include "servers/ork/tests/TaskDoubles.h"
#include "messaging/wire/VorActionsInfo.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TEPS = 64;

// An instance manager that takes every task and keeps nothing, with the
// task its session gives it next.
class BenchTep : public sessiontest::FakeTep {
public:
    BenchTep(const char* id, const Ref<ITask>& next) : FakeTep(id, "h1", 1), next(next) {}
    int32_t enqueueTaskRequest(uint32_t, const Ref<ITask>&) override { return 0; }
    Ref<ITask> next;
};

// Hands each instance manager its own task again and again, without a lock.
class BenchPolicy : public IPolicy {
public:
    void init(Ref<IARM>) override {}
    void destory() override {}
    void addResource(Ref<IVorTep>) override {}
    bool removeResource(Ref<IVorTep>, bool& suspendPending, bool) override {
        suspendPending = false;
        return true;
    }
    void returnResources(std::vector<Ref<IVorTep>>) override {}
    void onContextRemoved(Ref<IVorTep>) override {}
    void addSession(Ref<ISSN>) override {}
    void removeSession(Ref<ISSN>) override {}
    bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) override {
        task = static_cast<BenchTep*>(tep.get())->next;
        session = task->getSession();
        return true;
    }
    void onMoreTask(const Ref<ISSN>&) override {}
};

// The memory element whose events move the boundary level.
class MemoryElement : public boundaryManager::IBoundaryElement {
public:
    int32_t getName(ACE_CString* name) override {
        if (name) *name = "AvailableMemory";
        return 0;
    }
    int32_t getMin(double* value) override { return fill(value); }
    int32_t getMax(double* value) override { return fill(value); }
    int32_t getCurrent(double* value) override { return fill(value); }
    int32_t getConfigString(const ACE_CString&, ACE_CString*) override { return -1; }

private:
    static int32_t fill(double* value) {
        if (value) *value = 0;
        return 0;
    }
};

struct Figures {
    double microsPerCycle;
    double writerMaxMillis;
    double writerMeanMillis;
    long writerChanges;
};

Figures run(ARM& arm, const std::vector<Ref<BenchTep>>& teps, int threads, long cyclesPerThread) {
    std::atomic<bool> stop{false};
    double writerMax = 0;
    double writerTotal = 0;
    long writerChanges = 0;
    std::thread writer([&] {
        MemoryElement element;
        int32_t event = 3;  // severe, then normal, and so on: each changes the level
        while (!stop.load()) {
            const Clock::time_point start = Clock::now();
            arm.onEventTriggered(event, &element);
            const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            writerMax = std::max(writerMax, waited);
            writerTotal += waited;
            ++writerChanges;
            event = event == 3 ? 1 : 3;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> workers;
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const VorActionsInfo decision(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_INVOKE, 0);
            VorActionsInfo perCall(decision);
            for (long cycle = 0; cycle < cyclesPerThread; ++cycle) {
                const Ref<BenchTep>& tep = teps[static_cast<size_t>((t + cycle * threads) % TEPS)];
                Output output(tep->next, nullptr);
                arm.onResult(0, Ref<IVorTep>(tep.get()), 1, &output, &perCall);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    stop = true;
    writer.join();
    return Figures{elapsed / static_cast<double>(cyclesPerThread), writerMax,
                   writerChanges ? writerTotal / static_cast<double>(writerChanges) : 0.0, writerChanges};
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::quickRun(argc, argv,
                                       "bench_arm_task_road [--quick]\n"
                                       "  Result routing and next-task dispatch through the resource manager.\n");
    bench::logToStandardError();
    Ref<ApplicationProfile> profile(new ApplicationProfile());
    Ref<ARM> arm(new ARM(Ref<IApplicationProfile>(profile.get())));
    BenchPolicy policy;
    ARMTestAccess::replacePolicy(*arm, &policy);

    std::vector<Ref<tasktest::FakeSession>> sessions;
    for (uint32_t id = 1; id <= 8; ++id) sessions.emplace_back(new tasktest::FakeSession(id, false));
    std::vector<Ref<BenchTep>> teps;
    for (int i = 0; i < TEPS; ++i) {
        const std::string id = "t" + std::to_string(i);
        Ref<ITask> task = sessiontest::makeTask(Ref<ISSN>(sessions[static_cast<size_t>(i) % 8].get()),
                                                static_cast<VorTaskId>(i + 1), TaskRunning);
        teps.emplace_back(new BenchTep(id.c_str(), task));
    }

    const long cycles = quick ? 20000 : 400000;
    std::printf("ARM task road: one result routed and the next task sent per cycle, %d instance managers\n", TEPS);
    for (int threads : {1, 8}) {
        const Figures figures = run(*arm, teps, threads, cycles / threads);
        std::printf("  %d thread(s): %.2f us per cycle; boundary writer: %ld changes, wait mean %.3f ms, max %.3f ms\n",
                    threads, figures.microsPerCycle, figures.writerChanges, figures.writerMeanMillis,
                    figures.writerMaxMillis);
    }
    std::printf("  aims: under 10 us per cycle with 8 threads; writer's wait under 50 ms\n");
    ARMTestAccess::replacePolicy(*arm, nullptr);
    for (Ref<BenchTep>& tep : teps) tep->next = Ref<ITask>();
    return 0;
}
