// The two queues between the caller's thread and the worker, the inQueue's
// wake-up event and the peer text.
#include "ank/base/iocp/iocp_internal.h"

#include "common/net/crv_net.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/sys/sysprims.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

DList* g_inQueue = nullptr;
DList* g_outQueue = nullptr;
pthread_mutex_t g_inLock;
pthread_mutex_t g_outLock;
// The auto-reset event: an eventfd whose read is the reset; created
// signalled.
int g_inEvent = -1;

QueueElem* take(DList* queue, pthread_mutex_t* lock) {
    mutexLock_(lock);
    QueueElem* element = static_cast<QueueElem*>(listPop_(queue));
    mutexUnlock_(lock);
    return element;
}

}  // namespace

int queuesInit_(void) {
    g_inQueue = listCreate_("inQueue");
    g_outQueue = listCreate_("outQueue");
    mutexInit_(&g_inLock);
    mutexInit_(&g_outLock);
    g_inEvent = eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC);
    return g_inEvent < 0 ? -1 : 0;
}

void inQueuePut_(QueueElem* element) {
    mutexLock_(&g_inLock);
    listPush_(g_inQueue, element);
    mutexUnlock_(&g_inLock);
    uint64_t one = 1;
    ssize_t ignored = write(g_inEvent, &one, sizeof(one));
    (void)ignored;
}

void outQueuePut_(QueueElem* element) {
    mutexLock_(&g_outLock);
    listPush_(g_outQueue, element);
    mutexUnlock_(&g_outLock);
    // The worker waits on the port: wake it so that requests do not wait
    // out its round.
    cpWake_();
}

QueueElem* inQueueGet_(void) { return take(g_inQueue, &g_inLock); }
QueueElem* outQueueGet_(void) { return take(g_outQueue, &g_outLock); }

void inQueueWait_(int timeoutMs) {
    pollfd event{g_inEvent, POLLIN, 0};
    if (poll(&event, 1, timeoutMs < 0 ? -1 : timeoutMs) > 0) {
        uint64_t count;
        ssize_t ignored = read(g_inEvent, &count, sizeof(count));
        (void)ignored;
    }
}

QueueElem* queueElemNew_(int kind, const char* caller) {
    QueueElem* element = static_cast<QueueElem*>(memCalloc_(1, sizeof(QueueElem), caller));
    if (element) element->kind = kind;
    return element;
}

int inQueueSend_(int kind, IocpChannel* channel, PER_SOCKET_CONTEXT* context, char* data, int32_t length) {
    QueueElem* element = queueElemNew_(kind, "inQueueSend_");
    if (!element) return -1;
    element->channel = channel;
    element->context = context;
    element->data = data;
    element->len = length;
    inQueuePut_(element);
    return 0;
}

int outQueueSend_(int kind, PER_SOCKET_CONTEXT* context, char* data, int32_t length) {
    QueueElem* element = queueElemNew_(kind, "outQueueSend_");
    if (!element) return -1;
    element->context = context;
    element->data = data;
    element->len = length;
    outQueuePut_(element);
    return 0;
}

extern "C" void formatPeer_(const struct sockaddr* address, char* text) {
    char numeric[64];
    const char* shown = address ? crv_sockaddrToString(address, numeric, sizeof(numeric)) : nullptr;
    const int port = shown ? ntohs(static_cast<uint16_t>(crv_sockaddrGetPort(address))) : 0;
    std::snprintf(text, IOCP_PEER_TEXT, "%d@%s", port, shown ? shown : "<unknown>");
}

void freeQueueElem_(void* element) {
    QueueElem* queued = static_cast<QueueElem*>(element);
    std::free(queued->data);
    std::free(queued);
}
