#ifndef MESSAGING_SSLDRV_SSLTCPDRIVER_H
#define MESSAGING_SSLDRV_SSLTCPDRIVER_H

#include "messaging/ssldrv/SslContexts.h"
#include "messaging/tcpdrv/TcpDriver.h"

#include <cstdint>
#include <string>

// The SSL driver "TCPIPv4SSL": the TCP driver with TLS on every channel. Its
// channels, acceptors and connectors are the TCP driver's; each channel runs
// TLS over its socket on the same completion engine (the server role for an
// accepted connection, the client role otherwise), so the messaging core
// sees the same byte stream, completions and result codes.
namespace tranzoSslTcpDrv {

class TcpDriver : public tranzoTcpDrv::TcpDriver {
public:
    // Configures both contexts from the argument, then starts the workers.
    // A failed configuration starts none: setupCode() tells which step
    // failed, strerror(setupCode()) why, and errno is minus the code.
    TcpDriver(int32_t threads, tranzodrv::Logger* logger, const char* argument);
    ~TcpDriver() override;

    // As the TCP driver's, and: 1 to 8 give the set-up error text of a driver
    // that did not start; another positive code gives the texts of the calling thread's queued OpenSSL
    // errors (each ended by a line feed, taken off the queue) when there are
    // any, else "Operation timeout"; a negative code's text is followed by
    // a line feed and the queued OpenSSL errors when there are any.
    const char* strerror(int32_t code) override;
    int startStream(aio::AsyncSocket* socket, bool accepted, const std::string& peerHost) override;

    // 0, or the set-up code (1 to 7) of a failed configuration.
    int32_t setupCode() const { return setupCode_; }

private:
    SslContexts contexts_;
    int32_t setupCode_ = 0;
    std::string setupError_;
};

}  // namespace tranzoSslTcpDrv

#endif
