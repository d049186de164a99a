// The completion engine's readiness events, seen through AsyncSocket on a
// pair of connected loopback TCP sockets: which workers bytes wake, that no readiness is lost around a
// read or write that had to wait (also both at once on one socket) and that
// a waiting read asks a drained socket nothing, that hang-ups are seen, that a socket closed with an event on its way is
// safe, and that a closed socket leaves the event set.
#include "messaging/aio/AsyncSocket.h"
#include "messaging/aio/CompletionEngine.h"
#include "common/sync/BriefSpinWait.h"
#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>



namespace {

std::set<long> threadIds() {
    std::set<long> ids;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return ids;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ids.insert(std::stol(entry->d_name));
    closedir(dir);
    return ids;
}

// How often the thread has gone to sleep: a worker idle in the engine adds
// one for every wake-up.
long sleepsOf(long tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// Two connected loopback TCP sockets; the second sends every write at once.
bool loopbackPair(int fds[2]) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bool ok = listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              ::listen(listener, 1) == 0 &&
              ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    fds[1] = ok ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
    ok = ok && fds[1] >= 0 && ::connect(fds[1], reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    fds[0] = ok ? ::accept(listener, nullptr, nullptr) : -1;
    int one = 1;
    ok = ok && fds[0] >= 0 && ::setsockopt(fds[1], IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) == 0;
    if (listener >= 0) ::close(listener);
    return ok;
}

// Whether the file with this inode is registered in one of the process's
// epoll sets (their fdinfo lists each registration with its file's inode).
bool inAnEpollSet(ino_t inode) {
    char hex[32];
    std::snprintf(hex, sizeof(hex), " ino:%lx ", static_cast<unsigned long>(inode));
    DIR* dir = opendir("/proc/self/fdinfo");
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream info(std::string("/proc/self/fdinfo/") + entry->d_name);
        std::string line;
        while (std::getline(info, line))
            if (line.rfind("tfd:", 0) == 0 && (line + " ").find(hex) != std::string::npos) found = true;
    }
    closedir(dir);
    return found;
}

long currentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

// Reads on and on into its buffer, keeping what came; the first read's
// completion can be held until the test lets it go.
class Reader : public aio::IoHandler {
public:
    explicit Reader(bool holdFirst = false) : holding_(holdFirst) {}

    int start(aio::AsyncSocket* socket) {
        return socket->read(buffer_, sizeof(buffer_), false, this);
    }
    void readDone(aio::AsyncSocket* socket, int err, size_t bytes) override {
        std::unique_lock<std::mutex> guard(lock_);
        if (err != 0) {
            error_ = err;
            ended_ = true;
            changed_.notify_all();
            return;
        }
        received_.append(buffer_, bytes);
        if (holding_ || holdNext_) {
            holding_ = true;
            holdNext_ = false;
            heldOn_ = currentThreadId();
            ++holds_;
            changed_.notify_all();
            changed_.wait(guard, [this] { return !holding_; });
        } else if (heldOn_ != 0) {
            readLaterOn_.insert(currentThreadId());
        }
        changed_.notify_all();
        guard.unlock();
        int r = socket->read(buffer_, sizeof(buffer_), false, this);
        if (r != 0) {
            guard.lock();
            error_ = r;
            ended_ = true;
            changed_.notify_all();
        }
    }
    // The worker that holds the first completion, once it does.
    long waitUntilHeld() {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait_for(guard, std::chrono::seconds(10), [this] { return heldOn_ != 0; });
        return heldOn_;
    }
    void letGo() {
        std::lock_guard<std::mutex> guard(lock_);
        holding_ = false;
        changed_.notify_all();
    }
    // Lets the held completion go; the next one is held again.
    void letGoHoldingTheNext() {
        std::lock_guard<std::mutex> guard(lock_);
        holding_ = false;
        holdNext_ = true;
        changed_.notify_all();
    }
    // The worker that holds the completion held the given time (counting
    // from 1), once it does; 0 when none came.
    long waitUntilHeldTime(int hold) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait_for(guard, std::chrono::seconds(10), [&] { return holds_ >= hold; });
        return holds_ >= hold ? heldOn_ : 0;
    }
    bool waitFor(size_t bytes) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return received_.size() >= bytes || ended_; }) &&
               received_.size() >= bytes;
    }
    bool waitForEnd() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return ended_; });
    }
    std::string received() {
        std::lock_guard<std::mutex> guard(lock_);
        return received_;
    }
    // The threads whose completions came after the held one.
    std::set<long> readLaterOn() {
        std::lock_guard<std::mutex> guard(lock_);
        return readLaterOn_;
    }
    int error() {
        std::lock_guard<std::mutex> guard(lock_);
        return error_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    char buffer_[65536];
    std::string received_;
    std::set<long> readLaterOn_;
    bool holding_;
    bool holdNext_ = false;
    int holds_ = 0;
    long heldOn_ = 0;
    int error_ = 0;
    bool ended_ = false;
};

class AsyncSocketEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A thread made and ended first: a runtime that adds a helper thread
        // of its own with the process's first new thread (the thread
        // sanitizer's) has it before the count.
        std::thread([] {}).join();
        const std::set<long> before = threadIds();
        engine_.reset(new aio::CompletionEngine(briefspin::longestSpinNs(), processorIdleLook()));
        ASSERT_EQ(0, engine_->start(4));
        for (long id : threadIds())
            if (!before.count(id)) workers_.push_back(id);
        ASSERT_EQ(4u, workers_.size());
        ASSERT_TRUE(loopbackPair(pair_));
    }
    void TearDown() override {
        // A reader still holding its completion would keep its worker from the stop.
        for (auto& reader : readers_) reader->letGo();
        for (aio::AsyncSocket* socket : sockets_) {
            socket->close();
            if (socket->decRef() == 0) delete socket;
        }
        engine_->stop();
        for (int fd : pair_)
            if (fd >= 0) ::close(fd);
    }
    // Registers one end of the pair (the socket owns it from here on).
    aio::AsyncSocket* adopt(int end) {
        int err = 0;
        aio::AsyncSocket* socket = aio::AsyncSocket::create(engine_.get(), pair_[end], err);
        pair_[end] = -1;
        EXPECT_NE(nullptr, socket) << err;
        if (socket) sockets_.push_back(socket);
        return socket;
    }
    // A reader that lives as long as the fixture: a read still waiting when
    // the test ends is aborted by the stop in TearDown, and its completion
    // must find the reader there.
    Reader& newReader(bool holdFirst = false) {
        readers_.emplace_back(new Reader(holdFirst));
        return *readers_.back();
    }
    // Starts the reader on end 0 and sends one byte: the worker that holds
    // the read's completion (0 when none came).
    long holdFirstRead(Reader& reader) {
        aio::AsyncSocket* socket = adopt(0);
        if (!socket || reader.start(socket) != 0) return 0;
        send("a");
        return reader.waitUntilHeld();
    }
    // How often the workers other than one have slept so far, and since.
    struct OtherWorkers {
        std::vector<long> ids, sleeps;
        long sleptSince() const {
            long slept = 0;
            for (size_t i = 0; i < ids.size(); ++i) slept += sleepsOf(ids[i]) - sleeps[i];
            return slept;
        }
    };
    OtherWorkers workersBut(long holder) const {
        OtherWorkers others;
        for (long id : workers_)
            if (id != holder) {
                others.ids.push_back(id);
                others.sleeps.push_back(sleepsOf(id));
            }
        return others;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(pair_[1], bytes.data(), bytes.size()));
    }

    // How the engine tells whether a processor is idle: as on the machine.
    virtual bool (*processorIdleLook())() { return &briefspin::processorIdle; }

    std::unique_ptr<aio::CompletionEngine> engine_;
    std::vector<long> workers_;
    int pair_[2] = {-1, -1};
    std::vector<aio::AsyncSocket*> sockets_;
    std::vector<std::unique_ptr<Reader>> readers_;
};

// The engine's look finds no processor idle.
class AsyncSocketEventsOnABusyMachineTest : public AsyncSocketEventsTest {
protected:
    bool (*processorIdleLook())() override {
        return [] { return false; };
    }
};

// While a worker still handles the bytes it read, the bytes that come after
// them wait for its next read: no other worker wakes up for them. Then that
// read asks the socket and takes them on the same worker. The machine counts
// as busy here: on an idle one the read arms at once, and the rest goes to
// whichever worker takes the event first, the holder or another.
TEST_F(AsyncSocketEventsOnABusyMachineTest, BytesThatComeWhileAWorkerHandlesTheLastOnesWakeNoOtherWorker) {
    Reader& reader = newReader(true);
    const long holder = holdFirstRead(reader);
    ASSERT_NE(0, holder);
    const OtherWorkers idle = workersBut(holder);

    // Pieces apart from each other, each one readiness of its own.
    std::string expected = "a";
    const int pieces = 40;
    for (int i = 0; i < pieces; ++i) {
        std::string piece(100, static_cast<char>('b' + i % 20));
        send(piece);
        expected += piece;
        ::usleep(2000);
    }
    const long wakeUps = idle.sleptSince();
    reader.letGo();
    ASSERT_TRUE(reader.waitFor(expected.size()));
    EXPECT_EQ(expected, reader.received());
    EXPECT_EQ(std::set<long>{holder}, reader.readLaterOn());
    // Without the one-shot interest every piece woke an idle worker.
    EXPECT_LT(wakeUps, pieces / 4) << "idle workers woke " << wakeUps << " times for " << pieces << " pieces";
}

// On a busy machine, a read that starts long after the socket was found
// drained asks the socket before it arms: the bytes that came meanwhile are
// read on the same worker, and no other worker wakes up for them.
TEST_F(AsyncSocketEventsOnABusyMachineTest, AReadLongAfterTheSocketWasDrainedAsksItFirst) {
    Reader& reader = newReader(true);
    const long holder = holdFirstRead(reader);
    ASSERT_NE(0, holder);
    send("bcd");
    ::usleep(20000);
    const OtherWorkers idle = workersBut(holder);
    reader.letGo();
    ASSERT_TRUE(reader.waitFor(4));
    ::usleep(20000);  // a worker woken for them would have gone back to sleep by now
    const long woke = idle.sleptSince();
    EXPECT_EQ("abcd", reader.received());
    EXPECT_EQ(std::set<long>{holder}, reader.readLaterOn());
    EXPECT_EQ(0, woke) << "idle workers woke for the bytes the holder's next read found";
}

// An ask that finds nothing (the peer answers only later) makes the next
// reads arm at once instead of asking: the bytes that came while the worker
// handled the last ones are then reported by the arm, which wakes an idle
// worker for them, and none is lost. Every round but the first asks nothing.
TEST_F(AsyncSocketEventsOnABusyMachineTest, AfterAnAskThatFoundNothingTheNextReadsArmAtOnce) {
    Reader& reader = newReader(true);
    ASSERT_NE(0, holdFirstRead(reader));
    ::usleep(2000);
    // Its next read asks and finds nothing; the next bytes' completion is held.
    reader.letGoHoldingTheNext();
    ::usleep(20000);
    send("b");
    std::string expected = "ab";
    long holder = reader.waitUntilHeldTime(2);
    ASSERT_NE(0, holder);
    long wokeInAll = 0;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        // Bytes come while the holder handles the last ones.
        const std::string more(3, static_cast<char>('c' + round));
        send(more);
        expected += more;
        ::usleep(20000);
        const OtherWorkers idle = workersBut(holder);
        reader.letGoHoldingTheNext();
        holder = reader.waitUntilHeldTime(round + 3);
        ASSERT_NE(0, holder);
        ::usleep(20000);  // the worker that took them sleeps on the hold by now
        wokeInAll += idle.sleptSince();
    }
    reader.letGo();
    ASSERT_TRUE(reader.waitFor(expected.size()));
    EXPECT_EQ(expected, reader.received());
    EXPECT_GE(wokeInAll, rounds) << "the reads asked the socket instead of arming";
}

// One end of a ping-pong: every byte read is answered with one byte, until
// its rounds are done.
class Echo : public aio::IoHandler {
public:
    Echo(aio::AsyncSocket* socket, int rounds) : socket_(socket), rounds_(rounds) {}
    int read() { return socket_->read(&in_, 1, true, this); }
    // The peer can answer before this write's completion has run, so the
    // next answer goes out of another iovec: a write's iovec stays the
    // engine's until writeDone.
    int serve() {
        iovec& iov = iov_[served_.fetch_add(1) % IOVECS];
        iov = {&out_, 1};
        return socket_->write(&iov, 1, this);
    }
    void readDone(aio::AsyncSocket*, int err, size_t bytes) override {
        if (err == ECANCELED) {
            cancelled_.store(true);
            return;
        }
        if (err != 0 || bytes != 1) {
            failures_.fetch_add(1);
            return;
        }
        if (reads_.fetch_add(1) + 1 >= rounds_) return;
        if (read() != 0 || serve() != 0) failures_.fetch_add(1);
    }
    void writeDone(aio::AsyncSocket*, int err, size_t bytes) override {
        if (err != 0 || bytes != 1) failures_.fetch_add(1);
        wrote_.fetch_add(1);
    }
    bool settled() const { return wrote_.load() == served_.load(); }

    std::atomic<int> reads_{0};
    std::atomic<int> failures_{0};
    std::atomic<bool> cancelled_{false};

private:
    aio::AsyncSocket* socket_;
    int rounds_;
    char in_ = 0;
    char out_ = 'x';
    static const int IOVECS = 4;
    iovec iov_[IOVECS]{};
    std::atomic<int> served_{0};
    std::atomic<int> wrote_{0};
};

// Writes a patterned stream of the given length and reads one of the same
// length, both at once on one socket.
class Duplex : public aio::IoHandler {
public:
    Duplex(aio::AsyncSocket* socket, size_t length, char seed)
        : socket_(socket), out_(pattern(length, seed)), in_(length, '\0') {}
    static std::string pattern(size_t length, char seed) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(seed + i % 251);
        return bytes;
    }
    int start() {
        iov_ = {&out_[0], out_.size()};
        int w = socket_->write(&iov_, 1, this);
        return w != 0 ? w : socket_->read(&in_[0], in_.size(), true, this);
    }
    void readDone(aio::AsyncSocket*, int err, size_t bytes) override {
        readErr_ = err;
        readBytes_ = bytes;
        readsDone_.store(true);
    }
    void writeDone(aio::AsyncSocket*, int err, size_t bytes) override {
        writeErr_ = err;
        writeBytes_ = bytes;
        writesDone_.store(true);
    }
    bool done() const { return readsDone_.load() && writesDone_.load(); }

    aio::AsyncSocket* socket_;
    std::string out_;
    std::string in_;
    iovec iov_{};
    int readErr_ = -2, writeErr_ = -2;
    size_t readBytes_ = 0, writeBytes_ = 0;
    std::atomic<bool> readsDone_{false}, writesDone_{false};
};

// Plays a ping-pong of rounds on one byte: both ends read, started runs,
// and the ping serves the first byte. True once the pong's last read came;
// a stall or a failure of either end is reported.
bool pingPongFinishes(Echo& ping, Echo& pong, int rounds, const std::function<void()>& started = nullptr) {
    EXPECT_EQ(0, ping.read());
    EXPECT_EQ(0, pong.read());
    if (started) started();
    EXPECT_EQ(0, ping.serve());
    const bool finished = testing_util::eventually(
        [&] { return pong.reads_.load() == rounds || ping.failures_.load() || pong.failures_.load(); }, 60000);
    EXPECT_TRUE(finished) << "stalled after " << ping.reads_.load() << " + " << pong.reads_.load() << " reads";
    EXPECT_EQ(0, ping.failures_.load());
    EXPECT_EQ(0, pong.failures_.load());
    return finished;
}

// Ends a ping-pong: the ping's last read waits for an answer that never
// comes (after a stall, the pong's read may wait too).
void endPingPong(aio::AsyncSocket* left, aio::AsyncSocket* right, Echo& ping, Echo& pong, bool finished) {
    left->cancelRead();
    if (!finished) right->cancelRead();
    EXPECT_TRUE(testing_util::eventually([&] { return ping.cancelled_.load() && ping.settled() && pong.settled(); }));
}

// The read-family system calls this process has made so far.
long readCalls() {
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line))
        if (line.rfind("syscr:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Bytes that come right after a read found none, and room that frees right
// after a write found none, still wake the waiting side: a ping-pong of many
// rounds on one byte (every read waits, every answer comes at once), and two
// ends that write more than the socket holds while they read, so that a read
// and a write wait at the same time on one socket. A read that got less than
// it asked for drained the socket, so the ping-pong's next read waits at
// once, without asking the socket first and hearing that it has nothing:
// one read per byte, not two.
TEST_F(AsyncSocketEventsTest, NoReadinessIsLostAroundAWaitingReadOrWrite) {
    aio::AsyncSocket* left = adopt(0);
    aio::AsyncSocket* right = adopt(1);
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);
    {
        const int rounds = 20000;
        Echo ping(left, rounds), pong(right, rounds);
        long readsBefore = 0;
        const bool finished = pingPongFinishes(ping, pong, rounds, [&] { readsBefore = readCalls(); });
        const long reads = readCalls() - readsBefore;
        // A little room for the counter's own reads.
        const int received = ping.reads_.load() + pong.reads_.load();
        EXPECT_LE(reads, received + received / 10) << reads << " system calls for " << received << " bytes read";
        endPingPong(left, right, ping, pong, finished);
        if (finished) { EXPECT_EQ(rounds - 1, ping.reads_.load()); }
    }
    for (int round = 0; round < 5; ++round) {
        const size_t length = 8u << 20;
        Duplex a(left, length, 'a'), b(right, length, 'q');
        ASSERT_EQ(0, a.start());
        ASSERT_EQ(0, b.start());
        ASSERT_TRUE(testing_util::eventually([&] { return a.done() && b.done(); }, 60000)) << "round " << round;
        EXPECT_EQ(0, a.readErr_);
        EXPECT_EQ(0, a.writeErr_);
        EXPECT_EQ(0, b.readErr_);
        EXPECT_EQ(0, b.writeErr_);
        EXPECT_EQ(length, a.writeBytes_);
        EXPECT_EQ(length, b.readBytes_);
        EXPECT_TRUE(a.in_ == b.out_) << "round " << round;
        EXPECT_TRUE(b.in_ == a.out_) << "round " << round;
    }
}

// An event that finds the socket's read side held by another thread is left
// to that thread, which hands it on as it lets go: a ping-pong goes on while
// two threads keep taking both sockets' read sides (address and option
// calls), so that many events come while one of them holds a side. An event
// left and never handed on stalls the ping-pong.
TEST_F(AsyncSocketEventsTest, EventsThatFindTheSocketHeldAreHandedOnByItsHolder) {
    aio::AsyncSocket* left = adopt(0);
    aio::AsyncSocket* right = adopt(1);
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);
    const int rounds = 5000;
    Echo ping(left, rounds), pong(right, rounds);
    std::atomic<bool> stop{false};
    std::vector<std::thread> holders;
    for (aio::AsyncSocket* socket : {left, right})
        holders.emplace_back([socket, &stop] {
            while (!stop.load()) {
                sockaddr_in address{};
                socklen_t length = sizeof(address);
                socket->localAddress(reinterpret_cast<sockaddr*>(&address), &length);
                int value = 0;
                socklen_t size = sizeof(value);
                socket->getOption(SOL_SOCKET, SO_RCVBUF, &value, &size);
            }
        });
    const bool finished = pingPongFinishes(ping, pong, rounds);
    stop.store(true);
    for (std::thread& t : holders) t.join();
    endPingPong(left, right, ping, pong, finished);
}

// The peer's end reaches a reader whether it waits for bytes when the peer
// closes, or reads only after the end came.
TEST_F(AsyncSocketEventsTest, ThePeersEndIsSeenWhetherOrNotAReadWaits) {
    const struct {
        const char* name;
        bool readBeforeEnd;
    } cases[] = {{"a read waits", true}, {"the read comes later", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (pair_[0] < 0) { ASSERT_TRUE(loopbackPair(pair_)); }
        aio::AsyncSocket* socket = adopt(0);
        ASSERT_NE(nullptr, socket);
        Reader& reader = newReader();
        if (c.readBeforeEnd) { ASSERT_EQ(0, reader.start(socket)); }
        send("last words");
        ::close(pair_[1]);
        pair_[1] = -1;
        if (!c.readBeforeEnd) {
            ::usleep(20000);
            ASSERT_EQ(0, reader.start(socket));
        }
        ASSERT_TRUE(reader.waitForEnd());
        EXPECT_EQ("last words", reader.received());
        EXPECT_EQ(aio::END_OF_STREAM, reader.error());
        socket->close();
    }
}

// A socket closed while bytes, and with them an event, are on their way
// aborts its read once and delivers nothing after: many rounds on fresh
// pairs, with the close racing the event on another thread.
TEST_F(AsyncSocketEventsTest, ClosingWhileAnEventIsOnItsWayIsSafe) {
    for (int round = 0; round < 500; ++round) {
        if (pair_[0] < 0) { ASSERT_TRUE(loopbackPair(pair_)); }
        aio::AsyncSocket* socket = adopt(0);
        ASSERT_NE(nullptr, socket);
        Reader& reader = newReader();
        ASSERT_EQ(0, reader.start(socket));
        std::thread closer([socket] { socket->close(); });
        send("x");
        closer.join();
        ASSERT_TRUE(reader.waitForEnd()) << "round " << round;
        // Aborted, or closed before the next read after the byte came.
        EXPECT_TRUE(reader.error() == ECANCELED || reader.error() == EBADF) << "round " << round << ": " << reader.error();
        ::close(pair_[1]);
        pair_[1] = -1;
    }
}

// A closed socket is out of the engine's epoll set before its descriptor
// closes, so that no worker can hold the file when the close comes (the
// last release would then wait for that worker, and the connection stay
// open). A copy of the descriptor keeps the file open here, which shows the
// registration that a close alone would leave behind.
TEST_F(AsyncSocketEventsTest, AClosedSocketLeavesTheEventSet) {
    const int copy = ::dup(pair_[0]);
    ASSERT_GE(copy, 0);
    struct stat file {};
    ASSERT_EQ(0, ::fstat(copy, &file));
    aio::AsyncSocket* socket = adopt(0);
    ASSERT_NE(nullptr, socket);
    Reader& reader = newReader();
    ASSERT_EQ(0, reader.start(socket));
    EXPECT_TRUE(inAnEpollSet(file.st_ino));
    socket->close();
    EXPECT_FALSE(inAnEpollSet(file.st_ino));
    ASSERT_TRUE(reader.waitForEnd());
    EXPECT_EQ(ECANCELED, reader.error());
    // The bytes that come next are the copy's: the engine takes none.
    send("x");
    pollfd readable{copy, POLLIN, 0};
    EXPECT_EQ(1, ::poll(&readable, 1, 10000));
    char byte = 0;
    EXPECT_EQ(1, ::read(copy, &byte, 1));
    EXPECT_EQ('x', byte);
    EXPECT_EQ("", reader.received());
    ::close(copy);
}

}  // namespace
