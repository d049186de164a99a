/*
 * Plays the manager side of the instance protocol over one loopback listener and at most one
 * accepted connection. A test accepts the service, normally reads its registration first, and then
 * exchanges messages through call, or through send and read separately. A descriptor of -1 means
 * closed, and the methods check for it before they touch a socket. Failures after construction are
 * reported as false or null, not thrown.
 */
#include "testing/TestInstanceManager.h"

#include "testing/FreePort.h"
#include "interfaces/instance/SiSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testing_util {

namespace {
// poll also reports a hang-up or socket error as ready, so a closed peer gives true here and the
// following receive sees the end.
bool readable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}
}  // namespace

TestInstanceManager::TestInstanceManager() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Another process can take the port between its choice and the bind, so each attempt asks for
    // a new one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        port_ = freeLoopbackPort();
        address.sin_port = htons(static_cast<uint16_t>(port_));
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 4) == 0)
            return;
    }
    throw std::runtime_error("TestInstanceManager: no listener");
}

TestInstanceManager::~TestInstanceManager() {
    closeConnection();
    closeListener();
}

bool TestInstanceManager::accept(int timeoutMs) {
    if (listener_ < 0 || !readable(listener_, timeoutMs)) return false;
    // The previous connection is dropped only once a new one is waiting; a time-out leaves it
    // open.
    closeConnection();
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
}

bool TestInstanceManager::read(Message& message, int timeoutMs) {
    if (connection_ < 0 || !readable(connection_, timeoutMs)) return false;
    ACE_Message_Block* body = nullptr;
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
    const ACE_Time_Value limit(timeoutMs / 1000, (timeoutMs % 1000) * 1000);
    // The header's own octets, for tests of its layout: read through a peek.
    char header[20];
    // MSG_PEEK leaves the octets in the socket, so readMessage still gets the whole header.
    if (::recv(connection_, header, sizeof header, MSG_PEEK | MSG_WAITALL) == static_cast<ssize_t>(sizeof header))
        message.headerOctets.assign(header, sizeof header);
    else
        message.headerOctets.clear();
    // Nothing is read ahead: the next read looks at the socket again.
    si::ReadAhead exact(0);
    if (si::readMessage(connection_, exact, message.header, body, &limit) != si::ReadResult::OK) return false;
    message.body.assign(body->rd_ptr(), body->length());
    body->release();
    return true;
}

bool TestInstanceManager::readRegistration(si::RegisterSi& registration, Message* raw) {
    Message message;
    // A message with another opCode is consumed all the same and is not available to a later read.
    if (!read(message) || message.header.getOpCode() != 9) return false;
    if (raw) *raw = message;
    return registration.unmarshal(message.body.data(), message.body.size());
}

bool TestInstanceManager::send(si::ICdrAble& request, uint16_t opCode) {
    si::CdrHeader header(1, opCode);
    return connection_ >= 0 && si::sendMessage(connection_, request.marshal(header));
}

// Send may take only part of the octets, so the loop continues from where it stopped. Without a
// connection only an empty string gives true.
bool TestInstanceManager::sendRaw(const std::string& octets) {
    size_t sent = 0;
    while (connection_ >= 0 && sent < octets.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error result instead of a SIGPIPE
        // that would end the test process.
        const ssize_t wrote = ::send(connection_, octets.data() + sent, octets.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) return false;
        sent += static_cast<size_t>(wrote);
    }
    return sent == octets.size();
}

std::unique_ptr<si::BasicServiceResponse> TestInstanceManager::call(si::ICdrAble& request, uint16_t opCode,
                                                                    Message* raw, int timeoutMs) {
    if (!send(request, opCode)) return nullptr;
    Message message;
    // The next message to arrive is taken as the answer, so unread earlier messages must be read
    // before the call.
    if (!read(message, timeoutMs)) return nullptr;
    // Copied before decoding, so the caller can inspect an answer that then yields null.
    if (raw) *raw = message;
    std::unique_ptr<si::BasicServiceResponse> answer = si::newResponse(message.header.getOpCode());
    if (!answer || !answer->unmarshal(message.body.data(), message.body.size())) return nullptr;
    return answer;
}

// Octets still arriving are read and discarded, and timeoutMs applies afresh to each wait. An end
// of stream or a receive error counts as closed, as does having no connection.
bool TestInstanceManager::waitForClose(int timeoutMs) {
    if (connection_ < 0) return true;
    char octet;
    while (readable(connection_, timeoutMs)) {
        const ssize_t got = ::recv(connection_, &octet, 1, 0);
        if (got <= 0) return true;
    }
    return false;
}

void TestInstanceManager::closeConnection() {
    if (connection_ >= 0) ::close(connection_);
    // Resetting to -1 makes a repeated call harmless, such as the destructor's after a test has
    // closed the connection itself.
    connection_ = -1;
}

void TestInstanceManager::closeListener() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

}  // namespace testing_util
