// Listening channels of the completion-port layer and the channels of the
// connections they accept.
#include "ank/base/iocp/iocp_internal.h"

#include "common/net/crv_net.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/sys/sysprims.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A bound socket on one port of the range, or -1 (*family set).
int bindFirstFree(int firstPort, int lastPort, int* family) {
    const char* const self = "_chanServerSocket2";
    // Zero asks for one port: 5000 and 0 try 5000 alone, 5000 and 5002 try up to three ports in
    // rising order.
    if (lastPort == 0) lastPort = firstPort;
    const int wanted = crv_isIPv6Usable() == 1 ? AF_INET6 : AF_INET;
    for (int port = firstPort; port <= lastPort; ++port) {
        addrinfo hints{};
        // With no host name given, this flag makes getaddrinfo return the wildcard address, so the
        // listener is not tied to one interface.
        hints.ai_flags = AI_PASSIVE;
        hints.ai_family = wanted;
        hints.ai_socktype = SOCK_STREAM;
        char service[16];
        std::snprintf(service, sizeof(service), "%d", port);
        addrinfo* results = nullptr;
        if (getaddrinfo(nullptr, service, &hints, &results) != 0) continue;
        for (addrinfo* r = results; r; r = r->ai_next) {
            if (r->ai_family != AF_INET && r->ai_family != AF_INET6) continue;
            const int sock = CreateSocket(r->ai_family);
            if (sock < 0) continue;
            if (bind(sock, r->ai_addr, r->ai_addrlen) == 0) {
                IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG, "%s: Bind to port %d", self, port);
                *family = r->ai_family;
                freeaddrinfo(results);
                return sock;
            }
            // Saved first, since close may overwrite errno.
            const int error = errno;
            close(sock);
            // Only a port in use lets the search go on. With 5000 in use and 5001 free the socket
            // is bound to 5001, but an error such as EACCES on 5000 ends the search at once.
            if (error != EADDRINUSE) {
                rud_logMessage(LOG_ERR, "%s: bind to port %d failed: %d", self, port, error);
                freeaddrinfo(results);
                return -1;
            }
            IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG, "%s: Bind to port %d failed, address already in use", self, port);
        }
        freeaddrinfo(results);
    }
    return -1;
}

// Undoes a half-made listener at whatever step it failed. Once a context exists it holds the
// socket, so releaseContext_ takes the place of close and sock is not touched again.
void failListener(IocpChannel* channel, PER_SOCKET_CONTEXT* context, int sock) {
    if (context)
        releaseContext_(context);
    else if (sock >= 0)
        close(sock);
    // CHAN_OPEN is set shortly before the record joins the active list, with no failure exit
    // between, so the state tells whether it must leave that list. returnDormant_ resets the state
    // and has to come after.
    if (channel->state == CHAN_OPEN) listRemove_(g_iocpActive, channel);
    returnDormant_(channel);
}

}  // namespace

extern "C" int _chanServerSocket2(int firstPort, int lastPort, IocpChannel** out) {
    IocpChannel* channel = takeDormant_();
    if (!channel) {
        rud_logMessage(LOG_ERR, "%s: no chanel left", "_chanServerSocket2");
        return -1;
    }
    int family = AF_INET;
    const int sock = bindFirstFree(firstPort, lastPort, &family);
    if (sock < 0) {
        failListener(channel, nullptr, -1);
        return -1;
    }
    // The port's engine accepts with accept4, which needs a non-blocking
    // listener (there is no accept without waiting otherwise).
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
    if (listen(sock, SOMAXCONN) != 0) {
        rud_logMessage(LOG_ERR, "listen: %d", errno);
        failListener(channel, nullptr, sock);
        return -1;
    }
    PER_SOCKET_CONTEXT* context = UpdateCompletionPort(sock, 0);
    if (!context) {
        rud_logMessage(LOG_ERR, "failed to update listen socket to IOCP");
        failListener(channel, nullptr, sock);
        return -1;
    }
    context->readCtx = static_cast<IoContext*>(memCalloc_(1, sizeof(IoContext), "_chanServerSocket2"));
    if (!context->readCtx) {
        // From here on the context is passed along, so that failListener releases it together with
        // the socket.
        failListener(channel, context, sock);
        return -1;
    }
    context->readCtx->IOOperation = ClientIoAccept;
    // No accepted socket yet; 0 could be a real descriptor.
    context->readCtx->acceptSocket = -1;
    context->channel = channel;
    channel->context = context;
    channel->state = CHAN_OPEN;
    channel->kind = IOCP_CHAN_LISTENER;
    channel->sslMode = 0;
    channel->events = 0;
    listPush_(g_iocpActive, channel);
    // The one-time look-up of the accept extension functions has no
    // counterpart here: accepting is the engine's own.
    g_iocpListenFamily = family;
    // Posted only after channel and context point to each other, as the worker is already running
    // and a connection may arrive at once.
    if (PostAccept(context) < 0) {
        failListener(channel, context, sock);
        return -1;
    }
    IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG, "start listen on sock(%d)", sock);
    if (out) *out = channel;
    // Pool numbers start at 0, so 0 is a valid channel and only a negative result means failure.
    return channel->chanNo;
}

extern "C" int _chanServerSocket_(int firstPort, int lastPort) {
    return _chanServerSocket2(firstPort, lastPort, nullptr);
}

extern "C" IocpChannel* _chanAccept_(IocpChannel* listener) {
    MsgElem* element = listener ? chanDequeue(listener) : nullptr;
    if (!element) {
        rud_logMessage(LOG_ERR, "%s: chanDequeue failed.", "_chanAccept_()");
        return nullptr;
    }
    // A listener's element holds the connection's context, not message bytes. Only the element is
    // freed; the paths below either release the context or tie it to a channel.
    PER_SOCKET_CONTEXT* context = static_cast<PER_SOCKET_CONTEXT*>(element->data);
    std::free(element);
    char peerText[IOCP_PEER_TEXT];
    formatPeer_(reinterpret_cast<const sockaddr*>(&context->remote), peerText);

    IocpChannel* channel = takeDormant_();
    if (!channel) {
        // The connection never started I/O: it is closed here at once
        // rather than left open with nobody to serve it.
        rud_logMessage(LOG_WARNING, "%s: no channel left, closing connection from %s", "_chanAccept_()",
                       peerText);
        releaseContext_(context);
        // Set after releaseContext_, which closes the socket and could change errno.
        errno = EMFILE;
        return nullptr;
    }
    SSL* ssl = nullptr;
    if (listener->sslMode == 1) {
        // Each connection gets its own TLS object from the listener's SSL_CTX. It is made before
        // the record is opened, so a failure has only the context and the record to undo.
        ssl = sslNewConnection_(static_cast<SSL_CTX*>(listener->ssl));
        if (!ssl) {
            rud_errno = 2;
            releaseContext_(context);
            returnDormant_(channel);
            return nullptr;
        }
    }
    channel->state = CHAN_OPEN;
    channel->kind = IOCP_CHAN_CONNECTION;
    channel->events = 0;
    channel->sslMode = listener->sslMode;
    channel->sslFlags = 0;
    // Null for a plain connection, which also replaces whatever the record's last use left here.
    channel->ssl = ssl;
    channel->context = context;
    context->channel = channel;
    channel->peer = context->remote;
    std::snprintf(channel->peerText, sizeof(channel->peerText), "%s", peerText);
    listPush_(g_iocpActive, channel);
    // I/O on the connection begins with this request, so the record must be complete and in the
    // active list before it is sent.
    if (outQueueSend_(REQ_START_ACCEPTED, context, nullptr, 0) != 0) {
        // No memory for the start: the channel closes as any other.
        _chanClose_(channel);
        return nullptr;
    }
    return channel;
}
