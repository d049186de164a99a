// Sockets of the completion-port layer and their per-socket contexts.
#include "ank/base/iocp/iocp_internal.h"

#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/sysprims.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cstdlib>

namespace {

DList* g_liveContexts = nullptr;
pthread_mutex_t g_liveLock = PTHREAD_MUTEX_INITIALIZER;

// The system's numbers 2 and 23 (and Linux's AF_INET6) name the two families.
int linuxFamily(int family) {
    if (family == AF_INET) return AF_INET;
    if (family == 23 || family == AF_INET6) return AF_INET6;
    return -1;
}

}  // namespace

void liveContextsAdd_(PER_SOCKET_CONTEXT* context) {
    pthread_mutex_lock(&g_liveLock);
    if (!g_liveContexts) g_liveContexts = listCreate_("liveContexts");
    listPush_(g_liveContexts, context);
    pthread_mutex_unlock(&g_liveLock);
}

void liveContextsRemove_(PER_SOCKET_CONTEXT* context) {
    pthread_mutex_lock(&g_liveLock);
    if (context->forw) listRemove_(g_liveContexts, context);
    pthread_mutex_unlock(&g_liveLock);
}

int CreateSocket(int family) {
    const int domain = linuxFamily(family);
    if (domain < 0) {
        rud_logMessage(LOG_ERR, "CreateSocket: domain = %d not supportted", family);
        return -1;
    }
    const int sock = socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        rud_logMessage(LOG_ERR, "CreateSocket: socket() failed: %d", errno);
        return -1;
    }
    // Closing resets the connection: output not yet sent is dropped.
    linger off{1, 0};
    if (setsockopt(sock, SOL_SOCKET, SO_LINGER, &off, sizeof(off)) != 0)
        rud_logMessage(LOG_ERR, "setsockopt(SO_LINGER): %d", errno);
    return sock;
}

int sockNoDelay(int sock) {
    int on = 1;
    if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0) {
        rud_logMessage(LOG_ERR, "setsockopt(TCP_NODELAY): %m");
        return -1;
    }
    return 0;
}

PER_SOCKET_CONTEXT* UpdateCompletionPort(int sock, int listIt) {
    PER_SOCKET_CONTEXT* context =
        static_cast<PER_SOCKET_CONTEXT*>(std::calloc(1, sizeof(PER_SOCKET_CONTEXT)));
    if (!context) {
        rud_logMessage(LOG_ERR, "HeapAlloc PER_SOCKET_CONTEXT Failed: %d", errno);
        return nullptr;
    }
    context->socket = sock;
    context->output = listCreate_("output");
    if (cpAssociate_(sock, context) != 0) {
        rud_logMessage(LOG_ERR, "CreateIoCompletionPort: %d", errno);
        dlistDestroy_(context->output, nullptr);
        std::free(context);
        return nullptr;
    }
    if (listIt) liveContextsAdd_(context);
    IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "UpdateCompletionPort: Socket(%d) added to IOCP", sock);
    return context;
}

PER_SOCKET_CONTEXT* createIocpSocket_(IocpChannel* channel, int family) {
    if (linuxFamily(family) < 0) return nullptr;
    const int sock = CreateSocket(family);
    if (sock < 0) return nullptr;
    PER_SOCKET_CONTEXT* context = UpdateCompletionPort(sock, 1);
    if (!context) {
        close(sock);
        return nullptr;
    }
    context->channel = channel;
    channel->context = context;
    return context;
}

void closeContextSocket_(PER_SOCKET_CONTEXT* context) {
    if (context->socket < 0) return;
    cpCloseSocket_(context->socket);
    context->socket = -1;
}

void releaseContext_(PER_SOCKET_CONTEXT* context) {
    closeContextSocket_(context);
    liveContextsRemove_(context);
    if (context->readCtx) std::free(context->readCtx);
    if (context->writeCtx) std::free(context->writeCtx);
    dlistDestroy_(context->output, freeQueueElem_);
    std::free(context);
}
