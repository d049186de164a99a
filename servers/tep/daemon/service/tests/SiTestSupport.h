#ifndef SERVERS_TEP_DAEMON_TESTS_SITESTSUPPORT_H
#define SERVERS_TEP_DAEMON_TESTS_SITESTSUPPORT_H

#include "interfaces/instance/SiCdrAble.h"
#include "interfaces/instance/SiCdrHeader.h"
#include "common/wire/VorVersion.h"

#include <cstdint>
#include <string>
#include <vector>

// The service end of the instance protocol played by the test itself, on a
// plain socket: it connects to the endpoint's listener, registers, and its
// replies are written before the endpoint asks, so that every exchange runs
// on the test's one thread; the requests the endpoint sent are read after.
namespace si_test {

// A whole message (header and body) as octets.
std::string messageOctets(si::ICdrAble& message, uint16_t opCode);
// A registration of the given version and process id.
std::string registration(const VorVersion& version, const std::string& processId);
// A header alone, announcing `length` body octets.
std::string headerOctets(uint16_t opCode, uint32_t length);

class FakeServicePeer {
public:
    explicit FakeServicePeer(uint16_t port);
    ~FakeServicePeer();
    FakeServicePeer(const FakeServicePeer&) = delete;
    FakeServicePeer& operator=(const FakeServicePeer&) = delete;

    bool connected() const { return socket_ >= 0; }
    bool send(const std::string& octets);
    struct Request {
        si::CdrHeader header;
        std::string body;
    };
    // The next request the endpoint sent; false when none came in time.
    bool read(Request& request, int timeoutMs = 10000);
    void close();

private:
    bool readExactly(char* data, size_t length, int timeoutMs);

    int socket_ = -1;
};

// This test program's installation root (KELO_HOME), a fresh folder; the
// fake deployment command's folder comes first on its PATH
// (SiTestEnvironment.cpp).
const std::string& keloHome();

}  // namespace si_test

#endif
