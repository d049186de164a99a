#ifndef MESSAGING_TCPDRV_TCPCONNECTOR_H
#define MESSAGING_TCPDRV_TCPCONNECTOR_H

#include "messaging/tcpdrv/TcpAddress.h"
#include "messaging/aio/AsyncSocket.h"
#include "messaging/driver/tranzodrv.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tranzoTcpDrv {

class TcpChannel;
class TcpChannelConnector;
class TcpDriver;

// Connects channels made by createChannel. Each pending connect
// is one TcpChannelConnector in the table, keyed by the channel.
class TcpConnector : public tranzodrv::Connector {
public:
    explicit TcpConnector(TcpDriver* driver);

    void destroy() override;
    int32_t connect(tranzodrv::Channel* channel, const char* address, tranzodrv::Handler* handler,
                    int32_t timeoutMs) override;
    int32_t cancel(tranzodrv::Channel* channel) override;

    int32_t reference();
    int32_t release();
    TcpDriver* driver() const { return driver_; }
    // Removes the channel's entry when it is still the given connect's.
    void removePending(tranzodrv::Channel* channel, TcpChannelConnector* connect);

private:
    ~TcpConnector();

    TcpDriver* driver_;
    std::atomic<int32_t> refs_{1};
    std::recursive_mutex tableLock_;
    std::unordered_map<tranzodrv::Channel*, TcpChannelConnector*> pending_;  // each holds one reference
};

// One pending connect.
class TcpChannelConnector : private aio::IoHandler, private aio::TimerHandler {
public:
    // host: the host part of the address text, as the caller wrote it.
    TcpChannelConnector(TcpConnector* connector, TcpChannel* channel, tranzodrv::Handler* handler,
                        const InetAddress& address, const std::string& host, int32_t timeoutMs);

    // 0, or a negative result code (no connect_CB then).
    int32_t start();
    // Closes the connecting socket: the connect completes with -995.
    void abort();

    int32_t reference();
    int32_t release();

private:
    ~TcpChannelConnector();

    void connectDone(aio::AsyncSocket* socket, int err) override;
    void timerExpired(long timerId, const void* act) override;

    TcpConnector* connector_;  // one reference
    TcpChannel* channel_;      // one reference
    tranzodrv::Handler* handler_;
    InetAddress address_;
    std::string host_;
    int32_t timeoutMs_;
    std::atomic<int32_t> refs_{0};
    std::mutex lock_;
    long timerId_ = -1;
    aio::AsyncSocket* socket_ = nullptr;  // one reference until handed to the channel
};

}  // namespace tranzoTcpDrv

#endif
