/*
 * Keeps the service process's blocking socket to the instance manager and turns each frame read
 * from it into a request for the sink. connect publishes the descriptor in handle_, handleInput
 * reads one frame and passes it through decodeRequest to enqueueRequest, and send writes to the
 * same descriptor. Reads and answers only load the handle, while connect, wake and close change or
 * use it under lock_.
 */
#include "SDK/base/driver/TepHandler.h"

#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiSocket.h"
#include "base/VorLogger.h"

#include <ace/INET_Addr.h>
#include <ace/Message_Block.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <log4cxx/logger.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <cerrno>
#include <memory>

namespace si {

namespace {
VOR_LOGGER_REF(tepHandlerLogger, "api.base.TepHandler")

void setOption(ACE_SOCK_Stream& stream, int level, int name, int value) {
    // A refused option is only logged: connect still returns 0, and the connection works with the
    // system's default.
    if (stream.set_option(level, name, &value, sizeof value) == -1)
        LOG4CXX_WARN(tepHandlerLogger(), "TepHandler::open: socket option " << name << " not set, errno " << errno);
}

struct BlockRelease {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};
}  // namespace

TepHandler::~TepHandler() { close(); }

int TepHandler::connect(uint32_t port) {
    // The earlier connection goes even when the port is refused just below: port 0 or 65536 leaves
    // the handler unconnected with EINVAL.
    close();
    if (port < 1 || port > 65535) {
        errno = EINVAL;
        return -1;
    }
    // "localhost" is the instance manager's IPv4 loopback listener; ::1 is never tried.
    ACE_INET_Addr address(static_cast<u_short>(port), INADDR_LOOPBACK);
    ACE_SOCK_Stream stream;
    ACE_SOCK_Connector connector;
    if (connector.connect(stream, address) == -1) return -1;
    // Processes the service starts must not hold its connection open.
    ::fcntl(stream.get_handle(), F_SETFD, FD_CLOEXEC);
    setOption(stream, SOL_SOCKET, SO_SNDBUF, 65535);
    setOption(stream, SOL_SOCKET, SO_RCVBUF, 65535);
    setOption(stream, IPPROTO_TCP, TCP_NODELAY, 1);
    std::lock_guard<std::mutex> guard(lock_);
    // The destructor of ACE_SOCK_Stream leaves the descriptor open, so from here handle_ owns it
    // and close() ends it.
    handle_.store(stream.get_handle(), std::memory_order_release);
    // Octets read ahead from the earlier connection would otherwise be taken for the start of the
    // new one's first frame.
    ahead_.clear();
    return 0;
}

ACE_HANDLE TepHandler::handle() { return handle_.load(std::memory_order_acquire); }

int TepHandler::handleInput() {
    CdrHeader header;
    ACE_Message_Block* body = nullptr;
    const ReadResult read = readMessage(handle(), ahead_, header, body);
    if (read == ReadResult::REFUSED) {
        LOG4CXX_ERROR(tepHandlerLogger(), "TepHandler::handle_input: a frame of " << header.getLength()
                                    << " octets is above the frame maximum; the connection is closed");
        return -1;
    }
    if (read != ReadResult::OK) return -1;
    // decodeRequest frees the body, so only the header may be used after this call.
    const int result = decodeRequest(header, body, sink_, true);
    if (header.getOpCode() == OP_DEREGISTER) sink_.afterDeregister();
    return result;
}

void TepHandler::handleClose() { sink_.stop(); }

int TepHandler::send(const BodyWriter& message) {
    return sendMessage(handle(), message) ? 0 : -1;
}

void TepHandler::wake() {
    // Held across load and shutdown: close cannot give the descriptor back in between, which could
    // let the shutdown hit an unrelated one with the same number.
    std::lock_guard<std::mutex> guard(lock_);
    const ACE_HANDLE open = handle();
    if (open != ACE_INVALID_HANDLE) ACE_OS::shutdown(open, ACE_SHUTDOWN_BOTH);
}

void TepHandler::close() {
    std::lock_guard<std::mutex> guard(lock_);
    // The exchange lets one caller alone close the descriptor; a second close, such as the
    // destructor's, finds ACE_INVALID_HANDLE and does nothing.
    const ACE_HANDLE open = handle_.exchange(ACE_INVALID_HANDLE, std::memory_order_acq_rel);
    if (open != ACE_INVALID_HANDLE) ACE_OS::closesocket(open);
}

int decodeRequest(const CdrHeader& header, ACE_Message_Block* body, RequestSink& sink, bool shareBody) {
    // The body is this function's on every path, so no caller frees it a
    // second time when the request cannot be queued.
    std::unique_ptr<ACE_Message_Block, BlockRelease> owned(body);
    std::unique_ptr<BasicServiceRequest> request = newRequest(header.getOpCode());
    if (!request) {
        LOG4CXX_ERROR(tepHandlerLogger(), "decodeRequest: opCode " << header.getOpCode() << " is no request; the connection is closed");
        return -1;
    }
    // A frame without a body is decoded as zero octets, so each request type decides whether that
    // is acceptable.
    const bool decoded = !body      ? request->unmarshal("", 0)
                         : shareBody ? request->unmarshal(*body)
                                     : request->unmarshal(body->rd_ptr(), body->length());
    if (!decoded) {
        LOG4CXX_ERROR(tepHandlerLogger(), "decodeRequest: the body of opCode " << header.getOpCode()
                                    << " does not decode; the connection is closed");
        return -1;
    }
    owned.reset();
    return sink.enqueueRequest(header.getOpCode(), request.release());
}

}  // namespace si
