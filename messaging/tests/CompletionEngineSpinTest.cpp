// The completion engine's spinning worker: a post that finds it spinning
// writes no wake-up, so every post must still be run whenever it comes
// (before, during or just as the spin ends), stop() must end a spin, and the
// events of several sockets, and a post that a callback waits for, must be
// served while the spinner runs what it found.
#include "messaging/aio/AsyncSocket.h"
#include "messaging/aio/CompletionEngine.h"
#include "common/sync/BriefSpinWait.h"
#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A namespace of its own: the file may share a compile with the other engine tests.
namespace enginespintest {

bool alwaysIdle() { return true; }

const uint32_t LONG_SPIN_NS = 4000000000u;  // longer than any test waits

// Whether the condition holds within timeoutMs, looked at without sleeping
// (thousands of posts each wait for their task).
bool soon(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const uint64_t until = briefspin::nowNs() + static_cast<uint64_t>(timeoutMs) * 1000000u;
    while (!condition()) {
        if (briefspin::nowNs() > until) return condition();
        std::this_thread::yield();
    }
    return true;
}

// Counts its runs.
class CountingTask : public aio::Task {
public:
    void runTask(intptr_t) override { runs.fetch_add(1); }
    std::atomic<long> runs{0};
};

// Reads one byte at a time and keeps them; the first read's completion can
// wait until another condition holds (a second socket's bytes, a posted
// task), so that the worker that runs it stays busy.
class ByteReader : public aio::IoHandler {
public:
    explicit ByteReader(std::function<bool()> holdUntil = nullptr) : holdUntil_(std::move(holdUntil)) {}
    int start(aio::AsyncSocket* socket) { return socket->read(&byte_, 1, true, this); }
    void readDone(aio::AsyncSocket* socket, int err, size_t bytes) override {
        if (err != 0 || bytes != 1) {
            failed.store(true);
            return;
        }
        if (holdUntil_) {
            held.store(true);
            heldOut.store(!testing_util::eventually(holdUntil_, 10000));
            holdUntil_ = nullptr;
        }
        received.fetch_add(1);
        if (socket->read(&byte_, 1, true, this) != 0) failed.store(true);
    }
    std::atomic<long> received{0};
    std::atomic<bool> held{false};
    std::atomic<bool> heldOut{false};  // the condition never held
    std::atomic<bool> failed{false};

private:
    std::function<bool()> holdUntil_;
    char byte_ = 0;
};

// Connected socket pairs whose first ends the engine serves.
class SocketPairs {
public:
    SocketPairs(aio::CompletionEngine& engine, int count) {
        for (int i = 0; i < count; ++i) {
            int fds[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
            int err = 0;
            aio::AsyncSocket* socket = aio::AsyncSocket::create(&engine, fds[0], err);
            if (!socket) {
                ::close(fds[1]);
                return;
            }
            sockets.push_back(socket);
            peers.push_back(fds[1]);
        }
    }
    ~SocketPairs() {
        for (aio::AsyncSocket* socket : sockets) {
            socket->close();
            if (socket->decRef() == 0) delete socket;
        }
        for (int fd : peers) ::close(fd);
    }
    bool send(size_t i) { return ::write(peers[i], "x", 1) == 1; }

    std::vector<aio::AsyncSocket*> sockets;
    std::vector<int> peers;
};

TEST(CompletionEngineSpinTest, APostWhileAWorkerSpinsIsRun) {
    CountingTask task;  // outlives the engine, which may still run it
    aio::CompletionEngine engine(LONG_SPIN_NS, &alwaysIdle);
    ASSERT_EQ(0, engine.start(1));
    ASSERT_TRUE(testing_util::eventually([&] { return engine.workerSpinning(); }));
    for (long i = 1; i <= 100; ++i) {
        engine.postTask(&task, 0);
        ASSERT_TRUE(soon([&] { return task.runs.load() == i; })) << "post " << i;
    }
    engine.stop();
}

// Posts from several threads at every point of the spinner's cycle: a
// short spin that ends, a sleep, a wake-up. A post lost between the spin's
// end and the sleep would leave its task unrun with the worker asleep.
TEST(CompletionEngineSpinTest, NoPostIsLostAroundTheEndOfASpin) {
    struct Case {
        const char* name;
        int workers;
        uint32_t spinNs;
    };
    const Case cases[] = {
        {"one worker, short spins", 1, 20000},
        {"one worker, very short spins", 1, 2000},
        {"three workers, short spins", 3, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int posters = 4;
        const long postsEach = 3000;
        std::vector<std::unique_ptr<CountingTask>> tasks;
        for (int p = 0; p < posters; ++p) tasks.emplace_back(new CountingTask);
        aio::CompletionEngine engine(c.spinNs, &alwaysIdle);
        ASSERT_EQ(0, engine.start(c.workers));
        std::atomic<long> lost{0};
        std::vector<std::thread> threads;
        for (int p = 0; p < posters; ++p)
            threads.emplace_back([&, p] {
                std::minstd_rand random(static_cast<unsigned>(p + 1));
                CountingTask& task = *tasks[p];
                for (long i = 1; i <= postsEach && lost.load() == 0; ++i) {
                    // A pause of up to twice the spin: the posts fall before,
                    // in and after it.
                    const uint64_t until = briefspin::nowNs() + random() % (2 * c.spinNs + 1);
                    while (briefspin::nowNs() < until) briefspin::relax();
                    engine.postTask(&task, 0);
                    if (!soon([&] { return task.runs.load() >= i; })) lost.fetch_add(1);
                }
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(0, lost.load());
        if (lost.load() == 0) {
            for (int p = 0; p < posters; ++p) EXPECT_EQ(postsEach, tasks[p]->runs.load()) << "poster " << p;
        }
        engine.stop();
    }
}

TEST(CompletionEngineSpinTest, StopEndsASpin) {
    aio::CompletionEngine engine(LONG_SPIN_NS, &alwaysIdle);
    ASSERT_EQ(0, engine.start(2));
    ASSERT_TRUE(testing_util::eventually([&] { return engine.workerSpinning(); }));
    const auto before = std::chrono::steady_clock::now();
    engine.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(0, engine.runningWorkers());
    EXPECT_FALSE(engine.workerSpinning());
}

// The handlers outlive the engine, whose stop() (or destructor) delivers the
// aborts of the reads that closing the sockets left.
TEST(CompletionEngineSpinTest, EventsOfSeveralSocketsWhileOneWorkerSpinsAreAllServed) {
    const size_t count = 8;
    std::vector<std::unique_ptr<ByteReader>> readers;
    for (size_t i = 0; i < count; ++i) readers.emplace_back(new ByteReader);
    aio::CompletionEngine engine(LONG_SPIN_NS, &alwaysIdle);
    ASSERT_EQ(0, engine.start(2));
    {
        SocketPairs pairs(engine, count);
        ASSERT_EQ(count, pairs.sockets.size());
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(0, readers[i]->start(pairs.sockets[i]));
        for (int round = 1; round <= 50; ++round) {
            ASSERT_TRUE(testing_util::eventually([&] { return engine.workerSpinning(); }));
            for (size_t i = 0; i < count; ++i) ASSERT_TRUE(pairs.send(i));
            ASSERT_TRUE(soon([&] {
                for (auto& reader : readers)
                    if (reader->received.load() < round) return false;
                return true;
            })) << "round " << round;
        }
        for (auto& reader : readers) EXPECT_FALSE(reader->failed.load());
    }
    engine.stop();
}

// The spinner that found an event runs its callback; while that callback
// waits, another socket's bytes and a post from another thread must reach
// the other worker (a spinner that still counted as spinning would take the
// post's wake-up with it).
TEST(CompletionEngineSpinTest, WhileTheSpinnerRunsACallbackTheOtherWorkerServes) {
    struct Case {
        const char* name;
        bool byPost;  // the callback waits for a posted task, else for a second socket's byte
    };
    for (const Case& c : {Case{"a second socket's bytes", false}, Case{"a post", true}}) {
        SCOPED_TRACE(c.name);
        CountingTask task;
        ByteReader second;
        ByteReader first([&] { return c.byPost ? task.runs.load() > 0 : second.received.load() > 0; });
        aio::CompletionEngine engine(LONG_SPIN_NS, &alwaysIdle);
        ASSERT_EQ(0, engine.start(2));
        {
            SocketPairs pairs(engine, 2);
            ASSERT_EQ(2u, pairs.sockets.size());
            ASSERT_EQ(0, first.start(pairs.sockets[0]));
            ASSERT_EQ(0, second.start(pairs.sockets[1]));
            ASSERT_TRUE(testing_util::eventually([&] { return engine.workerSpinning(); }));
            ASSERT_TRUE(pairs.send(0));
            ASSERT_TRUE(testing_util::eventually([&] { return first.held.load(); }));
            if (c.byPost)
                engine.postTask(&task, 0);
            else
                ASSERT_TRUE(pairs.send(1));
            ASSERT_TRUE(testing_util::eventually([&] { return first.received.load() == 1; }));
            EXPECT_FALSE(first.heldOut.load());
        }
        engine.stop();
    }
}

}  // namespace enginespintest
