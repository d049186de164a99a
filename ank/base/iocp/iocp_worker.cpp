// The worker thread of the completion-port layer: requests from the
// caller, completions from the port, message assembly and sending.
#include "ank/base/iocp/iocp_internal.h"

#include "common/net/crv_net.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/sys/sysprims.h"
#include "ank/base/xdr/xdr.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

bool isTls(const PER_SOCKET_CONTEXT* context) { return context->channel && context->channel->sslMode == 1; }

IoContext* newIoContext() {
    IoContext* io = static_cast<IoContext*>(memCalloc_(1, sizeof(IoContext), "WorkerThread"));
    if (io) {
        io->IOOperation = ClientIoIdle;
        io->acceptSocket = -1;
    }
    return io;
}

void startIo(PER_SOCKET_CONTEXT* context) {
    context->readCtx = newIoContext();
    context->writeCtx = newIoContext();
    if (!context->readCtx || !context->writeCtx) {
        inQueueMsgErr(context);
        return;
    }
    IoContext* read = context->readCtx;
    read->wsabuf.buf = read->header;
    read->wsabuf.len = IOCP_HEADER_SIZE;
    int posted;
    if (isTls(context)) {
        context->channel->sslFlags |= SSL_FLAG_HANDSHAKE;
        read->sslBuf.buf = static_cast<char*>(memAlloc_(IOCP_SSL_BUFFER, "WorkerThread"));
        read->sslBuf.len = IOCP_SSL_BUFFER;
        posted = read->sslBuf.buf ? SSLPostRead(context) : -1;
    } else {
        posted = PostRead(context);
    }
    if (posted < 0) {
        read->IOOperation = ClientIoFailed;
        inQueueMsgErr(context);
    } else {
        read->IOOperation = ClientIoRead;
    }
}

void startSend(PER_SOCKET_CONTEXT* context, QueueElem* element) {
    if (context->closing || !context->writeCtx) {
        freeQueueElem_(element);
        return;
    }
    listPush_(context->output, element);
    IoContext* write = context->writeCtx;
    if (write->IOOperation != ClientIoIdle) return;
    const int started = isTls(context) ? SSLPostWrite(context, write) : SendNextMsg(context, write);
    if (!started) {
        write->IOOperation = ClientIoFailed;
        inQueueMsgErr(context);
    }
}

void handleRequest(QueueElem* element) {
    IOCP_DEBUG(RUD_LC_COMM | RUD_LC_TRACE, LOG_DEBUG1, "Get Msg event(%d)", element->kind);
    PER_SOCKET_CONTEXT* context = element->context;
    switch (element->kind) {
    case REQ_START_ACCEPTED:
    case REQ_START_OPENED:
        startIo(context);
        break;
    case REQ_SEND:
        startSend(context, element);
        return;  // the element now belongs to the output list
    case REQ_CLOSE:
        context->closing = 1;
        IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "sock(%d) closing.", context->socket);
        closeContextSocket_(context);
        checkAndFreeContext(context);
        break;
    case REQ_NODELAY:
        if (!context->closing && sockNoDelay(context->socket) != 0)
            rud_logMessage(LOG_WARNING, "%s: sockNoDelay failed for chan(%d)", "WorkerThread",
                           context->channel ? context->channel->chanNo : -1);
        break;
    default:
        break;
    }
    std::free(element);
}

// After an accept completed: post the next one, unless the listener is
// closing or accepts have failed too often in a row.
void renewAccept(PER_SOCKET_CONTEXT* context, IoContext* io) {
    if (context->closing) {
        io->IOOperation = ClientIoFailed;
        checkAndFreeContext(context);
        return;
    }
    while (io->acceptFailures < IOCP_ACCEPT_RETRIES) {
        if (PostAccept(context) >= 0) return;
        ++io->acceptFailures;
    }
    io->IOOperation = ClientIoFailed;
    inQueueMsgErr(context);
}

void handleAccept(PER_SOCKET_CONTEXT* context, IoContext* io, const CpCompletion& done) {
    if (done.success) {
        io->acceptSocket = io->overlapped.accepted;
        io->acceptFailures = 0;
        inQueueMsgAccept(context, io);
    } else {
        IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "AcceptEx failed code %d", done.error);
        if (io->overlapped.accepted >= 0) close(io->overlapped.accepted);
        ++io->acceptFailures;
    }
    io->acceptSocket = -1;
    renewAccept(context, io);
}

void handleCompletion(const CpCompletion& done) {
    PER_SOCKET_CONTEXT* context = static_cast<PER_SOCKET_CONTEXT*>(done.key);
    IoContext* io = reinterpret_cast<IoContext*>(done.overlapped);
    if (!io) {
        rud_logMessage(LOG_ERR, "lpIOContext == NULL %d", done.error);
        return;
    }
    IOCP_DEBUG(RUD_LC_COMM | RUD_LC_TRACE, LOG_DEBUG1, "Get Event for sock(%d) event(%d) IoSize(%d)",
               context->socket, io->IOOperation, static_cast<int>(done.bytes));
    bool ok = false;
    switch (io->IOOperation) {
    case ClientIoAccept:
        handleAccept(context, io, done);
        return;
    case ClientIoRead:
        if (done.success && done.bytes > 0) {
            if (isTls(context)) {
                ok = inQueueSSLMsgIn(context, io, done.bytes) && SSLPostRead(context) >= 0;
            } else {
                io->nCompleteBytes += done.bytes;
                ok = inQueueMsgIn(context, io) && PostRead(context) >= 0;
            }
        } else if (done.success) {
            IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "Socket closed for ClientIoRead.");
        } else {
            IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "bSuccess FALSE for ClientIoRead.");
        }
        break;
    case ClientIoWrite:
        if (done.success && done.bytes > 0) {
            io->nCompleteBytes += done.bytes;
            ok = isTls(context) ? SSLPostWrite(context, io) != 0 : SendNextMsg(context, io) != 0;
        } else if (done.success) {
            IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "Socket closed for ClientIoWrite.");
        } else {
            IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "bSuccess FALSE for ClientIoWrite.");
        }
        break;
    default:
        break;
    }
    if (!ok) {
        io->IOOperation = ClientIoFailed;
        inQueueMsgErr(context);
    }
    checkAndFreeContext(context);
}

}  // namespace

void* WorkerThread(void* argument) {
    (void)argument;
    for (;;) {
        CpCompletion done;
        // At most 5 ms per round; a request on the outQueue wakes the wait.
        const int got = cpWait_(&done, 5);
        while (QueueElem* element = outQueueGet_()) handleRequest(element);
        if (got) handleCompletion(done);
    }
    return nullptr;
}

int PostAccept(PER_SOCKET_CONTEXT* context) {
    IoContext* io = context->readCtx;
    std::memset(&io->overlapped, 0, sizeof(io->overlapped));
    io->overlapped.accepted = -1;
    if (cpPostAccept_(context->socket, &io->overlapped) != 0) {
        rud_logMessage(LOG_ERR, "AcceptEx Failed: %d", errno);
        return -1;
    }
    IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "AcceptEx initiated");
    return 1;
}

int PostRead(PER_SOCKET_CONTEXT* context) {
    IoContext* io = context->readCtx;
    std::memset(&io->overlapped, 0, sizeof(io->overlapped));
    if (cpPostRecv_(context->socket, &io->overlapped, io->wsabuf.buf, io->wsabuf.len) != 0) {
        IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "WSARecv sock(%d) failed: %d", context->socket, errno);
        return -1;
    }
    IOCP_DEBUG(RUD_LC_COMM | RUD_LC_TRACE, LOG_DEBUG1, "PostRead issued for sock(%d).", context->socket);
    return 1;
}

int PostWrite(PER_SOCKET_CONTEXT* context) {
    IoContext* io = context->writeCtx;
    std::memset(&io->overlapped, 0, sizeof(io->overlapped));
    if (cpPostSend_(context->socket, &io->overlapped, io->wsabuf.buf, io->wsabuf.len) != 0) {
        IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "WSASend failed: %d", errno);
        return -1;
    }
    IOCP_DEBUG(RUD_LC_COMM | RUD_LC_TRACE, LOG_DEBUG1, "PostWrite issued for sock(%d).", context->socket);
    return 1;
}

int inQueueMsgIn(PER_SOCKET_CONTEXT* context, IoContext* io) {
    if (context->closing) return 0;
    if (io->nTotalBytes == 0) {
        if (io->nCompleteBytes < IOCP_HEADER_SIZE) {
            io->wsabuf.buf = io->header + io->nCompleteBytes;
            io->wsabuf.len = IOCP_HEADER_SIZE - io->nCompleteBytes;
            return 1;
        }
        XDR xdrs;
        xdrmem_create(&xdrs, io->header, IOCP_HEADER_SIZE, XDR_DECODE);
        PacketHeader header;
        if (!xdr_packetHeader_(&xdrs, &header)) {
            IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG, "xdr_header failed.");
            return 0;
        }
        IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "hdr.len = %d", header.length);
        // The length is the peer's word: checked before anything is
        // allocated, so that it can neither wrap the total below the header
        // size nor demand gigabytes per connection.
        const uint32_t body = static_cast<uint32_t>(header.length);
        if (body > IOCP_MAX_BODY) {
            rud_logMessage(LOG_ERR, "%s: message length %u exceeds %d", "inQueueMsgIn", body, IOCP_MAX_BODY);
            return 0;
        }
        const uint32_t total = body + IOCP_HEADER_SIZE;
        io->message = static_cast<char*>(memAlloc_(total, "inQueueMsgIn"));
        if (!io->message) return 0;
        std::memcpy(io->message, io->header, IOCP_HEADER_SIZE);
        io->nTotalBytes = total;
    }
    if (io->nCompleteBytes > io->nTotalBytes) {
        rud_logMessage(LOG_ERR, "nCompleteBytes > nTotalBytes");
        return 0;
    }
    if (io->nCompleteBytes < io->nTotalBytes) {
        io->wsabuf.buf = io->message + io->nCompleteBytes;
        io->wsabuf.len = io->nTotalBytes - io->nCompleteBytes;
        return 1;
    }
    if (inQueueSend_(MSG_IN, context->channel, context, io->message, static_cast<int32_t>(io->nTotalBytes)) != 0)
        return 0;
    IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "msg recieved for %d bytes.", static_cast<int>(io->nTotalBytes));
    io->nTotalBytes = 0;
    io->nCompleteBytes = 0;
    io->message = nullptr;
    io->wsabuf.buf = io->header;
    io->wsabuf.len = IOCP_HEADER_SIZE;
    return 1;
}

int SendNextMsg(PER_SOCKET_CONTEXT* context, IoContext* io) {
    if (context->closing || io->IOOperation == ClientIoFailed) return 0;
    if (io->IOOperation == ClientIoWrite && io->nCompleteBytes < io->nTotalBytes) {
        IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG, "write less than ask.");
        return 0;
    }
    QueueElem* element = static_cast<QueueElem*>(listPop_(context->output));
    std::free(io->message);
    io->message = nullptr;
    if (!element) {
        io->IOOperation = ClientIoIdle;
        io->nTotalBytes = 0;
        io->nCompleteBytes = 0;
        return 1;
    }
    io->message = element->data;
    io->nTotalBytes = static_cast<uint32_t>(element->len);
    io->nCompleteBytes = 0;
    io->wsabuf.buf = io->message;
    io->wsabuf.len = io->nTotalBytes;
    io->IOOperation = ClientIoWrite;
    std::free(element);
    return PostWrite(context) < 0 ? 0 : 1;
}

void inQueueMsgErr(PER_SOCKET_CONTEXT* context) {
    if (!context->closing) inQueueSend_(MSG_ERR, context->channel, context, nullptr, 0);
}

int inQueueMsgAccept(PER_SOCKET_CONTEXT* listenContext, IoContext* io) {
    const int sock = io->acceptSocket;
    // The accepted socket needs no update from its listener here: accept
    // gives a complete socket.
    PER_SOCKET_CONTEXT* context = UpdateCompletionPort(sock, 1);
    if (!context) {
        rud_logMessage(LOG_ERR, "failed to update accept socket to IOCP");
        close(sock);
        return 0;
    }
    std::memcpy(&context->remote, &io->overlapped.remote, sizeof(context->remote));
    if ((rud_logclass & (RUD_LC_COMM | RUD_LC_TRACE)) == (RUD_LC_COMM | RUD_LC_TRACE)) {
        sockaddr_storage local{};
        socklen_t length = sizeof(local);
        getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length);
        char localText[IOCP_PEER_TEXT];
        char remoteText[IOCP_PEER_TEXT];
        formatPeer_(reinterpret_cast<sockaddr*>(&local), localText);
        formatPeer_(reinterpret_cast<sockaddr*>(&context->remote), remoteText);
        rud_logMessage(LOG_DEBUG1, "Accept local(%s) from remote(%s) socket(%d)", localText, remoteText, sock);
    }
    if (inQueueSend_(MSG_ACCEPT, listenContext->channel, context, nullptr, 0) != 0) releaseContext_(context);
    return 1;
}

void checkAndFreeContext(PER_SOCKET_CONTEXT* context) {
    if (!context->closing) return;
    for (IoContext* io : {context->readCtx, context->writeCtx})
        if (io && io->IOOperation != ClientIoIdle && io->IOOperation != ClientIoFailed) return;
    IOCP_DEBUG(RUD_LC_COMM | RUD_LC_TRACE, LOG_DEBUG1, "checkAndFreeContext called.");
    if (context->channel) inQueueSend_(MSG_FREED, context->channel, nullptr, nullptr, 0);
    for (IoContext* io : {context->readCtx, context->writeCtx}) {
        if (!io) continue;
        std::free(io->message);
        std::free(io->sslBuf.buf);
        std::free(io);
    }
    context->readCtx = context->writeCtx = nullptr;
    releaseContext_(context);
}
