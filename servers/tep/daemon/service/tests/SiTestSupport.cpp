#include "servers/tep/daemon/service/tests/SiTestSupport.h"

#include "interfaces/instance/SiResponses.h"


#include <ace/Message_Block.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace si_test {

namespace {

// Writes the fields of a registration with any version, which the
// library's own RegisterSi never does.
class VersionedRegistration : public si::ICdrAble {
public:
    VersionedRegistration(const VorVersion& version, const std::string& processId)
        : version_(version), processId_(processId) {}

protected:
    void writeBody(si::BodyWriter& out) const override {
        out.writeText("instance");
        out.writeText(processId_);
        si::writeVersion(out, version_);
    }
    void readBody(si::BodyReader&) override {}

private:
    VorVersion version_;
    std::string processId_;
};

}  // namespace

std::string messageOctets(si::ICdrAble& message, uint16_t opCode) {
    si::CdrHeader header(1, opCode);
    std::string octets;
    for (const ACE_Message_Block* block = message.marshal(header); block; block = block->cont())
        octets.append(block->rd_ptr(), block->length());
    return octets;
}

std::string registration(const VorVersion& version, const std::string& processId) {
    VersionedRegistration message(version, processId);
    return messageOctets(message, 9);
}

std::string headerOctets(uint16_t opCode, uint32_t length) {
    si::CdrHeader header(1, opCode);
    header.setLength(length);
    std::string octets(si::CdrHeader::size(), '\0');
    header.write(&octets[0]);
    return octets;
}

FakeServicePeer::FakeServicePeer(uint16_t port) {
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (handle >= 0 && connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        socket_ = handle;
    else if (handle >= 0)
        ::close(handle);
}

FakeServicePeer::~FakeServicePeer() { close(); }

void FakeServicePeer::close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

bool FakeServicePeer::send(const std::string& octets) {
    size_t done = 0;
    while (done < octets.size()) {
        const ssize_t sent = ::send(socket_, octets.data() + done, octets.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

bool FakeServicePeer::readExactly(char* data, size_t length, int timeoutMs) {
    while (length > 0) {
        struct pollfd entry = {socket_, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0) return false;
        const ssize_t got = recv(socket_, data, length, 0);
        if (got <= 0) return false;
        data += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool FakeServicePeer::read(Request& request, int timeoutMs) {
    char octets[20];
    if (!readExactly(octets, sizeof octets, timeoutMs) || !request.header.read(octets, sizeof octets)) return false;
    request.body.assign(request.header.getLength(), '\0');
    return readExactly(&request.body[0], request.body.size(), timeoutMs);
}

}  // namespace si_test
