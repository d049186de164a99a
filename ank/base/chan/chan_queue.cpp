// The send and receive queues of buffered channels.
#include "chan_internal.h"

#include "sockets.h"

#include <cstdlib>
#include <cstring>

namespace {

// A channel whose queues may be used: 0, or -1 with chanError set.
int checkQueued(int chfd) {
    if (!chanimpl::inRange(chfd)) {
        chanError = CHANE_RANGE;
        return -1;
    }
    const chanData& slot = chans_[chfd];
    if (slot.handle < 0 || slot.state == CH_CONNECTING || !slot.send || !slot.recv) {
        chanError = CHANE_NOSOCKET;
        return -1;
    }
    return 0;
}

void append(ChanBuffer* head, ChanBuffer* buffer) {
    buffer->forw = head;
    buffer->back = head->back;
    head->back->forw = buffer;
    head->back = buffer;
}

void unlink(ChanBuffer* buffer) {
    buffer->back->forw = buffer->forw;
    buffer->forw->back = buffer->back;
    buffer->forw = buffer->back = buffer;
}

}  // namespace

extern "C" int chanEnqueue_(int chfd, ChanBuffer* buffer) {
    if (checkQueued(chfd) < 0) return -1;
    append(chans_[chfd].send, buffer);
    return 0;
}

extern "C" int chanEnqueueMerge_(int chfd, ChanBuffer* buffer) {
    if (checkQueued(chfd) < 0) return -1;
    ChanBuffer* head = chans_[chfd].send;
    if (head->forw == head) {
        append(head, buffer);
        return 0;
    }
    ChanBuffer* last = head->back;
    const size_t total = static_cast<size_t>(last->len) + static_cast<size_t>(buffer->len);
    char* grown = static_cast<char*>(std::realloc(last->data, total > 0 ? total : 1));
    if (!grown) {
        chanError = CHANE_NOMEM;
        return -1;
    }
    if (buffer->len > 0) std::memcpy(grown + last->len, buffer->data, static_cast<size_t>(buffer->len));
    last->data = grown;
    last->len = static_cast<int32_t>(total);
    std::free(buffer->data);
    std::free(buffer);
    return 0;
}

extern "C" int chanDequeue_(int chfd, ChanBuffer** out) {
    if (checkQueued(chfd) < 0) return -1;
    ChanBuffer* head = chans_[chfd].recv;
    ChanBuffer* first = head->forw;
    // The first buffer may still be being assembled: handing it out would
    // lose the rest of its message, so only a whole one leaves the queue.
    if (first == head || first->len == 0 || first->pos < first->len) {
        chanError = CHANE_EMPTY;
        return -1;
    }
    unlink(first);
    *out = first;
    return 0;
}

extern "C" int chanFlush_(int chfd) {
    if (checkQueued(chfd) < 0) return -1;
    ChanBuffer* head = chans_[chfd].send;
    const int sock = chans_[chfd].handle;
    // Written blocking; the channel is non-blocking again afterwards.
    setBlocking_(sock);
    int rc = 0;
    while (head->forw != head) {
        ChanBuffer* buffer = head->forw;
        const int rest = buffer->len - buffer->pos;
        if (chanWriteAll_(chfd, buffer->data + buffer->pos, rest) != rest) {
            rc = -1;
            break;
        }
        unlink(buffer);
        chanBufFree_(buffer);
    }
    setNonBlocking_(sock);
    return rc;
}
