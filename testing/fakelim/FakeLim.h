#ifndef TESTING_FAKELIM_H
#define TESTING_FAKELIM_H

// Starts the fake load-information daemon (fakelim.cpp documents its script
// format) in a temporary folder, listening for datagrams and stream
// connections on the same free loopback port, and reads back the requests
// it logged. The daemon is stopped when the object goes.

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_util {

struct LimRequest {
    std::string transport;  // "udp" or "tcp"
    int opCode = 0;
    unsigned refCode = 0;
    int version = 0;
    unsigned flags = 0;
    std::vector<unsigned char> body;
    int connection = 0;  // stream requests: the connection's number from 1
};

class FakeLim {
public:
    explicit FakeLim(const std::string& script);
    // On another loopback address (such as "127.0.0.2"), at the given port
    // (0: a free one), so that several fakes share the daemons' one port.
    FakeLim(const std::string& script, const std::string& address, int port);
    const std::string& address() const { return address_; }
    int port() const { return port_; }
    // Replaces the script; the next request reads it.
    void setScript(const std::string& script);
    std::vector<LimRequest> requests() const;
    // True once at least count requests are logged.
    bool waitRequests(size_t count, int timeoutMs = 10000) const;
    // The numbers of the stream connections that ended.
    std::vector<int> closedConnections() const;

private:
    void start();
    TempDir dir_;
    std::string address_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_util

#endif
