#ifndef MESSAGING_AIO_COMPLETIONENGINE_H
#define MESSAGING_AIO_COMPLETIONENGINE_H

#include "common/sync/BriefSpinWait.h"
#include "common/sync/CacheLine.h"
#include "common/sync/FutexMutex.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

struct epoll_event;

// The completion engine the TCP and SSL drivers run on (linux-platform.md,
// "Network"): non-blocking sockets on one epoll set, a pool of worker threads
// that deliver completions (accept, connect, read exactly n bytes, gathered
// write), timers, and cancellation reported as aborted (ECANCELED, which the
// drivers turn into -995). Every completion and every timer expiry runs on a
// worker thread, never while the engine holds a lock of its own, except the
// completions a thread keeps in a CallerCompletions scope.
//
// Engine results are 0 or a positive Linux errno; a read that met the end of
// the stream completes with END_OF_STREAM.
namespace aio {

class AsyncSocket;
struct LocalQueue;

const int END_OF_STREAM = -1;

// Receives the completions of the operations started with it. The starter
// keeps the handler alive until the operation's completion has returned.
class IoHandler {
public:
    virtual void readDone(AsyncSocket* socket, int err, size_t bytes);
    virtual void writeDone(AsyncSocket* socket, int err, size_t bytes);
    // newFd is the accepted socket (non-blocking, close-on-exec) when err is 0.
    virtual void acceptDone(AsyncSocket* socket, int err, int newFd);
    virtual void connectDone(AsyncSocket* socket, int err);

protected:
    virtual ~IoHandler() = default;
};

class TimerHandler {
public:
    virtual void timerExpired(long timerId, const void* act) = 0;

protected:
    virtual ~TimerHandler() = default;
};

// Work posted to run on a worker thread; the poster keeps it alive until run.
class Task {
public:
    virtual void runTask(intptr_t arg) = 0;

protected:
    virtual ~Task() = default;
};

// One completion waiting to be delivered.
struct Completion {
    enum Kind : uint8_t { READ, WRITE, ACCEPT, CONNECT, TASK };
    AsyncSocket* socket = nullptr;  // holds one reference (I/O kinds)
    void* target = nullptr;         // IoHandler* or Task*
    Kind kind = TASK;
    int err = 0;
    intptr_t value = 0;             // bytes, the accepted descriptor or the task's argument
};

class CompletionEngine {
public:
    // A worker about to sleep in the epoll set with nothing of its own
    // first looks for events and posted completions a moment, by the spin
    // setting (one worker of the engine at a time; see awaitEvents).
    CompletionEngine();
    // With the longest spin and the look for an idle processor given (tests).
    CompletionEngine(uint32_t longestSpinNs, bool (*processorIdle)());
    // Whether some processor is idle, by the engine's look (the spin's).
    bool processorIdle() const { return processorIdle_(); }
    ~CompletionEngine();  // stops the engine when it still runs
    CompletionEngine(const CompletionEngine&) = delete;
    CompletionEngine& operator=(const CompletionEngine&) = delete;

    // Makes the epoll set and starts the workers; returns when every worker
    // runs. 0, or an errno value (the engine is then unusable).
    int start(int threads);
    // Aborts every operation of every registered socket, lets the workers
    // deliver what is pending, and joins them. Idempotent.
    void stop();

    int threadCount() const { return threadCount_; }
    int runningWorkers() const { return running_.load(); }
    bool isWorkerThread() const;
    // Whether the calling thread is a worker of any engine.
    static bool onAnyWorkerThread();
    // Whether a worker is looking for work before it sleeps (tests).
    bool workerSpinning() const { return spinning_.load(); }

    // A one-shot timer: timerExpired(id, act) after delayMs. The id (>= 1),
    // or -1 with errno set.
    long scheduleTimer(TimerHandler* handler, const void* act, int64_t delayMs);
    // 1 when the timer was removed before it fired, 0 when it is gone (fired,
    // firing, cancelled or never known).
    int cancelTimer(long timerId);

    // Runs task->runTask(arg) on a worker thread.
    void postTask(Task* task, intptr_t arg);
    // Delivers a completion on a worker thread: on this very worker after the
    // current callback when called from a worker, else through the queue.
    void post(const Completion& completion);

    // Socket registration (AsyncSocket only). A socket's events are one-shot:
    // an event disarms the registration until the socket asks again for the
    // readiness it waits for, so that bytes arriving while one worker reads a
    // socket do not wake other workers only to find that socket busy. An arm
    // checks the socket's state at once, so readiness that came before it is
    // not missed; hang-ups and errors come with any armed interest. A socket
    // armed without oneShot gets edge-triggered events until armed again.
    // 0 or errno.
    int registerSocket(AsyncSocket* socket, int fd, uint32_t& generation, bool readable, bool writable);
    int arm(int fd, uint32_t generation, bool readable, bool writable, bool oneShot);
    // Forgets the socket and takes fd out of the epoll set; called with fd
    // still open, right before it is closed.
    void unregisterSocket(int fd, uint32_t generation);

private:
    friend class CallerCompletions;

    struct RegEntry {
        uint32_t generation = 0;
        AsyncSocket* socket = nullptr;  // one reference
    };
    struct TimerEntry {
        TimerHandler* handler;
        const void* act;
        int64_t deadline;
    };

    void workerMain();
    // Waits for events with nothing of this worker's own to run: the
    // epoll_wait result, after a spin when no other worker spins.
    int awaitEvents(briefspin::SpinWait& spin, LocalQueue& local, epoll_event* events, int capacity);
    int spinForEvents(epoll_event* events, int capacity, uint32_t budgetNs);
    void wakeAWorker();
    static void dispatch(const Completion& completion);
    // The worker's own queue is passed in: its thread is known, and each
    // look-up of the thread's storage is a call in a shared library.
    void runLocal(LocalQueue& local, size_t budget);
    void shareSurplus(LocalQueue& local);
    void drainQueue(LocalQueue& local);
    void onTimerFd();
    void armTimerLocked(int64_t deadline);

    int epfd_ = -1;
    int wakeFd_ = -1;
    int stopFd_ = -1;
    int timerFd_ = -1;
    int threadCount_ = 0;
    std::vector<std::thread> workers_;
    std::atomic<int> running_{0};
    std::mutex startLock_;
    std::condition_variable startCond_;
    bool started_ = false;
    bool stopped_ = false;
    std::atomic<bool> stopRequested_{false};

    // Held for a few moves of the queue and the registry, once per event or
    // post: in line, not the C library's call.
    tranzo::FutexMutex queueLock_;
    std::vector<Completion> queue_;
    // Whether queue_ holds anything, for the spinner's look without the
    // lock; changed under queueLock_.
    alignas(tranzo::CACHE_LINE) std::atomic<bool> queued_{false};
    // Held by the one worker that spins. A post that finds it held writes no
    // wake-up: the holder looks at the queue again after it lets go (the two
    // stores and loads are sequentially consistent, so one side always sees
    // the other's).
    alignas(tranzo::CACHE_LINE) std::atomic<bool> spinning_{false};
    // What each worker's own spins start from.
    uint32_t longestSpinNs_;
    bool (*processorIdle_)();

    tranzo::FutexMutex regLock_;
    std::vector<RegEntry> registry_;
    uint32_t nextGeneration_ = 1;
    bool stopping_ = false;

    std::mutex timerLock_;
    std::map<long, TimerEntry> timers_;
    std::set<std::pair<int64_t, long>> timerQueue_;
    long nextTimerId_ = 1;
    int64_t armedDeadline_ = INT64_MAX;
};

// A scope on a thread that is none of the engines' workers. A write started
// in it that finishes at once and without error keeps its completion here,
// instead of handing it to a worker (an eventfd write and a worker's wake-up
// each); the completions run on this thread, in order, when the outermost
// scope ends, and so do those of the writes they finish at once in turn, up
// to a bound beyond which the rest go to the workers. A write's completion
// then costs no wake-up, and a thread that waits for it after the scope
// finds it done.
//
// Open one only where its end is a point at which the thread holds no lock a
// completion handler may take (running them inside the call that started the
// write would deadlock on the caller's own locks), and never around code
// that waits for such a completion: a kept completion runs at the scope's end,
// not before. Keep it short, too: until then a kept write's socket counts as
// busy, and other threads' sends on its channel queue behind it. Aborts,
// failures, reads and writes that had to wait still complete on the workers.
// On a worker thread a scope does nothing: there completions already run
// right after the current callback, and so do those of writes it makes at
// once on another engine's sockets.
class CallerCompletions {
public:
    CallerCompletions();
    ~CallerCompletions();
    CallerCompletions(const CallerCompletions&) = delete;
    CallerCompletions& operator=(const CallerCompletions&) = delete;

    // True when the completion (of a socket's write) was kept by this
    // thread's open scope.
    static bool keep(const Completion& completion);

private:
    // The thread's state when this is the outermost scope, else null.
    void* thread_ = nullptr;
    // Whether a completion was kept in this scope.
    bool kept_ = false;
};

// Monotonic clock in nanoseconds.
int64_t monotonicNs();

}  // namespace aio

#endif
