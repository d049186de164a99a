/*
 * Measures round-trip time and throughput of a message driver by connecting it to itself over
 * loopback. Each measure opens a pair of channels, starts the accepting side first so that a
 * receive is already posted, then starts the client side and blocks on a latch. From there the
 * completions carry the traffic: a callback issues the next operation, and the one that ends the
 * run opens the latch. Pairs and handlers stay in a global list until releaseHandlers() empties
 * it.
 */
#include "bench/calls/DriverBench.h"

#include "bench/calls/RawLoopback.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bench {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

namespace {

// Waits for one signal.
class Latch {
public:
    // The latch never closes again, so a wait() that comes after open() returns at once. Both take
    // the same mutex, so results written before open() are visible to the waiter.
    void open() {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        cond_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> guard(lock_);
        cond_.wait(guard, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    bool open_ = false;
};

// Accepts one connection and hands it over.
class AcceptOne : public tranzodrv::Handler {
public:
    void accept_CB(int32_t code, tranzodrv::Channel* c) override {
        // Only the first successful accept is kept; a later one must not replace a channel already
        // in use.
        if (code == 0 && !channel) {
            channel = c;
            ready.open();
        }
    }
    void connect_CB(int32_t code, tranzodrv::Channel*) override {
        connectCode = code;
        connected.open();
    }
    void receive_CB(int32_t, char*, size_t, tranzodrv::Channel*) override {}
    void send_CB(void*, int32_t, tranzodrv::Channel*) override {}
    tranzodrv::Channel* channel = nullptr;
    int32_t connectCode = -1;
    Latch ready, connected;
};

// Holds the accept handler itself, so it must outlive the driver's callbacks; the measures create
// it through keep(), not on the stack.
struct DriverPair {
    tranzodrv::Driver* driver = nullptr;
    tranzodrv::Acceptor* acceptor = nullptr;
    tranzodrv::Connector* connector = nullptr;
    tranzodrv::Channel* client = nullptr;
    tranzodrv::Channel* server = nullptr;
    AcceptOne accept;

    bool open(tranzodrv::Driver* d) {
        driver = d;
        int port = 0;
        // The probe is closed before the acceptor is created, because the acceptor has to bind the
        // same port.
        int probe = listenLoopback(port);  // a free port
        ::close(probe);
        std::string address = "127.0.0.1:" + std::to_string(port);
        acceptor = driver->createAcceptor(address.c_str());
        if (!acceptor || acceptor->accept(&accept, 0) != 0) return false;
        connector = driver->createConnector();
        client = driver->createChannel();
        if (connector->connect(client, address.c_str(), &accept, 5000) != 0) return false;
        // The connect result comes first: after a failed connect no connection would arrive, and
        // waiting on ready would block for good. After a successful one the accept callback may
        // still be pending, hence the second wait.
        accept.connected.wait();
        if (accept.connectCode != 0) return false;
        accept.ready.wait();
        server = accept.channel;
        return true;
    }
    void close() {
        if (client) client->destroy();
        if (server) server->destroy();
        if (connector) connector->destroy();
        if (acceptor) acceptor->destroy();
    }
};

// Echoes each message: receive, send it back, receive again once written.
class Echo : public tranzodrv::Handler {
public:
    Echo(tranzodrv::Channel* c, size_t size) : channel_(c), buffer_(size) {}
    void start() { channel_->receive(buffer_.data(), buffer_.size(), this, 0); }
    void accept_CB(int32_t, tranzodrv::Channel*) override {}
    void connect_CB(int32_t, tranzodrv::Channel*) override {}
    void receive_CB(int32_t code, char* b, size_t n, tranzodrv::Channel*) override {
        if (code != 0) return;
        const char* buffers[] = {b};
        size_t lengths[] = {n};
        channel_->send(1, buffers, lengths, this, 0, this);
    }
    // The next receive waits for the send to complete because buffer_ is reused; posting it
    // earlier could overwrite bytes still being sent.
    void send_CB(void*, int32_t code, tranzodrv::Channel*) override {
        if (code == 0) start();
    }

private:
    tranzodrv::Channel* channel_;
    std::vector<char> buffer_;
};

// Drives the ping-pong from the completions: the next message leaves from
// the callback that received the previous echo.
class PingClient : public tranzodrv::Handler {
public:
    PingClient(tranzodrv::Channel* c, size_t size, int iterations)
        : channel_(c), out_(size, 'p'), in_(size), iterations_(iterations), warm_(iterations / 10) {}
    void start() { next(); }
    void accept_CB(int32_t, tranzodrv::Channel*) override {}
    void connect_CB(int32_t, tranzodrv::Channel*) override {}
    void receive_CB(int32_t code, char*, size_t, tranzodrv::Channel*) override {
        if (code != 0) {
            failed = true;
            done.open();
            return;
        }
        if (++count_ == iterations_) {
            end = Clock::now();
            done.open();
            return;
        }
        next();
    }
    void send_CB(void*, int32_t code, tranzodrv::Channel*) override {
        if (code != 0) failed = true;
    }
    Clock::time_point begin, end;
    bool failed = false;
    Latch done;

private:
    void next() {
        // The clock starts once warm_ echoes are back; with fewer than 10 iterations warm_ is 0
        // and the first message is timed too. The receive is posted before the send so that the
        // echo finds a buffer.
        if (count_ == warm_) begin = Clock::now();
        channel_->receive(in_.data(), in_.size(), this, 0);
        const char* buffers[] = {out_.data()};
        size_t lengths[] = {out_.size()};
        channel_->send(1, buffers, lengths, this, 0, this);
    }
    tranzodrv::Channel* channel_;
    std::vector<char> out_, in_;
    int iterations_, warm_;
    int count_ = 0;
};

// Handlers live until the driver is gone: the completions of a closing
// channel still reach them.
std::vector<std::shared_ptr<void>> g_handlers;

// shared_ptr<void> keeps the deleter made for T, so clearing the list runs the right destructor.
// The list has no lock: measures and releaseHandlers() must not overlap.
template <class T, class... Args>
T* keep(Args&&... args) {
    std::shared_ptr<T> p = std::make_shared<T>(std::forward<Args>(args)...);
    g_handlers.push_back(p);
    return p.get();
}

// Counts received messages.
class Sink : public tranzodrv::Handler {
public:
    Sink(tranzodrv::Channel* c, size_t size, int count) : channel_(c), buffer_(size), count_(count) {}
    void start() { channel_->receive(buffer_.data(), buffer_.size(), this, 0); }
    void accept_CB(int32_t, tranzodrv::Channel*) override {}
    void connect_CB(int32_t, tranzodrv::Channel*) override {}
    void receive_CB(int32_t code, char*, size_t, tranzodrv::Channel*) override {
        // The end time is taken here, so waking the waiting thread is not measured.
        if (code != 0 || ++received_ == count_) {
            end = Clock::now();
            done.open();
            return;
        }
        start();
    }
    void send_CB(void*, int32_t, tranzodrv::Channel*) override {}
    Clock::time_point end;
    Latch done;

private:
    tranzodrv::Channel* channel_;
    std::vector<char> buffer_;
    int count_;
    int received_ = 0;
};

// Keeps a window of sends outstanding: each send callback issues the next.
class Source : public tranzodrv::Handler {
public:
    Source(tranzodrv::Channel* c, size_t size, int count) : channel_(c), out_(size, 't'), count_(count) {}
    void start(int window) {
        for (int i = 0; i < window; ++i) sendOne();
    }
    void accept_CB(int32_t, tranzodrv::Channel*) override {}
    void connect_CB(int32_t, tranzodrv::Channel*) override {}
    void receive_CB(int32_t, char*, size_t, tranzodrv::Channel*) override {}
    void send_CB(void*, int32_t code, tranzodrv::Channel*) override {
        if (code == 0) sendOne();
    }

private:
    // The atomic counter lets start() and send completions claim messages from different threads.
    // With count 1000 and a window of 256, start() sends 256, completions send the other 744, and
    // the last 256 completions find the counter used up and send nothing.
    void sendOne() {
        if (sent_.fetch_add(1) >= count_) return;
        const char* buffers[] = {out_.data()};
        size_t lengths[] = {out_.size()};
        channel_->send(1, buffers, lengths, this, 0, this);
    }
    tranzodrv::Channel* channel_;
    std::vector<char> out_;
    int count_;
    std::atomic<int> sent_{0};
};

}  // namespace

double driverPingPong(tranzodrv::Driver* driver, size_t size, int iterations) {
    DriverPair& pair = *keep<DriverPair>();
    if (!pair.open(driver)) return -1;
    Echo* echo = keep<Echo>(pair.server, size);
    echo->start();
    PingClient* ping = keep<PingClient>(pair.client, size, iterations);
    ping->start();
    ping->done.wait();
    // The divisor must match PingClient's warm-up: of 1000 iterations 900 are timed, so 0.045 s
    // gives 45000 / 900 = 50 microseconds.
    double us = ping->failed ? -1 : seconds(ping->end - ping->begin) * 1e6 / (iterations - iterations / 10);
    pair.close();
    return us;
}

double driverPipelined(tranzodrv::Driver* driver, size_t size, int count) {
    DriverPair& pair = *keep<DriverPair>();
    if (!pair.open(driver)) return -1;
    Sink* sink = keep<Sink>(pair.server, size, count);
    sink->start();
    Source* source = keep<Source>(pair.client, size, count);
    Clock::time_point start = Clock::now();
    source->start(256);
    sink->done.wait();
    // A megabyte is 10^6 bytes here: a million messages of 1000 bytes in 2 s give 500.
    double mbs = static_cast<double>(size) * count / seconds(sink->end - start) / 1e6;
    pair.close();
    return mbs;
}

void releaseHandlers() { g_handlers.clear(); }

}  // namespace bench
