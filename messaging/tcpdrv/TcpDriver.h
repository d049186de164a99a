#ifndef MESSAGING_TCPDRV_TCPDRIVER_H
#define MESSAGING_TCPDRV_TCPDRIVER_H

#include "messaging/aio/CompletionEngine.h"
#include "messaging/driver/tranzodrv.h"

#include <cstdint>
#include <string>

namespace aio {
class AsyncSocket;
}

// The TCP driver "TCPIPv4" (Parts 2.121, 2.123) on the completion engine.
namespace tranzoTcpDrv {

// The largest transfer of one read or write operation.
constexpr size_t MAX_TRANSFER = 524288;
// The socket buffer size every channel asks for at open.
constexpr int32_t DEFAULT_BUFFER_SIZE = 65535;
// The code of the final accept_CB when accepting ends (time-out or stop):
// a fixed positive number, which strerror reads as a time-out.
constexpr int32_t ACCEPT_ENDED = 1;

// The TRANZODRV_TCP_* variables, read once when the driver is made.
struct DriverSettings {
    bool sendBufferSet = false;  // TRANZODRV_TCP_SEND_BUFFER_SIZE, 65535 or more
    int32_t sendBuffer = 0;
    bool recvBufferSet = false;  // TRANZODRV_TCP_RECV_BUFFER_SIZE, 65535 or more
    int32_t recvBuffer = 0;
    bool noDelaySet = false;     // TRANZODRV_TCP_NODELAY, a decimal 0 or more
    int32_t noDelay = 0;
    bool keepAliveSet = false;   // TRANZODRV_TCP_KEEPALIVE_TIME, any text
    char keepAliveText[32] = {};
    bool keepAliveAcceptable = false;  // ... and its seconds are 180 or more
    int32_t keepAliveSeconds = 0;

    static DriverSettings fromEnvironment();
};

class TcpDriver : public tranzodrv::Driver {
public:
    // Starts threads workers (4 when fewer than 1 is asked) and returns when
    // all of them run. initialised() tells whether that worked.
    TcpDriver(int32_t threads, tranzodrv::Logger* logger, const char* argument);
    ~TcpDriver() override;

    // Deletes the driver; called on one of its own workers, it is deleted on
    // a thread of its own once that worker has left its completion.
    void destroy() override;
    tranzodrv::Channel* createChannel() override;
    tranzodrv::Acceptor* createAcceptor(const char* address) override;
    tranzodrv::Connector* createConnector() override;
    const char* anyAddress() override;
    const char* strerror(int32_t code) override;

    bool initialised() const { return initialised_; }
    // The errno left by a failed start (0 when initialised).
    int startError() const { return startError_; }
    int32_t threadCount() const { return threadCount_; }
    int32_t runningWorkers() const { return engine_.runningWorkers(); }
    aio::CompletionEngine* engine() { return &engine_; }
    const DriverSettings& settings() const { return settings_; }

    // The last step of a channel's open, after its options: the SSL driver
    // starts TLS on the socket here (server role for an accepted channel,
    // client role checking peerHost, the connected host, otherwise). The TCP
    // driver leaves the stream as it is. 0 or an errno value.
    virtual int startStream(aio::AsyncSocket* socket, bool accepted, const std::string& peerHost);

protected:
    struct DeferredStart {};
    // Sets up without starting the workers: a derived driver prepares
    // itself first, then calls startWorkers.
    TcpDriver(int32_t threads, tranzodrv::Logger* logger, DeferredStart);
    void startWorkers();
    // A derived driver stops the workers in its own destructor, before its
    // parts go that completions might still use.
    void stopWorkers();
    void setStartError(int err) { startError_ = err; }

private:
    aio::CompletionEngine engine_;
    bool initialised_ = false;
    int startError_ = 0;
    int32_t threadCount_;
    DriverSettings settings_;
};

}  // namespace tranzoTcpDrv

#endif
