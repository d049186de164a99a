#include "bench/stack/RoadFloor.h"

#include "bench/calls/RawLoopback.h"

#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace bench {

namespace floorroad {

// A queue between two threads; its consumer sleeps until something comes.
template <class T>
class HandOff {
public:
    void push(T value) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            queue_.push_back(value);
        }
        ready_.notify_one();
    }
    // false once closed and empty.
    bool pop(T& value) {
        std::unique_lock<std::mutex> hold(lock_);
        ready_.wait(hold, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty()) return false;
        value = queue_.front();
        queue_.pop_front();
        return true;
    }
    // Everything queued, waiting for at least one; 0 once closed and empty.
    size_t popAll(std::vector<T>& values) {
        std::unique_lock<std::mutex> hold(lock_);
        ready_.wait(hold, [&] { return !queue_.empty() || closed_; });
        values.assign(queue_.begin(), queue_.end());
        queue_.clear();
        return values.size();
    }
    void close() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            closed_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<T> queue_;
    bool closed_ = false;
};

}  // namespace floorroad

namespace {

using floorroad::HandOff;

using Clock = std::chrono::steady_clock;

enum Kind : uint8_t { INPUT = 1, ACCEPTED = 2, RESULT = 3, CONFIRMED = 4 };
// About the size of the session manager's answer to a submission.
const size_t ACCEPTANCE_BYTES = 64;
// About the size of the client's confirmation of the results of one fetch:
// a call's header and the list of their task numbers.
size_t confirmationBytes(size_t results) { return 16 + 4 * results; }
// The results the stack's bench asks for in one fetch at throughput.
const int FETCH_COUNT = 1000;
// A frame: its length (of what follows), its kind, the task's number, a body.
const size_t HEADER = 4 + 1 + 4;

struct Frame {
    uint8_t kind = 0;
    uint32_t task = 0;
};

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The frames of these tasks in one write, each with a body of size bytes.
bool writeFrames(int fd, Kind kind, const uint32_t* tasks, size_t count, size_t size) {
    thread_local std::vector<char> buffer;
    buffer.assign(count * (HEADER + size), 0);
    for (size_t i = 0; i < count; ++i) {
        char* at = buffer.data() + i * (HEADER + size);
        const uint32_t length = static_cast<uint32_t>(1 + 4 + size);
        std::memcpy(at, &length, 4);
        at[4] = static_cast<char>(kind);
        std::memcpy(at + 5, &tasks[i], 4);
    }
    return writeAll(fd, buffer.data(), buffer.size());
}

bool writeFrame(int fd, Kind kind, uint32_t task, size_t size) { return writeFrames(fd, kind, &task, 1, size); }

// Frames read from a socket into a buffer, many per read when they are there.
class FrameReader {
public:
    explicit FrameReader(int fd) : fd_(fd), buffer_(64 * 1024) {}

    // The next whole frame of what was read, if there is one.
    bool take(Frame& frame) {
        if (end_ - start_ < 4) return false;
        uint32_t length = 0;
        std::memcpy(&length, buffer_.data() + start_, 4);
        if (end_ - start_ < 4 + length) {
            if (4 + length > buffer_.size()) buffer_.resize(4 + length);
            return false;
        }
        frame.kind = static_cast<uint8_t>(buffer_[start_ + 4]);
        std::memcpy(&frame.task, buffer_.data() + start_ + 5, 4);
        start_ += 4 + length;
        return true;
    }
    // One read: its count, 0 at the end, -1 on an error (EAGAIN when nothing
    // was there and flags asked not to wait).
    ssize_t readMore(int flags) {
        if (start_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        ssize_t r;
        do r = ::recv(fd_, buffer_.data() + end_, buffer_.size() - end_, flags);
        while (r < 0 && errno == EINTR);
        if (r > 0) end_ += static_cast<size_t>(r);
        return r;
    }
    // The next frame, waiting for it; false at the end.
    bool next(Frame& frame) {
        while (!take(frame))
            if (readMore(0) <= 0) return false;
        return true;
    }

private:
    int fd_;
    std::vector<char> buffer_;
    size_t start_ = 0, end_ = 0;
};

// The service: its reading thread hands each task to its service thread,
// which writes the result.
void runService(int fd, const RoadShape& shape) {
    HandOff<uint32_t> tasks;
    std::thread serviceThread([&] {
        uint32_t task;
        while (tasks.pop(task))
            if (!writeFrame(fd, RESULT, task, shape.payload)) break;
    });
    FrameReader reader(fd);
    Frame frame;
    while (reader.next(frame)) tasks.push(frame.task);
    tasks.close();
    serviceThread.join();
}

// The instance manager: its reading thread hands each task to the broker,
// which writes it to the service, waits in a read for the result and writes
// that to the session manager.
void runInstanceManager(int up, int service, const RoadShape& shape) {
    HandOff<uint32_t> tasks;
    std::thread broker([&] {
        FrameReader answers(service);
        uint32_t task;
        Frame result;
        while (tasks.pop(task)) {
            if (!writeFrame(service, INPUT, task, shape.payload) || !answers.next(result) ||
                !writeFrame(up, RESULT, result.task, shape.payload))
                break;
        }
    });
    FrameReader reader(up);
    Frame frame;
    while (reader.next(frame)) tasks.push(frame.task);
    tasks.close();
    ::shutdown(service, SHUT_RDWR);
    broker.join();
}

// The session manager: messaging workers on an epoll set read the client's
// inputs and the instance managers' results; a result tops its instance
// manager up from the waiting tasks on the worker that read it. With
// releaseIdle, an instance manager left with nothing is let go to the back
// of the free list, and a task that comes while one is free wakes the
// scheduling thread, which binds them from the front: like the default
// policy, a synchronous client's tasks go round every instance manager.
class SessionManager {
public:
    static const int WORKERS = 4;

    SessionManager(int client, std::vector<int> teps, const RoadShape& shape)
        : client_(client), teps_(std::move(teps)), shape_(shape), held_(teps_.size(), 0) {
        for (size_t i = 0; i < teps_.size(); ++i) {
            tepWrites_.push_back(std::make_unique<std::mutex>());
            if (shape.releaseIdle) free_.push_back(i);
        }
    }

    void run() {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        readers_.push_back(std::make_unique<FrameReader>(client_));
        arm(0, EPOLL_CTL_ADD);
        for (size_t i = 0; i < teps_.size(); ++i) {
            readers_.push_back(std::make_unique<FrameReader>(teps_[i]));
            arm(static_cast<uint32_t>(i + 1), EPOLL_CTL_ADD);
        }
        std::thread scheduler([this] { schedule(); });
        std::vector<std::thread> workers;
        for (int i = 1; i < WORKERS; ++i) workers.emplace_back([this] { work(); });
        work();
        ::_exit(0);
    }

private:
    // Tasks for instance managers, written once the road's lock is let go.
    using Sends = std::vector<std::pair<size_t, std::vector<uint32_t>>>;

    int fdOf(uint32_t source) const { return source == 0 ? client_ : teps_[source - 1]; }

    void arm(uint32_t source, int op) {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLONESHOT;
        event.data.u32 = source;
        ::epoll_ctl(epoll_, op, fdOf(source), &event);
    }

    // Ends the process when a peer leaves: the road is over.
    void work() {
        epoll_event event;
        for (;;) {
            const int n = ::epoll_wait(epoll_, &event, 1, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            const uint32_t source = event.data.u32;
            FrameReader& reader = *readers_[source];
            ssize_t r;
            std::vector<uint32_t> inputs;
            do {
                r = reader.readMore(MSG_DONTWAIT);
                Frame frame;
                while (reader.take(frame)) {
                    // A confirmation of results taken asks for nothing more.
                    if (source == 0 && frame.kind == INPUT) inputs.push_back(frame.task);
                    else if (source != 0) onResult(source - 1, frame.task);
                }
                if (!inputs.empty()) onInputs(inputs);
                inputs.clear();
            } while (r > 0);
            if (r == 0 || (r < 0 && errno != EAGAIN)) ::_exit(0);  // a peer left: the road is over
            arm(source, EPOLL_CTL_MOD);
        }
    }

    // The inputs of one read: their acceptances go out in one write.
    void onInputs(const std::vector<uint32_t>& tasks) {
        {
            std::lock_guard<std::mutex> hold(clientWrite_);
            writeFrames(client_, ACCEPTED, tasks.data(), tasks.size(), ACCEPTANCE_BYTES);
        }
        bool wakeScheduler = false;
        Sends sends;
        {
            std::lock_guard<std::mutex> hold(road_);
            waiting_.insert(waiting_.end(), tasks.begin(), tasks.end());
            wakeScheduler = !free_.empty();
            // Without release an idle instance manager lingers with the session.
            for (size_t i = 0; !shape_.releaseIdle && i < teps_.size() && !waiting_.empty(); ++i)
                if (held_[i] == 0) sends.push_back({i, topUp(i)});
        }
        send(sends);
        if (wakeScheduler) wake_.notify_one();
    }

    void onResult(size_t tep, uint32_t task) {
        {
            std::lock_guard<std::mutex> hold(clientWrite_);
            writeFrame(client_, RESULT, task, shape_.payload);
        }
        Sends sends;
        {
            std::lock_guard<std::mutex> hold(road_);
            --held_[tep];
            sends.push_back({tep, topUp(tep)});
            if (held_[tep] == 0 && shape_.releaseIdle) free_.push_back(tep);
        }
        send(sends);
    }

    // The waiting tasks that fill the instance manager up to the depth;
    // called with road_ held.
    std::vector<uint32_t> topUp(size_t tep) {
        std::vector<uint32_t> tasks;
        while (held_[tep] < shape_.depth && !waiting_.empty()) {
            tasks.push_back(waiting_.front());
            waiting_.pop_front();
            ++held_[tep];
        }
        return tasks;
    }

    void send(const Sends& sends) {
        for (const auto& [tep, tasks] : sends) {
            if (tasks.empty()) continue;
            std::lock_guard<std::mutex> hold(*tepWrites_[tep]);
            writeFrames(teps_[tep], INPUT, tasks.data(), tasks.size(), shape_.payload);
        }
    }

    // Binds free instance managers to the waiting tasks when woken.
    [[noreturn]] void schedule() {
        std::unique_lock<std::mutex> hold(road_);
        for (;;) {
            wake_.wait(hold, [&] { return !waiting_.empty() && !free_.empty(); });
            Sends sends;
            while (!waiting_.empty() && !free_.empty()) {
                const size_t tep = free_.front();
                free_.pop_front();
                sends.push_back({tep, topUp(tep)});
            }
            hold.unlock();
            send(sends);
            hold.lock();
        }
    }

    int client_;
    std::vector<int> teps_;
    RoadShape shape_;
    int epoll_ = -1;
    std::vector<std::unique_ptr<FrameReader>> readers_;
    std::mutex clientWrite_;
    std::vector<std::unique_ptr<std::mutex>> tepWrites_;
    std::mutex road_;  // the waiting tasks and every instance manager's state
    std::condition_variable wake_;
    std::deque<uint32_t> waiting_;
    std::vector<int> held_;     // tasks each instance manager holds
    std::deque<size_t> free_;  // released ones, the longest free first
};

// In a child: takes the role's name (for ps and top), closes every
// descriptor of the road but those it keeps, and dies with its parent.
void becomeRole(const char* name, const std::vector<int>& all, const std::vector<int>& keep) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::prctl(PR_SET_NAME, name);
    for (int fd : all)
        if (std::find(keep.begin(), keep.end(), fd) == keep.end()) ::close(fd);
}

}  // namespace

// The client: its reading thread takes acceptances to the sending thread
// when it waits for them, and results to the operation thread, which hands
// them to the fetch; each fetch confirms the results it took, in one write.
struct FloorRoad::Client {
    explicit Client(int fd) : fd(fd) {
        reader = std::thread([this] { read(); });
        operation = std::thread([this] {
            uint32_t task;
            while (delivered.pop(task)) results.push(task);
        });
    }
    ~Client() {
        ::shutdown(fd, SHUT_RDWR);
        reader.join();
        delivered.close();
        operation.join();
        ::close(fd);
    }

    void read() {
        FrameReader frames(fd);
        Frame frame;
        while (frames.next(frame)) {
            if (frame.kind != ACCEPTED) delivered.push(frame.task);
            else if (acceptancesAwaited) accepted.push(frame.task);
        }
        accepted.close();
        results.close();
    }

    int fd;
    // The sender and the fetch both write: a frame goes whole.
    std::mutex writing;
    std::atomic<bool> acceptancesAwaited{false};
    floorroad::HandOff<uint32_t> accepted, delivered, results;
    std::thread reader, operation;
};

FloorRoad::FloorRoad(const RoadShape& shape) : shape_(shape) {
    int client = -1, front = -1;
    std::vector<int> down(shape.slots, -1), up(shape.slots, -1), toService(shape.slots, -1),
        service(shape.slots, -1);
    bool paired = rawPair(client, front);
    for (int i = 0; i < shape.slots && paired; ++i)
        paired = rawPair(down[i], up[i]) && rawPair(toService[i], service[i]);
    std::vector<int> all = {client, front};
    for (int i = 0; i < shape.slots; ++i) all.insert(all.end(), {down[i], up[i], toService[i], service[i]});
    auto closeAllBut = [&](int kept) {
        for (int fd : all)
            if (fd >= 0 && fd != kept) ::close(fd);
    };
    if (!paired) {
        closeAllBut(-1);
        return;
    }
    auto spawn = [&](Role role, auto&& body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            body();
            ::_exit(0);
        }
        if (pid > 0) children_.push_back({pid, role});
        return pid > 0;
    };
    bool spawned = true;
    for (int i = 0; i < shape.slots && spawned; ++i) {
        spawned = spawn(Role::SERVICE, [&] {
            becomeRole("floor-service", all, {service[i]});
            runService(service[i], shape);
        });
        spawned = spawned && spawn(Role::INSTANCE_MANAGER, [&] {
            becomeRole("floor-tep", all, {up[i], toService[i]});
            runInstanceManager(up[i], toService[i], shape);
        });
    }
    spawned = spawned && spawn(Role::SESSION_MANAGER, [&] {
        std::vector<int> keep = down;
        keep.push_back(front);
        becomeRole("floor-ork", all, keep);
        SessionManager(front, down, shape).run();
    });
    closeAllBut(spawned ? client : -1);
    if (!spawned) return;  // the destructor ends the children that started
    client_ = new Client(client);
    started_ = true;
}

FloorRoad::~FloorRoad() {
    delete client_;
    for (const auto& [pid, role] : children_) ::kill(pid, SIGKILL);
    for (const auto& [pid, role] : children_) ::waitpid(pid, nullptr, 0);
}

std::vector<pid_t> FloorRoad::processes() const {
    std::vector<pid_t> pids;
    for (const auto& [pid, role] : roles()) pids.push_back(pid);
    return pids;
}

std::vector<std::pair<pid_t, Role>> FloorRoad::roles() const {
    std::vector<std::pair<pid_t, Role>> all = children_;
    all.push_back({::getpid(), Role::CLIENT});
    return all;
}

std::vector<double> FloorRoad::roundTrips(int count) {
    std::vector<double> micros;
    client_->acceptancesAwaited = true;
    uint32_t task = 0, answer;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (!writeFrame(client_->fd, INPUT, ++task, shape_.payload) || !client_->accepted.pop(answer) ||
            answer != task || !client_->results.pop(answer) || answer != task ||
            !writeFrame(client_->fd, CONFIRMED, task, confirmationBytes(1)))
            break;  // the road failed: fewer times than asked
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    client_->acceptancesAwaited = false;
    return micros;
}

bool FloorRoad::throughput(int count, double& seconds) {
    const Clock::time_point start = Clock::now();
    bool allOnce = true;
    std::thread fetcher([&] {
        std::vector<bool> seen(count + 1u, false);
        std::vector<uint32_t> batch;
        int fetchStart = 0, fetchEnd = std::min(count, FETCH_COUNT);
        for (int taken = 0; taken < count;) {
            if (client_->results.popAll(batch) == 0) {
                allOnce = false;
                return;
            }
            for (uint32_t task : batch) {
                if (task < 1 || task > static_cast<uint32_t>(count) || seen[task]) allOnce = false;
                else seen[task] = true;
            }
            taken += static_cast<int>(batch.size());
            // The stack's fetch waits for up to FETCH_COUNT results and confirms them together.
            while (taken >= fetchEnd) {
                std::lock_guard<std::mutex> hold(client_->writing);
                writeFrame(client_->fd, CONFIRMED, 0, confirmationBytes(fetchEnd - fetchStart));
                fetchStart = fetchEnd;
                if (fetchEnd == count) break;
                fetchEnd = std::min(count, fetchEnd + FETCH_COUNT);
            }
        }
    });
    for (uint32_t task = 1; task <= static_cast<uint32_t>(count); ++task) {
        std::lock_guard<std::mutex> hold(client_->writing);
        if (!writeFrame(client_->fd, INPUT, task, shape_.payload)) break;
    }
    fetcher.join();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return allOnce;
}

}  // namespace bench
