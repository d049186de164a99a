#include "messaging/aio/CompletionEngine.h"

#include "messaging/aio/AsyncSocket.h"
#include "common/sync/BriefSpinWait.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace aio {

// A worker's own completions, in order.
struct LocalQueue {
    std::vector<Completion> items;
    size_t next = 0;
    bool empty() const { return next == items.size(); }
};

namespace {

// Tags of the engine's own descriptors in the epoll data (generation 0 is
// never given to a socket).
const uint64_t TAG_WAKE = 0xffffffff00000000ull | 1u;
const uint64_t TAG_STOP = 0xffffffff00000000ull | 2u;
const uint64_t TAG_TIMER = 0xffffffff00000000ull | 3u;
const int MAX_EVENTS = 64;

// What the engine knows of this thread, in one place: constant-initialized
// and trivially destroyed, so that reaching all of it is one look-up of the
// thread's storage (in a shared library, a call), without the guard of a
// variable that registers a destructor.
struct ThisThread {
    CompletionEngine* engine = nullptr;  // the engine this thread is a worker of
    LocalQueue* local = nullptr;         // that worker's own queue
    // The outermost CallerCompletions scope open on this thread, and what it
    // keeps (the list keeps its room from one scope to the next; made at the
    // first keep and freed with the thread by KeptList).
    CallerCompletions* caller = nullptr;
    std::vector<Completion>* kept = nullptr;
};
thread_local ThisThread tl_this;

// Owns the thread's kept list; reached only when the list is made.
struct KeptList {
    std::vector<Completion> list;
    KeptList() { tl_this.kept = &list; }
    ~KeptList() { tl_this.kept = nullptr; }
};

std::vector<Completion>& keptList(ThisThread& self) {
    if (!self.kept) {
        static thread_local KeptList owner;
        (void)owner;
    }
    return *self.kept;
}

}  // namespace

int64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void IoHandler::readDone(AsyncSocket*, int, size_t) {}
void IoHandler::writeDone(AsyncSocket*, int, size_t) {}
void IoHandler::acceptDone(AsyncSocket*, int err, int newFd) {
    if (err == 0 && newFd >= 0) ::close(newFd);
}
void IoHandler::connectDone(AsyncSocket*, int) {}

CompletionEngine::CompletionEngine() : CompletionEngine(briefspin::longestSpinNs(), &briefspin::processorIdle) {}

CompletionEngine::CompletionEngine(uint32_t longestSpinNs, bool (*processorIdle)())
    : longestSpinNs_(longestSpinNs), processorIdle_(processorIdle) {}

CompletionEngine::~CompletionEngine() {
    stop();
    for (int fd : {epfd_, wakeFd_, stopFd_, timerFd_})
        if (fd >= 0) ::close(fd);
}

int CompletionEngine::start(int threads) {
    if (threads < 1) threads = 1;
    epfd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epfd_ < 0) return errno;
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (wakeFd_ < 0 || stopFd_ < 0 || timerFd_ < 0) return errno;

    epoll_event ev{};
    // The wake-up and timer descriptors are edge-triggered so that one event
    // wakes one worker; the stop descriptor is level-triggered and never
    // read, so that it wakes every worker.
    ev.events = EPOLLIN | EPOLLET;
    ev.data.u64 = TAG_WAKE;
    if (epoll_ctl(epfd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) return errno;
    ev.data.u64 = TAG_TIMER;
    if (epoll_ctl(epfd_, EPOLL_CTL_ADD, timerFd_, &ev) != 0) return errno;
    ev.events = EPOLLIN;
    ev.data.u64 = TAG_STOP;
    if (epoll_ctl(epfd_, EPOLL_CTL_ADD, stopFd_, &ev) != 0) return errno;

    threadCount_ = threads;
    try {
        for (int i = 0; i < threads; ++i) workers_.emplace_back(&CompletionEngine::workerMain, this);
    } catch (const std::system_error& e) {
        int err = e.code().value() > 0 ? e.code().value() : EAGAIN;
        stop();
        return err;
    }
    // The start barrier: every worker runs before start returns.
    std::unique_lock<std::mutex> guard(startLock_);
    startCond_.wait(guard, [this] { return running_.load() == threadCount_; });
    started_ = true;
    return 0;
}

void CompletionEngine::stop() {
    {
        std::lock_guard<std::mutex> guard(startLock_);
        if (stopped_) return;
        stopped_ = true;
    }
    stopRequested_.store(true);
    // No new registrations; abort everything registered.
    std::vector<AsyncSocket*> sockets;
    {
        std::lock_guard<tranzo::FutexMutex> guard(regLock_);
        stopping_ = true;
        for (RegEntry& e : registry_)
            if (e.socket) {
                e.socket->incRef();
                sockets.push_back(e.socket);
            }
    }
    for (AsyncSocket* s : sockets) {
        s->close();
        if (s->decRef() == 0) delete s;
    }
    // Workers deliver what is queued, then leave.
    if (stopFd_ >= 0) {
        uint64_t one = 1;
        ssize_t r = ::write(stopFd_, &one, sizeof(one));
        (void)r;
    }
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    workers_.clear();
    // Whatever is still queued has no worker left; release what it holds.
    std::vector<Completion> rest;
    {
        std::lock_guard<tranzo::FutexMutex> guard(queueLock_);
        rest.swap(queue_);
        queued_.store(false);
    }
    for (Completion& c : rest) {
        if (c.kind == Completion::ACCEPT && c.err == 0 && c.value >= 0) ::close(static_cast<int>(c.value));
        if (c.socket && c.socket->decRef() == 0) delete c.socket;
    }
    std::lock_guard<std::mutex> guard(timerLock_);
    timers_.clear();
    timerQueue_.clear();
}

bool CompletionEngine::isWorkerThread() const { return tl_this.engine == this; }

bool CompletionEngine::onAnyWorkerThread() { return tl_this.engine != nullptr; }

namespace {

// Completions a worker runs before it looks at the epoll set again: a chain
// of completions that start operations that finish at once (a sender whose
// writes never block) must not starve the other sockets' events.
const size_t RUN_BUDGET = 64;

}  // namespace

void CompletionEngine::workerMain() {
    LocalQueue local;
    briefspin::SpinWait spin(longestSpinNs_, processorIdle_);
    ThisThread& self = tl_this;
    self.engine = this;
    self.local = &local;
    {
        std::lock_guard<std::mutex> guard(startLock_);
        running_.fetch_add(1);
    }
    startCond_.notify_all();

    epoll_event events[MAX_EVENTS];
    bool stop = false;
    while (!stop) {
        int n = local.empty() ? awaitEvents(spin, local, events, MAX_EVENTS) : epoll_wait(epfd_, events, MAX_EVENTS, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            uint64_t data = events[i].data.u64;
            if (data == TAG_WAKE) {
                uint64_t count;
                ssize_t r = ::read(wakeFd_, &count, sizeof(count));
                (void)r;
                drainQueue(local);
            } else if (data == TAG_TIMER) {
                onTimerFd();
            } else if (data == TAG_STOP) {
                stop = true;
            } else {
                int fd = static_cast<int>(data & 0xffffffffu);
                uint32_t generation = static_cast<uint32_t>(data >> 32);
                AsyncSocket* socket = nullptr;
                {
                    std::lock_guard<tranzo::FutexMutex> guard(regLock_);
                    if (fd >= 0 && static_cast<size_t>(fd) < registry_.size() &&
                        registry_[fd].generation == generation && registry_[fd].socket) {
                        socket = registry_[fd].socket;
                        socket->incRef();
                    }
                }
                // An event of a socket closed meanwhile is dropped.
                if (socket) {
                    socket->onEvents(events[i].events);
                    if (socket->decRef() == 0) delete socket;
                }
            }
        }
        shareSurplus(local);
        runLocal(local, RUN_BUDGET);
    }
    // Deliver what is left before leaving: the queue may hold the aborts of
    // the sockets that stop() closed.
    drainQueue(local);
    runLocal(local, SIZE_MAX);
    self.local = nullptr;
    self.engine = nullptr;
    running_.fetch_sub(1);
}

// A worker that sleeps in epoll_wait costs the next event a wake-up (a
// context switch, and on a virtual machine tens of microseconds), and the
// thread that posts to it an eventfd write. So one worker at a time first
// looks a moment at the shared queue and, every few microseconds, with an
// epoll_wait call that returns at once; the others sleep in the set as before, and serve what comes
// while the spinner runs what it found. The spinner lets go before it runs
// anything, so a completion that a callback waits for never waits for that
// callback.
int CompletionEngine::awaitEvents(briefspin::SpinWait& spin, LocalQueue& local, epoll_event* events, int capacity) {
    if (longestSpinNs_ == 0 || spinning_.load(std::memory_order_relaxed) || spinning_.exchange(true))
        return epoll_wait(epfd_, events, capacity, -1);
    const uint32_t budget = spin.begin();
    int n = budget == 0 ? 0 : spinForEvents(events, capacity, budget);
    spinning_.store(false);
    // A post that saw the spinner wrote no wake-up: take what it queued.
    if (queued_.load()) drainQueue(local);
    if (n != 0 || !local.empty()) {
        if (budget != 0 && n >= 0) spin.found();
        return n;
    }
    n = epoll_wait(epfd_, events, capacity, -1);
    spin.woke(n > 0);
    return n;
}

// Under the spinner's hold: events (their count, or -1 with errno), or 0
// when the queue got something or the time ran out.
int CompletionEngine::spinForEvents(epoll_event* events, int capacity, uint32_t budgetNs) {
    // The queue is looked at without a system call, the epoll set every few
    // microseconds: a look in a tight loop would cost a spin of 50 us a
    // hundred system calls, for a socket event a wake-up would bring tens of
    // microseconds late anyway.
    const uint64_t EPOLL_LOOK_EVERY_NS = 4000;
    const uint64_t start = briefspin::nowNs();
    uint64_t now = start;
    uint64_t nextLook = start;
    for (;;) {
        if (queued_.load()) return 0;
        if (now >= nextLook) {
            const int n = epoll_wait(epfd_, events, capacity, 0);
            if (n != 0) return n;
            nextLook = now + EPOLL_LOOK_EVERY_NS;
        }
        if (now - start >= budgetNs) return 0;
        briefspin::relax();
        now = briefspin::nowNs();
    }
}

// After a completion went into the empty shared queue: a spinning worker
// will see it (awaitEvents), else the eventfd wakes one.
void CompletionEngine::wakeAWorker() {
    if (spinning_.load()) return;
    uint64_t one = 1;
    ssize_t r = ::write(wakeFd_, &one, sizeof(one));
    (void)r;
}

// Moves the shared queue into this worker's own queue.
void CompletionEngine::drainQueue(LocalQueue& local) {
    std::vector<Completion> batch;
    {
        std::lock_guard<tranzo::FutexMutex> guard(queueLock_);
        if (queue_.empty()) return;
        batch.swap(queue_);
        queued_.store(false);
    }
    local.items.insert(local.items.end(), batch.begin(), batch.end());
}

// Hands the completions beyond this worker's next two budgets to the shared
// queue, where idle workers take them. A socket has at most one read-side and
// one write-side completion waiting, so no completion overtakes another of
// its own direction.
void CompletionEngine::shareSurplus(LocalQueue& local) {
    size_t keep = local.next + 2 * RUN_BUDGET;
    if (local.items.size() <= keep) return;
    bool wake;
    {
        std::lock_guard<tranzo::FutexMutex> guard(queueLock_);
        wake = queue_.empty();
        queue_.insert(queue_.end(), local.items.begin() + static_cast<std::ptrdiff_t>(keep), local.items.end());
        queued_.store(true);
    }
    local.items.resize(keep);
    if (wake) wakeAWorker();
}

// Runs up to budget completions of this worker's queue, in order (and, with
// an unlimited budget, the ones they add).
void CompletionEngine::runLocal(LocalQueue& local, size_t budget) {
    size_t ran = 0;
    while (!local.empty() && ran < budget) {
        Completion c = local.items[local.next++];  // a copy: dispatch may append
        dispatch(c);
        ++ran;
    }
    if (local.empty()) {
        local.items.clear();
        local.next = 0;
    } else if (local.next > 1024) {
        local.items.erase(local.items.begin(), local.items.begin() + static_cast<std::ptrdiff_t>(local.next));
        local.next = 0;
    }
}

void CompletionEngine::dispatch(const Completion& c) {
    switch (c.kind) {
    case Completion::READ:
        static_cast<IoHandler*>(c.target)->readDone(c.socket, c.err, static_cast<size_t>(c.value));
        break;
    case Completion::WRITE:
        static_cast<IoHandler*>(c.target)->writeDone(c.socket, c.err, static_cast<size_t>(c.value));
        break;
    case Completion::ACCEPT:
        static_cast<IoHandler*>(c.target)->acceptDone(c.socket, c.err, static_cast<int>(c.value));
        break;
    case Completion::CONNECT:
        static_cast<IoHandler*>(c.target)->connectDone(c.socket, c.err);
        break;
    case Completion::TASK:
        static_cast<Task*>(c.target)->runTask(c.value);
        break;
    }
    if (c.socket && c.socket->decRef() == 0) delete c.socket;
}

void CompletionEngine::post(const Completion& completion) {
    ThisThread& self = tl_this;
    if (self.engine == this) {
        self.local->items.push_back(completion);
        return;
    }
    bool wake;
    {
        std::lock_guard<tranzo::FutexMutex> guard(queueLock_);
        wake = queue_.empty();
        queue_.push_back(completion);
        queued_.store(true);
    }
    if (wake) wakeAWorker();
}

void CompletionEngine::postTask(Task* task, intptr_t arg) {
    Completion c;
    c.kind = Completion::TASK;
    c.target = task;
    c.value = arg;
    post(c);
}

namespace {

epoll_event socketEvent(int fd, uint32_t generation, bool readable, bool writable, bool oneShot) {
    epoll_event ev{};
    ev.events = EPOLLET | (oneShot ? static_cast<uint32_t>(EPOLLONESHOT) : 0u) | (readable ? static_cast<uint32_t>(EPOLLIN | EPOLLRDHUP) : 0u) |
                (writable ? static_cast<uint32_t>(EPOLLOUT) : 0u);
    ev.data.u64 = (static_cast<uint64_t>(generation) << 32) | static_cast<uint32_t>(fd);
    return ev;
}

}  // namespace

int CompletionEngine::registerSocket(AsyncSocket* socket, int fd, uint32_t& generation, bool readable,
                                     bool writable) {
    {
        std::lock_guard<tranzo::FutexMutex> guard(regLock_);
        if (stopping_ || epfd_ < 0) return ESHUTDOWN;
        if (static_cast<size_t>(fd) >= registry_.size()) registry_.resize(static_cast<size_t>(fd) + 64);
        if (registry_[fd].socket) return EEXIST;
        generation = nextGeneration_++;
        if (nextGeneration_ == 0) nextGeneration_ = 1;
        registry_[fd].generation = generation;
        registry_[fd].socket = socket;
        socket->incRef();
    }
    epoll_event ev = socketEvent(fd, generation, readable, writable, true);
    if (epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        int err = errno;
        unregisterSocket(fd, generation);
        return err;
    }
    return 0;
}

int CompletionEngine::arm(int fd, uint32_t generation, bool readable, bool writable, bool oneShot) {
    epoll_event ev = socketEvent(fd, generation, readable, writable, oneShot);
    return epoll_ctl(epfd_, EPOLL_CTL_MOD, fd, &ev) == 0 ? 0 : errno;
}

void CompletionEngine::unregisterSocket(int fd, uint32_t generation) {
    AsyncSocket* socket = nullptr;
    {
        std::lock_guard<tranzo::FutexMutex> guard(regLock_);
        if (fd >= 0 && static_cast<size_t>(fd) < registry_.size() && registry_[fd].generation == generation) {
            socket = registry_[fd].socket;
            registry_[fd].socket = nullptr;
            registry_[fd].generation = 0;
        }
    }
    if (!socket) return;
    // Out of the set before the caller closes the descriptor. A worker that
    // scans the ready list holds the file for a moment; a close meanwhile
    // leaves the last release to that worker, which runs it only when it
    // returns to user space, and a worker that found nothing to report (a
    // disarmed socket) sleeps on instead: the connection stayed open, with
    // no descriptor left to close it. The removal waits for such a scan to
    // end, so that the close releases the file itself. It also drops the
    // registration of a file that another descriptor keeps open.
    epoll_ctl(epfd_, EPOLL_CTL_DEL, fd, nullptr);
    // The caller holds its own reference, so this never deletes it.
    socket->decRef();
}

namespace {

// Completions a scope runs on its thread; the rest of a longer chain goes to
// the workers, so that a chain that never ends cannot hold the thread.
const size_t CALLER_BUDGET = 64;

}  // namespace

CallerCompletions::CallerCompletions() {
    ThisThread& self = tl_this;
    if (self.caller || self.engine) return;
    self.caller = this;
    thread_ = &self;
}

CallerCompletions::~CallerCompletions() {
    if (!thread_) return;
    ThisThread& self = *static_cast<ThisThread*>(thread_);
    // A scope that kept nothing has nothing to run (the list may not exist).
    if (!kept_) {
        self.caller = nullptr;
        return;
    }
    std::vector<Completion>& kept = *self.kept;
    size_t next = 0;
    while (next < kept.size() && next < CALLER_BUDGET) {
        Completion c = kept[next++];  // a copy: the completion may keep more
        CompletionEngine::dispatch(c);
    }
    self.caller = nullptr;
    for (; next < kept.size(); ++next) kept[next].socket->engine()->post(kept[next]);
    kept.clear();
}

bool CallerCompletions::keep(const Completion& completion) {
    if (!completion.socket) return false;
    try {
        // A worker of another engine (a process whose two sides are served by
        // two drivers, writing to one side from a callback of the other) runs
        // the write's completion after its current callback, as it runs its
        // own engine's: handing it over would cost an eventfd write and a
        // wake-up of the socket's engine for nothing. Its own engine's go the
        // usual way.
        ThisThread& self = tl_this;
        if (self.engine) {
            if (self.engine == completion.socket->engine()) return false;
            self.local->items.push_back(completion);
            return true;
        }
        if (!self.caller) return false;
        keptList(self).push_back(completion);
        self.caller->kept_ = true;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

long CompletionEngine::scheduleTimer(TimerHandler* handler, const void* act, int64_t delayMs) {
    if (!handler || timerFd_ < 0) {
        errno = EINVAL;
        return -1;
    }
    if (delayMs < 0) delayMs = 0;
    int64_t deadline = monotonicNs() + delayMs * 1000000LL;
    std::lock_guard<std::mutex> guard(timerLock_);
    if (stopRequested_.load()) {
        errno = ESHUTDOWN;
        return -1;
    }
    long id = nextTimerId_++;
    timers_[id] = TimerEntry{handler, act, deadline};
    timerQueue_.insert(std::make_pair(deadline, id));
    if (deadline < armedDeadline_) armTimerLocked(deadline);
    return id;
}

int CompletionEngine::cancelTimer(long timerId) {
    std::lock_guard<std::mutex> guard(timerLock_);
    auto it = timers_.find(timerId);
    if (it == timers_.end()) return 0;
    timerQueue_.erase(std::make_pair(it->second.deadline, timerId));
    timers_.erase(it);
    return 1;
}

void CompletionEngine::armTimerLocked(int64_t deadline) {
    armedDeadline_ = deadline;
    itimerspec spec{};
    if (deadline != INT64_MAX) {
        spec.it_value.tv_sec = deadline / 1000000000LL;
        spec.it_value.tv_nsec = deadline % 1000000000LL;
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    }
    timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void CompletionEngine::onTimerFd() {
    uint64_t expirations;
    ssize_t r = ::read(timerFd_, &expirations, sizeof(expirations));
    (void)r;
    std::vector<std::pair<long, TimerEntry>> due;
    {
        std::lock_guard<std::mutex> guard(timerLock_);
        int64_t now = monotonicNs();
        while (!timerQueue_.empty() && timerQueue_.begin()->first <= now) {
            long id = timerQueue_.begin()->second;
            timerQueue_.erase(timerQueue_.begin());
            auto it = timers_.find(id);
            if (it != timers_.end()) {
                due.emplace_back(id, it->second);
                timers_.erase(it);
            }
        }
        armTimerLocked(timerQueue_.empty() ? INT64_MAX : timerQueue_.begin()->first);
    }
    for (auto& d : due) d.second.handler->timerExpired(d.first, d.second.act);
}

}  // namespace aio
