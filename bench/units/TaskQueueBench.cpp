// The life of one task in memory: made from a submission with a 1 KiB input,
// queued at the back, taken from the front, its input read (in memory), its
// output set, and dropped. Once on one thread, then on 8 threads sharing one
// queue.
//
//   bench_task_queue [--quick]
//
// Aim: well over 100,000 tasks per second on one thread, and the queue's lock
// not the limit at 8 threads. A benchmark, not a test: it prints figures and
// never fails on them.
#include "servers/ork/contracts/ISSN.h"
#include "servers/ork/sessions/OrkTask.h"
#include "servers/ork/sessions/Queue.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t INPUT_BYTES = 1024;
constexpr size_t OUTPUT_BYTES = 64;

// Runs count tasks through the queue; false when one of them went wrong.
bool runTasks(IQueue& queue, int count, VorTaskId firstId) {
    for (int i = 0; i < count; ++i) {
        TaskSubmission submission;
        submission.input = new ACE_Message_Block(INPUT_BYTES);
        submission.input->wr_ptr(INPUT_BYTES);
        Ref<ITask> task(new Task(&submission, Ref<ISSN>(), 0, 1));
        task->setId(firstId + static_cast<VorTaskId>(i));
        queue.pushBack(task);
        task = Ref<ITask>();

        Ref<ITask> taken;
        if (!queue.takeFront(taken)) return false;
        ACE_Message_Block* input = nullptr;
        if (taken->getInput(input) != 0 || input->total_length() != INPUT_BYTES) return false;
        input->release();
        ACE_Message_Block* output = new ACE_Message_Block(OUTPUT_BYTES);
        output->wr_ptr(OUTPUT_BYTES);
        taken->setOutput(output);
    }
    return true;
}

// Tasks per second of threads threads running perThread tasks each, over one
// shared queue or over a queue each.
double tasksPerSecond(int threads, int perThread, bool shared = true) {
    std::vector<Ref<IQueue>> queues;
    for (int t = 0; t < (shared ? 1 : threads); ++t) queues.emplace_back(new Queue());
    std::vector<std::thread> workers;
    std::vector<char> ok(static_cast<size_t>(threads), 0);
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            IQueue& queue = *queues[shared ? 0 : static_cast<size_t>(t)];
            ok[static_cast<size_t>(t)] = runTasks(queue, perThread, static_cast<VorTaskId>(t * perThread + 1));
        });
    for (std::thread& worker : workers) worker.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (char good : ok)
        if (!good) {
            std::fprintf(stderr, "bench_task_queue: a task was lost or its input was wrong\n");
            return 0;
        }
    return threads * perThread / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // The task's traces are off, as in a daemon without DEBUG.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    const int perThread = quick ? 20000 : 200000;

    tasksPerSecond(1, perThread / 10);  // warm-up
    const double one = tasksPerSecond(1, perThread);
    const double eight = tasksPerSecond(8, perThread);
    // The same work without the shared lock: what 8 threads reach when the queue is not shared.
    const double apart = tasksPerSecond(8, perThread, false);
    std::printf("task life (1 KiB input), 1 thread:            %10.0f tasks/s\n", one);
    std::printf("task life (1 KiB input), 8 threads, 1 queue:  %10.0f tasks/s (%.2fx one thread)\n", eight,
                one > 0 ? eight / one : 0.0);
    std::printf("task life (1 KiB input), 8 threads, 8 queues: %10.0f tasks/s (%.2fx one thread; %u cores)\n",
                apart, one > 0 ? apart / one : 0.0, std::thread::hardware_concurrency());
    return one > 0 && eight > 0 && apart > 0 ? 0 : 1;
}
