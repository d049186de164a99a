// Raw loopback sockets against the TCP driver on its completion engine, in
// one run: ping-pong round trips (one connection, 64-byte and 64 KiB
// messages) and pipelined one-way throughput with 1 KiB messages.
//
//   bench_tcp_driver [--quick]
//
// Profiling aids (environment): BENCH_THREADS (driver workers, default 4),
// BENCH_NOLOG (no driver logger), BENCH_ONLY=raw64|drv64|raw64k|drv64k (one
// ping-pong measure alone, five times as long).
//
// Aims: the driver's round trip within 1.5 times the raw socket's, and its
// pipelined throughput at least half of raw. A benchmark, not a test: it
// prints figures and never fails on them.
#include "DriverFactory.h"
#include "DrvLogger.h"
#include "tranzodrv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- raw sockets ------------------------------------------------------------

int listenLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, 16) != 0) return -1;
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

int connectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return -1;
    return fd;
}

void noDelay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

bool readAll(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::write(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// A connected pair (client, server side).
bool rawPair(int& client, int& server) {
    int port;
    int l = listenLoopback(port);
    if (l < 0) return false;
    client = connectLoopback(port);
    server = ::accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(l);
    if (client < 0 || server < 0) return false;
    noDelay(client);
    noDelay(server);
    return true;
}

// Mean round trip in microseconds.
double rawPingPong(size_t size, int iterations) {
    int client, server;
    if (!rawPair(client, server)) return -1;
    std::thread echo([server, size, iterations] {
        std::vector<char> b(size);
        for (int i = 0; i < iterations; ++i)
            if (!readAll(server, b.data(), size) || !writeAll(server, b.data(), size)) break;
    });
    std::vector<char> out(size, 'p'), in(size);
    int warm = iterations / 10;
    Clock::time_point start;
    for (int i = 0; i < iterations; ++i) {
        if (i == warm) start = Clock::now();
        writeAll(client, out.data(), size);
        readAll(client, in.data(), size);
    }
    double us = seconds(Clock::now() - start) * 1e6 / (iterations - warm);
    echo.join();
    ::close(client);
    ::close(server);
    return us;
}

// MB/s of count messages of size bytes, one write each, read exactly.
double rawPipelined(size_t size, int count) {
    int client, server;
    if (!rawPair(client, server)) return -1;
    Clock::time_point start = Clock::now(), end;
    std::thread sink([&] {
        std::vector<char> b(size);
        for (int i = 0; i < count; ++i)
            if (!readAll(server, b.data(), size)) break;
        end = Clock::now();
    });
    std::vector<char> out(size, 't');
    for (int i = 0; i < count; ++i) writeAll(client, out.data(), size);
    sink.join();
    ::close(client);
    ::close(server);
    return static_cast<double>(size) * count / seconds(end - start) / 1e6;
}

// ---- the driver ----------------------------------------------------------------

// Waits for one signal.
class Latch {
public:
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

struct DriverPair {
    tranzodrv::Driver* driver = nullptr;
    tranzodrv::Acceptor* acceptor = nullptr;
    tranzodrv::Connector* connector = nullptr;
    tranzodrv::Channel* client = nullptr;
    tranzodrv::Channel* server = nullptr;
    AcceptOne accept;

    bool open(tranzodrv::Driver* d) {
        driver = d;
        int port;
        int probe = listenLoopback(port);  // a free port
        ::close(probe);
        std::string address = "127.0.0.1:" + std::to_string(port);
        acceptor = driver->createAcceptor(address.c_str());
        if (!acceptor || acceptor->accept(&accept, 0) != 0) return false;
        connector = driver->createConnector();
        client = driver->createChannel();
        if (connector->connect(client, address.c_str(), &accept, 5000) != 0) return false;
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

template <class T, class... Args>
T* keep(Args&&... args) {
    std::shared_ptr<T> p = std::make_shared<T>(std::forward<Args>(args)...);
    g_handlers.push_back(p);
    return p.get();
}

double driverPingPong(tranzodrv::Driver* driver, size_t size, int iterations) {
    DriverPair& pair = *keep<DriverPair>();
    if (!pair.open(driver)) return -1;
    Echo* echo = keep<Echo>(pair.server, size);
    echo->start();
    PingClient* ping = keep<PingClient>(pair.client, size, iterations);
    ping->start();
    ping->done.wait();
    double us = ping->failed ? -1 : seconds(ping->end - ping->begin) * 1e6 / (iterations - iterations / 10);
    pair.close();
    return us;
}

// Counts received messages.
class Sink : public tranzodrv::Handler {
public:
    Sink(tranzodrv::Channel* c, size_t size, int count) : channel_(c), buffer_(size), count_(count) {}
    void start() { channel_->receive(buffer_.data(), buffer_.size(), this, 0); }
    void accept_CB(int32_t, tranzodrv::Channel*) override {}
    void connect_CB(int32_t, tranzodrv::Channel*) override {}
    void receive_CB(int32_t code, char*, size_t, tranzodrv::Channel*) override {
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

double driverPipelined(tranzodrv::Driver* driver, size_t size, int count) {
    DriverPair& pair = *keep<DriverPair>();
    if (!pair.open(driver)) return -1;
    Sink* sink = keep<Sink>(pair.server, size, count);
    sink->start();
    Source* source = keep<Source>(pair.client, size, count);
    Clock::time_point start = Clock::now();
    source->start(256);
    sink->done.wait();
    double mbs = static_cast<double>(size) * count / seconds(sink->end - start) / 1e6;
    pair.close();
    return mbs;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int pingSmall = quick ? 2000 : 10000;
    int pingLarge = quick ? 500 : 2000;
    int pipelined = quick ? 20000 : 200000;

    tranzodrv::Driver* driver = nullptr;
    int threads = getenv("BENCH_THREADS") ? atoi(getenv("BENCH_THREADS")) : 4;
    tranzodrv::Logger* logger = getenv("BENCH_NOLOG") ? nullptr : tranzo::DrvLogger::instance();
    if (tranzo::createDriver(&driver, threads, logger, "TCPIPv4", nullptr) != 0) {
        std::fprintf(stderr, "bench_tcp_driver: the TCP driver did not start\n");
        return 1;
    }

    if (const char* only = getenv("BENCH_ONLY")) {
        // Profiling aid: one measure alone.
        double v = std::strcmp(only, "raw64") == 0   ? rawPingPong(64, pingSmall * 5)
                   : std::strcmp(only, "drv64") == 0 ? driverPingPong(driver, 64, pingSmall * 5)
                   : std::strcmp(only, "raw64k") == 0 ? rawPingPong(65536, pingLarge * 5)
                   : std::strcmp(only, "drv64k") == 0 ? driverPingPong(driver, 65536, pingLarge * 5)
                                                      : -1;
        driver->destroy();
        g_handlers.clear();
        std::printf("%s %.1f\n", only, v);
        return 0;
    }
    // The machine may be shared: raw and driver rounds alternate, and each
    // side keeps its best round (lowest round trip, highest throughput).
    const int ROUNDS = quick ? 1 : 5;
    struct Row {
        const char* name;
        double raw, drv;
        bool lowerIsBetter;
    } rows[3] = {{"ping-pong 64 B (us/round trip)", 0, 0, true},
                 {"ping-pong 64 KiB (us/round trip)", 0, 0, true},
                 {"pipelined 1 KiB (MB/s)", 0, 0, false}};
    auto better = [](const Row& r, double& best, double v) {
        if (v <= 0) return;
        if (best <= 0 || (r.lowerIsBetter ? v < best : v > best)) best = v;
    };
    for (int round = 0; round < ROUNDS; ++round) {
        better(rows[0], rows[0].raw, rawPingPong(64, pingSmall));
        better(rows[0], rows[0].drv, driverPingPong(driver, 64, pingSmall));
        better(rows[1], rows[1].raw, rawPingPong(65536, pingLarge));
        better(rows[1], rows[1].drv, driverPingPong(driver, 65536, pingLarge));
        better(rows[2], rows[2].raw, rawPipelined(1024, pipelined));
        better(rows[2], rows[2].drv, driverPipelined(driver, 1024, pipelined));
    }
    driver->destroy();
    g_handlers.clear();

    std::printf("%-36s %12s %12s %8s  %s\n", "measure", "raw socket", "driver", "ratio", "aim");
    bool met = true;
    for (const Row& r : rows) {
        double ratio = r.drv / r.raw;
        bool ok = r.raw > 0 && r.drv > 0 && (r.lowerIsBetter ? ratio <= 1.5 : ratio >= 0.5);
        met = met && ok;
        std::printf("%-36s %12.1f %12.1f %8.2f  %s %s\n", r.name, r.raw, r.drv, ratio,
                    r.lowerIsBetter ? "driver/raw <= 1.5" : "driver/raw >= 0.5", ok ? "met" : "MISSED");
    }
    std::printf("aims %s (best of %d alternating rounds; %d, %d and %d messages per round)\n", met ? "met" : "missed",
                ROUNDS, pingSmall, pingLarge, pipelined);
    return 0;
}
