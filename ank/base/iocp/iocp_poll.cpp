// The caller's side of the completion-port layer: taking in what the
// worker produced.
#include "ank/base/iocp/iocp_internal.h"

#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/sysprims.h"

#include <openssl/ssl.h>

#include <cstdlib>
#include <cstring>

namespace {

// The worker has let go of the channel's connection: the record goes back
// to the pool, to be taken next.
void releaseChannel(IocpChannel* channel) {
    channel->events = 0;
    std::memset(&channel->peer, 0, sizeof(channel->peer));
    channel->peerText[0] = '\0';
    while (MsgElem* element = static_cast<MsgElem*>(listPop_(channel->recv))) {
        if (channel->kind == IOCP_CHAN_LISTENER) {
            // Accepted connections nobody collected: their sockets are
            // closed with them, not left open and forgotten.
            releaseContext_(static_cast<PER_SOCKET_CONTEXT*>(element->data));
            std::free(element);
        } else {
            msgElemFree_(element);
        }
    }
    if (channel->ssl) {
        if (channel->kind == IOCP_CHAN_LISTENER)
            SSL_CTX_free(static_cast<SSL_CTX*>(channel->ssl));
        else
            SSL_free(static_cast<SSL*>(channel->ssl));
        channel->ssl = nullptr;
    }
    std::free(channel->tsParams);
    channel->tsParams = nullptr;
    channel->sslMode = 0;
    channel->sslFlags = 0;
    listRemove_(g_iocpActive, channel);
    returnDormant_(channel);
}

// Adds the data to the channel's receive list; false when memory runs out.
bool receive(IocpChannel* channel, void* data, int32_t length) {
    MsgElem* element = static_cast<MsgElem*>(memCalloc_(1, sizeof(MsgElem), "_chanPoll_"));
    if (!element) return false;
    element->data = data;
    element->len = length;
    listPush_(channel->recv, element);
    return true;
}

}  // namespace

extern "C" int _chanPoll_(void* ignored1, void* ignored2, DList** active, int timeoutMs) {
    (void)ignored1;
    (void)ignored2;
    const char* const self = "_chanPoll_()";
    if (!g_iocpActive) return -1;  // not started
    int count = 0;
    for (IocpChannel* channel = reinterpret_cast<IocpChannel*>(g_iocpActive->forw);
         channel != reinterpret_cast<IocpChannel*>(g_iocpActive);) {
        IocpChannel* next = channel->forw;
        if (channel->state == CHAN_DORMANT && !(channel->events & CHAN_EV_CLOSING))
            _chanClose_(channel);
        else if (channel->events & CHAN_EV_READY)
            ++count;
        channel = next;
    }
    if (count == 0) inQueueWait_(timeoutMs);

    int result = 0;
    while (QueueElem* element = inQueueGet_()) {
        IOCP_DEBUG(RUD_LC_COMM | RUD_LC_TRACE, LOG_DEBUG1, "%s: get event(%d)", self, element->kind);
        IocpChannel* channel = element->channel;
        switch (element->kind) {
        case MSG_ACCEPT:
        case MSG_IN:
            if (!receive(channel, element->kind == MSG_ACCEPT ? static_cast<void*>(element->context) : element->data,
                         element->len)) {
                if (element->kind == MSG_ACCEPT)
                    releaseContext_(element->context);
                else
                    std::free(element->data);
                result = -1;
            } else if (channel->state == CHAN_OPEN) {
                channel->events |= CHAN_EV_READY;
                ++count;
            }
            break;
        case MSG_FREED:
            releaseChannel(channel);
            break;
        case MSG_ERR:
            if (channel->state == CHAN_OPEN) {
                channel->events |= CHAN_EV_ERROR;
                ++count;
            }
            break;
        default:
            rud_logMessage(LOG_ERR, "unknown type from elem.");
            break;
        }
        std::free(element);
    }
    if (active) *active = g_iocpActive;
    return result < 0 ? -1 : count;
}
