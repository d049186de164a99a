// Client channels, closing, and the receive and send sides of a channel as
// the caller's thread sees them.
#include "ank/base/iocp/iocp_internal.h"

#include "common/net/crv_net.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/sock/stream.h"
#include "ank/base/sys/sysprims.h"
#include "ank/base/xdr/xdr.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Opens client channels and carries the caller's side of closing, receiving and sending. Work on
// an open connection goes to the worker as queued requests, except for plain writes in
// _chanWrite_. _chanOpen_ connects first, then ties record and context together and asks the
// worker to start. Sending and _chanNoDelay_ pass through usable, which refuses a channel once
// _chanClose_ has marked it, while the receive functions do not look at that mark.
bool usable(const IocpChannel* channel) {
    return channel && channel->state == CHAN_OPEN && !(channel->events & CHAN_EV_CLOSING) && channel->context;
}

}  // namespace

extern "C" IocpChannel* _chanOpen_(const struct sockaddr* address, int timeoutMs) {
    const char* const self = "_chanOpen_()";
    if (!address) return nullptr;
    IocpChannel* channel = takeDormant_();
    if (!channel) {
        rud_logMessage(LOG_ERR, "%s: maxsock %d reached, refusing open socket", self, IOCP_MAX_CHANNELS);
        return nullptr;
    }
    char peerText[IOCP_PEER_TEXT];
    formatPeer_(address, peerText);
    const int sock = CreateSocket(address->sa_family);
    if (sock < 0) {
        returnDormant_(channel);
        return nullptr;
    }
    if (chanConnectSocket_(sock, address, timeoutMs) != 0) {
        close(sock);
        returnDormant_(channel);
        IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG, "%s: failed to connect to peer %s", self, peerText);
        return nullptr;
    }
    // Until a context exists, a failure undoes the steps by hand: close the socket, put the record
    // back.
    PER_SOCKET_CONTEXT* context = UpdateCompletionPort(sock, 1);
    if (!context) {
        rud_logMessage(LOG_ERR, "%s: UpdateCompletionPort failed.", self);
        close(sock);
        returnDormant_(channel);
        return nullptr;
    }
    context->channel = channel;
    channel->context = context;
    channel->state = CHAN_OPEN;
    channel->kind = IOCP_CHAN_CONNECTION;
    channel->events = 0;
    channel->sslMode = 0;
    channel->sslFlags = 0;
    const int length = crv_sockaddrLength(address);
    // An address can be shorter than the peer field, as an IPv4 one is; clearing first leaves no
    // bytes of the record's last use behind it.
    std::memset(&channel->peer, 0, sizeof(channel->peer));
    if (length > 0) std::memcpy(&channel->peer, address, static_cast<size_t>(length));
    std::memcpy(channel->peerText, peerText, sizeof(peerText));
    IOCP_DEBUG(RUD_LC_COMM | RUD_LC_TRACE, LOG_DEBUG1, "ChanOpen for sock(%d) peer(%s)", sock, peerText);
    listPush_(g_iocpActive, channel);
    // The record is already active and bound to its context, so a failed start takes the normal
    // close and not returnDormant_.
    if (outQueueSend_(REQ_START_OPENED, context, nullptr, 0) != 0) {
        _chanClose_(channel);
        return nullptr;
    }
    return channel;
}

extern "C" int _chanClose_(IocpChannel* channel) {
    if (!channel || (channel->events & CHAN_EV_CLOSING) || !channel->context) return -1;
    IOCP_DEBUG(RUD_LC_COMM | RUD_LC_TRACE, LOG_DEBUG1, "%s: socket(%d)", "_chanClose_()", channel->context->socket);
    // The request is made before the record changes, so without memory the channel stays open and
    // the close can be tried again.
    QueueElem* request = queueElemNew_(REQ_CLOSE, "_chanClose_");
    if (!request) return -1;
    request->context = channel->context;
    // Assigned, not or-ed: ready and error marks go, and a second close is refused. The record
    // stays in the active list for now, because the worker still holds its context.
    channel->events = CHAN_EV_CLOSING;
    channel->state = CHAN_DORMANT;
    outQueuePut_(request);
    return 0;
}

extern "C" int _chanNoDelay_(IocpChannel* channel) {
    if (!usable(channel)) return -1;
    return outQueueSend_(REQ_NODELAY, channel->context, nullptr, 0);
}

extern "C" MsgElem* chanDequeue(IocpChannel* channel) {
    if (!channel) return nullptr;
    MsgElem* element = static_cast<MsgElem*>(listPop_(channel->recv));
    // Only the ready mark goes: an error recorded beside the messages stays
    // for the caller to see.
    if (channel->recv->count == 0) channel->events &= ~CHAN_EV_READY;
    return element;
}

extern "C" int chanPeek(IocpChannel* channel, MsgElem** element) {
    if (!channel || channel->recv->count == 0) return -1;
    // The list head's forw is the oldest element. It still belongs to the list, so the caller must
    // not free it.
    if (element) *element = reinterpret_cast<MsgElem*>(channel->recv->forw);
    return 0;
}

// For received messages. A listener's element carries a context in data, which _chanAccept_ takes
// out before freeing the element alone.
extern "C" void msgElemFree_(MsgElem* element) {
    if (!element) return;
    std::free(element->data);
    std::free(element);
}

// After 0 the layer owns data; after -1 it stays with the caller, which is why chanEnqueHeader and
// _chanWrite_ free their buffers then.
extern "C" int chanEnqueBuf(IocpChannel* channel, char* data, int length) {
    // An empty write would complete with no bytes, which reads as a broken
    // connection: refused like null data.
    if (!data || length <= 0 || !usable(channel)) return -1;
    return outQueueSend_(REQ_SEND, channel->context, data, length);
}

extern "C" int chanEnqueHeader(IocpChannel* channel, int opCode, int status) {
    if (!channel) return -1;
    PacketHeader header;
    initPacketHeader_(&header);
    header.opCode = opCode;
    header.status = status;
    char* bytes = static_cast<char*>(memAlloc_(PACKET_HEADER_SIZE, "chanEnqueHeader"));
    if (!bytes) return -1;
    XDR xdrs;
    xdrmem_create(&xdrs, bytes, PACKET_HEADER_SIZE, XDR_ENCODE);
    if (!xdr_packetHeader_(&xdrs, &header) || chanEnqueBuf(channel, bytes, PACKET_HEADER_SIZE) != 0) {
        std::free(bytes);
        return -1;
    }
    return 0;
}

extern "C" int _chanWrite_(IocpChannel* channel, const char* data, int n) {
    if (!usable(channel) || !data || n < 0) return -1;
    if (channel->sslMode == 1) {
        // The connection's TLS object lives in memory buffers that only the
        // worker drains and may touch: the bytes go through it as a queued
        // message instead of being written from this thread.
        if (n == 0) return 0;
        char* copy = static_cast<char*>(memAlloc_(static_cast<size_t>(n), "_chanWrite_"));
        if (!copy) return -1;
        std::memcpy(copy, data, static_cast<size_t>(n));
        if (chanEnqueBuf(channel, copy, n) != 0) {
            std::free(copy);
            return -1;
        }
        // With TLS, n means the copy was queued, not sent; the plain path below writes from this
        // thread before it returns.
        return n;
    }
    return sockWriteFix_(channel->context->socket, data, n);
}
