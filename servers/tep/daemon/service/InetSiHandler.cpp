#include "servers/tep/daemon/service/InetSiHandler.h"

#include "platform/peercred/PeerCredentials.h"
#include "servers/tep/daemon/replay/SerlMultiManager.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "interfaces/instance/SiCdrAble.h"
#include "interfaces/instance/SiCdrHeader.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiResponses.h"
#include "interfaces/instance/SiSocket.h"
#include "servers/tep/daemon/service/SiSystemError.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/support/TepRaise.h"
#include "common/wire/CdrInput.h"
#include "common/wire/VorVersion.h"
#include "base/VorLogger.h"

#include <ace/CDR_Base.h>
#include <ace/Message_Block.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

// The listener, the registration and the framing of the instance protocol.
// Requests and replies are in InetSiHandlerRequests.cpp.

namespace tep {

namespace {

const int LISTEN_BACKLOG = 6144;
const int SOCKET_BUFFER_BYTES = 65535;
const int ACCEPT_WAIT_MS = 1000;
// The longest reply wait a caller may ask for, in seconds.
const int32_t MAX_REPLY_WAIT = 0x7fffff;
// poll takes milliseconds in an int: longer waits go in pieces.
const int64_t POLL_PIECE_MS = 3600 * 1000;
// Reply bodies up to this size are read into one buffer kept from reply to
// reply; a larger one gets a buffer of its own, which goes with it.
const size_t KEPT_BODY_BYTES = 64 * 1024;

int64_t millisecondsLeft(const struct timespec& deadline) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (static_cast<int64_t>(deadline.tv_sec) - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

struct timespec deadlineIn(int64_t milliseconds) {
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    return deadline;
}

// 1 ready, 0 the deadline passed, -1 a poll failure (errno).
int waitReadable(int handle, const struct timespec& deadline) {
    for (;;) {
        const int64_t left = millisecondsLeft(deadline);
        if (left <= 0) return 0;
        struct pollfd entry = {handle, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::min(left, POLL_PIECE_MS)));
        if (ready > 0) return 1;
        if (ready < 0 && errno != EINTR) return -1;
    }
}

bool admittedByPlatform(int socket, std::string& address) {
    const peercred::InternalPeer peer = peercred::checkInternalPeer(socket);
    address = peer.address + " (uid " + peercred::uidText(peer.uid) + ")";
    return peer.admitted;
}

std::string versionPrinted(const VorVersion& version) {
    std::ostringstream text;
    text << version;
    return text.str();
}

}  // namespace

VOR_LOGGER_REF(InetSiHandler::logger, "tep.backend.InetSiHandler")

InetSiHandler::InetSiHandler() : peerCheck_(admittedByPlatform) {}

InetSiHandler::~InetSiHandler() {
    closeConnection();
    closeListener();
    if (keptBody_) keptBody_->release();
}

uint16_t InetSiHandler::init() {
    closeListener();
    lastSystemError_ = 0;
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (handle < 0 || ::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(handle, LISTEN_BACKLOG) != 0) {
        lastSystemError_ = errno;
        if (handle >= 0) ::close(handle);
        TEP_RAISE(SI_LISTEN_FAILED);
    }
    listenHandle_ = handle;
    socklen_t length = sizeof address;
    const int result = getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    if (result != 0) {
        lastSystemError_ = errno;
        TEP_RAISE(SI_LISTEN_ADDRESS, ACE_CString(std::to_string(result).c_str()));
    }
    port_ = ntohs(address.sin_port);
    return port_;
}

int32_t InetSiHandler::close() {
    closeConnection();
    closeListener();
    return 0;
}

void InetSiHandler::closeConnection() {
    std::lock_guard<tranzo::FutexMutex> guard(sendLock_);
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
}

void InetSiHandler::closeListener() {
    if (listenHandle_ >= 0) ::close(listenHandle_);
    listenHandle_ = -1;
    port_ = 0;
}

int InetSiHandler::acceptService() {
    const struct timespec deadline = deadlineIn(ACCEPT_WAIT_MS);
    for (;;) {
        const int ready = waitReadable(listenHandle_, deadline);
        if (ready <= 0) {
            ioError_ = ready == 0 ? SYSTEM_ERROR_TIMED_OUT : errno;
            return -1;
        }
        const int accepted = accept4(listenHandle_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
            ioError_ = errno;
            return -1;
        }
        std::string address;
        if (peerCheck_(accepted, address)) return accepted;
        LOG4CXX_WARN(logger(), "InetSiHandler::registerSi(): Refused the connection from "
                                   << address << ": it is not a process of the instance manager's user.");
        ::close(accepted);
    }
}

int32_t InetSiHandler::registerSi(ServiceProperty& property, int32_t timeout) {
    closeConnection();
    const int accepted = acceptService();
    if (accepted < 0) TEP_RAISE(SI_NOT_CONNECTED, property.getServiceName(), errorText());
    const int bufferBytes = SOCKET_BUFFER_BYTES;
    const int on = 1;
    setsockopt(accepted, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    setsockopt(accepted, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
        std::lock_guard<tranzo::FutexMutex> guard(sendLock_);
        connection_ = accepted;
    }
    // Emptied by the thread that reads, never under a read of another thread.
    ahead_.clear();
    // A new socket has no receive time-out.
    receiveWait_ = 0;
    si::RegisterSi registration;
    receiveReply("InetSiHandler::registerSi", registration, si::OP_REGISTER, timeout, SI_REGISTER_NOT_READ,
                 vor::ArgList{property.getServiceName()});
    property.setSiProcessId(ACE_CString(registration.getProcessId().c_str()));

    VorVersion own(vor::productVersion());
    VorVersion theirs(registration.getVersion());
    LOG4CXX_DEBUG(logger(), "InetSiHandler::registerSi(): Service Name='"
                                << property.getServiceName().c_str() << "',SI version='" << versionPrinted(theirs)
                                << "' TEP version='" << versionPrinted(own) << "'");
    if (!own.isCompatible(theirs)) {
        lastSystemError_ = 0;
        TEP_RAISE(SI_VERSION_MISMATCH, property.getServiceName(), theirs.getVersionText(), own.getVersionText());
    }
    return 0;
}

int InetSiHandler::sendRequest(si::ICdrAble& message, uint16_t opCode, ServiceProperty& property) {
    si::CdrHeader header(si::PROTOCOL_VERSION, opCode);
    si::BodyWriter out;
    // The recorder gets a chain of the request's own, made before it goes
    // out and handed over after the send lock is released.
    const bool recorded = SerlMultiManager::recordsRequests(property);
    ACE_Message_Block* kept = nullptr;
    if (!message.encode(header, out) || (recorded && !(kept = out.chain()))) {
        ioError_ = ENOMEM;
        return -1;
    }
    const bool written = sendOctets(out) == 0;
    if (kept) {
        if (written) SerlMultiManager::instance()->setNextEvent(kept, message, header, property);
        kept->release();
    }
    return written ? 0 : -1;
}

int InetSiHandler::sendOctets(const si::BodyWriter& message) {
    std::lock_guard<tranzo::FutexMutex> guard(sendLock_);
    if (connection_ < 0) {
        ioError_ = ENOTCONN;
        return -1;
    }
    if (si::sendMessage(connection_, message)) return 0;
    ioError_ = errno == EPIPE || errno == 0 ? ECONNRESET : errno;
    return -1;
}

bool InetSiHandler::setReceiveWait(int32_t seconds) {
    if (seconds == receiveWait_) return true;
    struct timeval wait = {static_cast<time_t>(seconds), 0};
    if (setsockopt(connection_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
        // Unknown now: the next reply sets it afresh.
        receiveWait_ = -1;
        return false;
    }
    receiveWait_ = seconds;
    return true;
}

int InetSiHandler::readFully(char* data, size_t length, const struct timespec* deadline) {
    const int result = ahead_.read(data, length, [&](char* buffer, size_t room) -> ssize_t {
        for (;;) {
            // The reply's first receive waits on the socket's own time-out,
            // which is the whole of the caller's: no poll before it. Later
            // receives of the reply wait for what is left of it.
            const bool socketWaits = deadline && waitArmed_;
            waitArmed_ = false;
            if (deadline && !socketWaits) {
                const int ready = waitReadable(connection_, *deadline);
                if (ready <= 0) {
                    ioError_ = ready == 0 ? SYSTEM_ERROR_TIMED_OUT : errno;
                    return -1;
                }
            }
            const ssize_t received = recv(connection_, buffer, room, 0);
            if (received < 0 && socketWaits && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                ioError_ = SYSTEM_ERROR_TIMED_OUT;
                return -1;
            }
            if (received < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (received < 0) ioError_ = errno;
            return received;
        }
    });
    // The peer closed: a lost process, never mistaken for a time-out.
    if (result == 0) ioError_ = ECONNRESET;
    return result == 1 ? 0 : -1;
}

int InetSiHandler::receiveResponseHeader(const char* trace, uint16_t expected, int32_t timeout,
                                         si::CdrHeader& header) {
    replyHasDeadline_ = timeout != 0;
    const int32_t seconds = std::min(std::max(timeout, 0), MAX_REPLY_WAIT);
    if (replyHasDeadline_) replyDeadline_ = deadlineIn(static_cast<int64_t>(seconds) * 1000);
    if (connection_ < 0) {
        ioError_ = ENOTCONN;
        return -1;
    }
    // A read without a time-out must never end on one a former reply set;
    // with one, the socket keeps it from task to task (one call per change).
    waitArmed_ = setReceiveWait(seconds) && seconds > 0;
    char octets[20];
    const char* kept = ahead_.take(sizeof octets);
    if (!kept) {
        if (readFully(octets, sizeof octets, replyHasDeadline_ ? &replyDeadline_ : nullptr) != 0) {
            LOG4CXX_DEBUG(logger(), trace << ": Failed to receive message header from SI");
            return -1;
        }
        kept = octets;
    }
    if (!header.read(kept, sizeof octets)) {
        ioError_ = EPROTO;
        return -1;
    }
    if (header.getOpCode() != expected) {
        LOG4CXX_DEBUG(logger(), trace << ": Wrong opCode received from SI");
        ioError_ = EPROTO;
        return -1;
    }
    return 0;
}

ACE_Message_Block* InetSiHandler::keptBody(size_t length) {
    if (!keptBody_ || length > vor::maxFrameSize() || keptBody_->size() < length + ACE_CDR::MAX_ALIGNMENT)
        return nullptr;
    keptBody_->reset();
    ACE_CDR::mb_align(keptBody_);
    return keptBody_;
}

void InetSiHandler::keepBody(ACE_Message_Block* body) {
    if (body == keptBody_) return;
    // The largest small buffer stays, so that every reply up to its size fits.
    if (body->size() <= KEPT_BODY_BYTES + ACE_CDR::MAX_ALIGNMENT && (!keptBody_ || body->size() > keptBody_->size())) {
        if (keptBody_) keptBody_->release();
        keptBody_ = body;
        return;
    }
    body->release();
}

ACE_Message_Block* InetSiHandler::receiveBody(const char* trace, const si::CdrHeader& header) {
    ACE_Message_Block* body = keptBody(header.getLength());
    const si::ReadResult allocated = body ? si::ReadResult::OK : si::allocateBody(header.getLength(), body);
    if (allocated != si::ReadResult::OK) {
        LOG4CXX_DEBUG(logger(), trace << ": Failed to receive message size from SI");
        ioError_ = allocated == si::ReadResult::REFUSED ? EMSGSIZE : ENOMEM;
        // The unread body would be taken for the next header.
        if (allocated == si::ReadResult::REFUSED) shutdown(connection_, SHUT_RDWR);
        return nullptr;
    }
    const size_t length = header.getLength();
    if (readFully(body->wr_ptr(), length, replyHasDeadline_ ? &replyDeadline_ : nullptr) != 0) {
        LOG4CXX_DEBUG(logger(), trace << ": Failed to receive message block from SI");
        keepBody(body);
        return nullptr;
    }
    body->wr_ptr(length);
    return body;
}

int InetSiHandler::decoded(const char* trace, bool good) {
    if (good) return 0;
    LOG4CXX_DEBUG(logger(), trace << ": Failed to deserialize message block from SI");
    ioError_ = EPROTO;
    return -1;
}

int InetSiHandler::receiveResponse(const char* trace, si::ICdrAble& message, const si::CdrHeader& header) {
    // A body that came whole with its header is decoded where it lies, and
    // its octet fields (a task's output) share the buffer it lies in.
    const size_t length = header.getLength();
    if (length <= vor::maxFrameSize())
        if (const char* kept = ahead_.take(length))
            return decoded(trace, message.unmarshal(kept, length, ahead_.share()));
    ACE_Message_Block* body = receiveBody(trace, header);
    if (!body) return -1;
    const int result = decoded(trace, message.unmarshal(body->rd_ptr(), body->length()));
    // The reply copied out what it keeps: the buffer serves the next one.
    keepBody(body);
    return result;
}

ACE_CString InetSiHandler::errorText() {
    lastSystemError_ = ioError_;
    return systemErrorText(ioError_);
}

}  // namespace tep
