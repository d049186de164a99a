/*
 * Sets up the TCP driver: it reads the environment settings, publishes the logger, runs the
 * completion engine's workers, and makes the channels, acceptors and connectors that use that
 * engine. Construction has two stages, so that a derived driver can prepare itself before any
 * worker runs. Failures are reported through return values, errno and startError_ rather than
 * thrown by this code.
 */
#include "messaging/tcpdrv/TcpDriver.h"

#include "messaging/driver/DriverErrors.h"
#include "messaging/tcpdrv/TcpAcceptor.h"
#include "messaging/tcpdrv/TcpChannel.h"
#include "messaging/tcpdrv/TcpConnector.h"
#include "messaging/tcpdrv/TcpLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace tranzoTcpDrv {

// Shared by all drivers of the process: each new driver replaces it, and one made with a null
// logger turns logging off for the others too.
std::atomic<tranzodrv::Logger*> g_logger{nullptr};

namespace {

// The texts of strerror live per thread (the original shared one buffer).
thread_local char t_errorText[2048];

// Accepts text that is a whole decimal number and clamps it to the int32_t range: "3000000000"
// gives 2147483647, while null, "" and "12x" return false and leave out unchanged.
bool decimal(const char* text, int32_t& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0') return false;
    out = v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
    return true;
}

}  // namespace

// A value that is no number or lies below its limit counts as not set: a send buffer of "65534" is
// ignored, "65535" is kept.
DriverSettings DriverSettings::fromEnvironment() {
    DriverSettings s;
    int32_t v;
    if (decimal(std::getenv("TRANZODRV_TCP_SEND_BUFFER_SIZE"), v) && v >= DEFAULT_BUFFER_SIZE) {
        s.sendBufferSet = true;
        s.sendBuffer = v;
    }
    if (decimal(std::getenv("TRANZODRV_TCP_RECV_BUFFER_SIZE"), v) && v >= DEFAULT_BUFFER_SIZE) {
        s.recvBufferSet = true;
        s.recvBuffer = v;
    }
    if (decimal(std::getenv("TRANZODRV_TCP_NODELAY"), v) && v >= 0) {
        s.noDelaySet = true;
        s.noDelay = v;
    }
    const char* keepAlive = std::getenv("TRANZODRV_TCP_KEEPALIVE_TIME");
    if (keepAlive) {
        s.keepAliveSet = true;
        // The text is kept, cut to 31 characters, even when it is unusable as a time: "179" sets
        // keepAliveSet but leaves keepAliveAcceptable false and the seconds 0. The number is read
        // from the full text.
        std::snprintf(s.keepAliveText, sizeof(s.keepAliveText), "%s", keepAlive);
        if (decimal(keepAlive, v) && v >= 180) {
            s.keepAliveAcceptable = true;
            s.keepAliveSeconds = v;
        }
    }
    return s;
}

TcpDriver::TcpDriver(int32_t threads, tranzodrv::Logger* logger, const char*)
    : TcpDriver(threads, logger, DeferredStart()) {
    startWorkers();
}

// The logger is stored before any worker starts, so that startWorkers can already log a failure.
TcpDriver::TcpDriver(int32_t threads, tranzodrv::Logger* logger, DeferredStart)
    : threadCount_(threads < 1 ? 4 : threads), settings_(DriverSettings::fromEnvironment()) {
    g_logger.store(logger, std::memory_order_release);
}

void TcpDriver::startWorkers() {
    int err = engine_.start(threadCount_);
    if (err != 0) {
        startError_ = err;
        TCPDRV_LOG("TcpDriver() : spawn_n() error - %s", strerror(-tranzodrv::systemError(err)));
        // Set after the log call, which may itself change errno.
        errno = err;
        return;
    }
    TCPDRV_LOG("TcpDriver::svc() - debug : start proactor_run_event_loop()");
    initialised_ = true;
}

// For a derived driver that has already stopped the workers in its own destructor, this is a
// second stop.
TcpDriver::~TcpDriver() { stopWorkers(); }

void TcpDriver::stopWorkers() {
    engine_.stop();
    initialised_ = false;
}

int TcpDriver::startStream(aio::AsyncSocket*, bool, const std::string&) { return 0; }

void TcpDriver::destroy() {
    // Let go of on one of its own workers (its last user's reference dropped
    // inside a completion): that worker cannot join itself, so the driver
    // goes on a thread of its own, once the worker has left the completion.
    if (engine_.isWorkerThread()) {
        std::thread([this] { delete this; }).detach();
        return;
    }
    delete this;
}

// The new channel has no socket until an open, and its count of 1 belongs to the caller. Null with
// errno ENOMEM when memory runs out.
tranzodrv::Channel* TcpDriver::createChannel() {
    TcpChannel* channel = new (std::nothrow) TcpChannel(this, 0);
    if (!channel) errno = ENOMEM;
    return channel;
}

tranzodrv::Acceptor* TcpDriver::createAcceptor(const char* address) {
    if (!address) {
        errno = EINVAL;
        return nullptr;
    }
    TcpAcceptor* acceptor = new (std::nothrow) TcpAcceptor(this, address);
    if (!acceptor) errno = ENOMEM;
    return acceptor;
}

tranzodrv::Connector* TcpDriver::createConnector() {
    TcpConnector* connector = new (std::nothrow) TcpConnector(this);
    if (!connector) errno = ENOMEM;
    return connector;
}

const char* TcpDriver::anyAddress() { return "0.0.0.0:0"; }

// The calling thread's next call reuses the buffer, so a text that must last has to be copied.
const char* TcpDriver::strerror(int32_t code) {
    return tranzodrv::resultText(code, t_errorText, sizeof(t_errorText));
}

}  // namespace tranzoTcpDrv
