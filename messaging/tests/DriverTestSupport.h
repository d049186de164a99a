#ifndef MESSAGING_TESTS_DRIVERTESTSUPPORT_H
#define MESSAGING_TESTS_DRIVERTESTSUPPORT_H

// Helpers of the driver tests: a handler that records every callback, a
// logger that keeps the driver's lines, raw loopback sockets as peers.

#include "messaging/core/DriverFactory.h"
#include "testing/FreePort.h"
#include "messaging/tcpdrv/TcpAcceptor.h"
#include "messaging/tcpdrv/TcpChannel.h"
#include "messaging/tcpdrv/TcpDriver.h"
#include "messaging/driver/tranzodrv.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace drvtest {

using Clock = std::chrono::steady_clock;

const size_t BIG = 16u << 20;  // more than any socket buffers hold: stays in flight

inline int32_t sendText(tranzodrv::Channel* channel, const char* text, tranzodrv::Handler* handler, void* act,
                 int32_t timeoutMs = 0) {
    const char* buffers[] = {text};
    size_t lengths[] = {std::strlen(text)};
    return channel->send(1, buffers, lengths, handler, timeoutMs, act);
}


struct Event {
    enum Kind { ACCEPT, CONNECT, RECEIVE, SEND } kind;
    int32_t code;
    tranzodrv::Channel* channel;
    void* act;
    char* buffer;
    size_t length;
    std::string data;  // the received bytes of a successful receive
};

// Records callbacks; tests wait for them with a time limit.
class RecordingHandler : public tranzodrv::Handler {
public:
    void accept_CB(int32_t code, tranzodrv::Channel* channel) override {
        add(Event{Event::ACCEPT, code, channel, nullptr, nullptr, 0, {}});
    }
    void connect_CB(int32_t code, tranzodrv::Channel* channel) override {
        add(Event{Event::CONNECT, code, channel, nullptr, nullptr, 0, {}});
    }
    void receive_CB(int32_t code, char* buffer, size_t length, tranzodrv::Channel* channel) override {
        add(Event{Event::RECEIVE, code, channel, nullptr, buffer, length,
                  code == 0 ? std::string(buffer, length) : std::string()});
    }
    void send_CB(void* act, int32_t code, tranzodrv::Channel* channel) override {
        if (onSend) onSend(act, code, channel);
        add(Event{Event::SEND, code, channel, act, nullptr, 0, {}});
    }

    // Waits until at least n events of the kind arrived.
    bool waitFor(Event::Kind kind, size_t n, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> guard(lock_);
        return cond_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return countLocked(kind) >= n; });
    }
    std::vector<Event> events(Event::Kind kind) {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Event> out;
        for (const Event& e : events_)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    size_t count(Event::Kind kind) {
        std::lock_guard<std::mutex> guard(lock_);
        return countLocked(kind);
    }

    std::function<void(void*, int32_t, tranzodrv::Channel*)> onSend;

private:
    // Notifies under the lock: a waiter may destroy the handler as soon as it
    // sees the event.
    void add(Event e) {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(std::move(e));
        cond_.notify_all();
    }
    size_t countLocked(Event::Kind kind) {
        size_t n = 0;
        for (const Event& e : events_)
            if (e.kind == kind) ++n;
        return n;
    }
    std::mutex lock_;
    std::condition_variable cond_;
    std::vector<Event> events_;
};

// Keeps every driver line.
class CaptureLogger : public tranzodrv::Logger {
public:
    void log(const char*, int, const char* format, ...) override {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(text);
    }
    bool isEnabled() override { return true; }
    std::vector<std::string> linesContaining(const std::string& part) {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::string> out;
        for (const std::string& l : lines_)
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

inline tranzoTcpDrv::TcpDriver* makeDriver(int32_t threads = 4, tranzodrv::Logger* logger = nullptr) {
    tranzodrv::Driver* driver = nullptr;
    int32_t r = tranzo::createDriver(&driver, threads, logger, "TCPIPv4", nullptr);
    if (r != 0) return nullptr;
    return dynamic_cast<tranzoTcpDrv::TcpDriver*>(driver);
}

inline std::string loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

// A blocking raw listening socket on 127.0.0.1.
inline int rawListen(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // A fixed receive buffer (the accepted sockets take it): grown by the
    // kernel's tuning it may reach tcp_rmem's maximum (32 MB on some hosts),
    // and a BIG message would no longer stay in flight.
    int receiveBuffer = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, 128) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

inline int rawConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    for (int i = 0; i < 100; ++i) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
    return -1;
}

inline bool rawReadAll(int fd, char* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::recv(fd, buffer + done, length - done, 0);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

inline bool rawWriteAll(int fd, const char* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::send(fd, buffer + done, length - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A driver channel connected to a raw peer: the raw side's descriptor is
// returned in peerFd.
inline tranzodrv::Channel* connectToRawPeer(tranzodrv::Driver* driver, int& peerFd) {
    int port = 0;
    int listenFd = rawListen(port);
    if (listenFd < 0) return nullptr;
    tranzodrv::Connector* connector = driver->createConnector();
    tranzodrv::Channel* channel = driver->createChannel();
    RecordingHandler handler;
    std::string address = loopback(port);
    if (connector->connect(channel, address.c_str(), &handler, 5000) != 0 ||
        !handler.waitFor(Event::CONNECT, 1) || handler.events(Event::CONNECT)[0].code != 0) {
        connector->destroy();
        channel->destroy();
        ::close(listenFd);
        return nullptr;
    }
    peerFd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listenFd);
    connector->destroy();
    return channel;
}

// Aborts the test process when a step does not finish: a deadlock would
// otherwise hang it.
class Watchdog {
public:
    explicit Watchdog(int seconds, const char* what) {
        thread_ = std::thread([this, seconds, what] {
            std::unique_lock<std::mutex> guard(lock_);
            if (!cond_.wait_for(guard, std::chrono::seconds(seconds), [this] { return done_; })) {
                std::fprintf(stderr, "watchdog: %s did not finish (deadlock)\n", what);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = true;
        }
        cond_.notify_all();
        thread_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    bool done_ = false;
    std::thread thread_;
};

// Waits for a condition with a time limit.
inline bool eventually(const std::function<bool()>& condition, int timeoutMs = 5000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

}  // namespace drvtest

#endif
