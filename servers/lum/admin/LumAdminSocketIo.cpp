/*
 * Replaces gSOAP's socket callbacks with ones that work on memory. They find their object through
 * soap->user: receive() advances offset_ through the request, send() appends to answer_, and
 * closeSocket() sets closed_. finish() then turns that state into one Handoff for the loop, or
 * writes the answer itself when there is no loop.
 */
#include "LumAdminSocketIo.h"

#include "AdminSoap.h"
#include "LumAdminConnectionGate.h"
#include "LumAdminConnectionLoop.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

namespace {

const std::chrono::milliseconds WITHOUT_LOOP_DEADLINE(10000);

}  // namespace

bool writeAdminBytes(int socket, const std::string& bytes, std::chrono::milliseconds deadline) {
    // One end time covers the whole write, so partial sends do not extend it.
    const auto end = std::chrono::steady_clock::now() + deadline;
    size_t written = 0;
    while (written < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t sent = ::send(socket, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd ready{socket, POLLOUT, 0};
        // The time left is tested first because poll takes a negative timeout as no limit. With
        // 10000 ms in all and 9400 gone, it waits up to 600.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    }
    return true;
}

// The request is kept as a pointer, so the string must stay alive and unchanged while the context
// reads.
LumAdminSocketIo::LumAdminSocketIo(struct soap* soap, const std::string* request, LumAdminConnectionLoop* loop)
    : socket_(soap->socket), request_(request), loop_(loop) {
    soap->user = this;
    soap->frecv = &LumAdminSocketIo::receive;
    soap->fsend = &LumAdminSocketIo::send;
    soap->fclosesocket = &LumAdminSocketIo::closeSocket;
    soap->fshutdownsocket = &LumAdminSocketIo::keepSocket;
}

size_t LumAdminSocketIo::receive(struct soap* soap, char* buffer, size_t length) {
    LumAdminSocketIo* io = static_cast<LumAdminSocketIo*>(soap->user);
    // A 300-byte request read 256 bytes at a time gives 256, 44, then 0, which gSOAP takes as the
    // end of input. A null request gives 0 at once.
    const size_t count = std::min(length, io->unread());
    if (count > 0) std::memcpy(buffer, io->request_->data() + io->offset_, count);
    io->offset_ += count;
    return count;
}

int LumAdminSocketIo::send(struct soap* soap, const char* bytes, size_t length) {
    LumAdminSocketIo* io = static_cast<LumAdminSocketIo*>(soap->user);
    // No exception should pass through the gSOAP runtime, so lack of memory becomes its own error
    // code.
    try {
        io->answer_.append(bytes, length);
    } catch (const std::bad_alloc&) {
        return SOAP_EOM;
    }
    return SOAP_OK;
}

// The runtime's close of the connection: it ends once the answer is out.
int LumAdminSocketIo::closeSocket(struct soap* soap, int) {
    static_cast<LumAdminSocketIo*>(soap->user)->closed_ = true;
    return SOAP_OK;
}

// The runtime shuts a connection down before it closes it; the loop does
// that after the answer instead.
int LumAdminSocketIo::keepSocket(struct soap*, int, int) { return SOAP_OK; }

void LumAdminSocketIo::finish(bool keepOpen, std::string following, int32_t served) {
    // The socket is handed over once; a second call does nothing.
    if (finished_ || socket_ < 0) return;
    finished_ = true;
    if (loop_ == nullptr) {
        writeAdminBytes(socket_, answer_, WITHOUT_LOOP_DEADLINE);
        LumAdminConnectionGate::instance()->close(socket_);
        return;
    }
    LumAdminConnectionLoop::Handoff handoff;
    handoff.answer = std::move(answer_);
    handoff.closeAfterAnswer = closed_ || !keepOpen;
    handoff.following = std::move(following);
    handoff.servedRequests = served;
    loop_->add(socket_, std::move(handoff));
}
