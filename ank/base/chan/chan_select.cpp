// The select loop of the channels: waits on every channel and the caller's
// sockets, moves bytes between buffered channels and their queues, and
// completes pending connects.
#include "ank/base/chan/chan_internal.h"

#include "ank/base/support/qrt_log.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

namespace {

// A peer's announced body length above this is refused unallocated.
const uint32_t kMaxBody = 268435456;

// These errors mean try again later: the buffer keeps its position and a later chanSelect_ pass
// continues from there.
bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Both queues are needed; a channel with just one is treated as unbuffered.
bool buffered(const chanData& slot) { return slot.send && slot.recv; }

// Takes a channel's socket out of the caller's sets, so that the caller does not also handle input
// or output that was dealt with here.
void removeEverywhere(int sock, chanSelectSets* sets) {
    qsFdRemove_(sock, &sets->rset);
    qsFdRemove_(sock, &sets->wset);
    qsFdRemove_(sock, &sets->eset);
}

// One receive into the message being assembled.
void doread(int chfd, chanSelectSets* channels) {
    // len and pos tell how far the message has come: len 0 means no storage yet, len equal to the
    // header size means the header is being read, and pos equal to len means complete. Problems
    // are reported by putting the channel in eset.
    chanData& slot = chans_[chfd];
    ChanBuffer* head = slot.recv;
    ChanBuffer* buffer = head->forw;
    // An empty queue gets a fresh buffer. Otherwise the first buffer is the one being worked on,
    // so at most one message is assembled at a time.
    if (buffer == head) {
        buffer = chanBufNew_();
        if (!buffer) {
            qsFdAdd_(chfd, &channels->eset);
            return;
        }
        buffer->forw = head;
        buffer->back = head->back;
        head->back->forw = buffer;
        head->back = buffer;
    }
    const int headerSize = getHdrSize_();
    if (buffer->len == 0) {
        buffer->data = static_cast<char*>(std::calloc(static_cast<size_t>(headerSize), 1));
        if (!buffer->data) {
            qsFdAdd_(chfd, &channels->eset);
            return;
        }
        buffer->len = headerSize;
        buffer->pos = 0;
    }
    // A complete message is still waiting for chanDequeue_. The channel is reported readable again
    // and nothing is received, so further input stays in the kernel until the message is taken.
    if (buffer->pos == buffer->len) {
        qsFdAdd_(chfd, &channels->rset);
        return;
    }
    // Asks for no more than the current part lacks, so bytes of the next message are never mixed
    // into this one.
    ssize_t got = recv(slot.handle, buffer->data + buffer->pos, static_cast<size_t>(buffer->len - buffer->pos), 0);
    if (got < 0 && wouldBlock(errno)) return;
    // 0 means that the peer has closed, which is reported in eset like a socket error.
    if (got <= 0) {
        qsFdAdd_(chfd, &channels->eset);
        return;
    }
    buffer->pos += static_cast<int32_t>(got);
    // True only at the moment the header becomes complete, since a message with a body gets a
    // larger len below and never matches again.
    if (buffer->len == headerSize && buffer->pos == headerSize) {
        XDR xdrs;
        xdrmem_create(&xdrs, buffer->data, static_cast<uint32_t>(headerSize), XDR_DECODE);
        QrtHeader header{};
        const bool decoded = xdr_msgHeader_(&xdrs, &header) != 0;
        if (xdrs.x_ops && xdrs.x_ops->x_destroy) xdrs.x_ops->x_destroy(&xdrs);
        if (!decoded) {
            qsFdAdd_(chfd, &channels->eset);
            return;
        }
        if (header.length != 0) {
            // The length comes from the peer: a length that would not fit
            // the buffer's signed size, or beyond the largest message, is a
            // protocol error and nothing is allocated for it.
            if (static_cast<int32_t>(header.length) < 0 || header.length > kMaxBody) {
                logMessage_(LOG_ERR, "%s: channel %d announced a message of %u bytes", "chanSelect_", chfd,
                            header.length);
                qsFdAdd_(chfd, &channels->eset);
                return;
            }
            // header.length counts the body alone. With a 20-byte header and length 100, len
            // becomes 120 while pos stays 20, so the next receive puts the body right behind the
            // header.
            const size_t total = static_cast<size_t>(headerSize) + header.length;
            // Through a separate pointer, because a failed realloc leaves the old block valid and
            // still owned by the buffer.
            char* grown = static_cast<char*>(std::realloc(buffer->data, total));
            if (!grown) {
                qsFdAdd_(chfd, &channels->eset);
                return;
            }
            buffer->data = grown;
            buffer->len = static_cast<int32_t>(total);
        }
    }
    // A message without a body is complete as soon as its header is. Otherwise the body is left
    // for a later pass.
    if (buffer->pos == buffer->len) qsFdAdd_(chfd, &channels->rset);
}

// One send of the first queued buffer.
void dowrite(int chfd, chanSelectSets* channels) {
    chanData& slot = chans_[chfd];
    ChanBuffer* head = slot.send;
    ChanBuffer* buffer = head->forw;
    if (buffer == head) return;
    ssize_t sent = send(slot.handle, buffer->data + buffer->pos, static_cast<size_t>(buffer->len - buffer->pos),
                        MSG_NOSIGNAL);
    if (sent < 0) {
        if (!wouldBlock(errno)) qsFdAdd_(chfd, &channels->eset);
        return;
    }
    buffer->pos += static_cast<int32_t>(sent);
    // A partly sent buffer stays first with pos moved on: after 60 of 100 bytes the next send
    // starts at 60 with 40 left. Only a finished buffer is unlinked and freed.
    if (buffer->pos >= buffer->len) {
        buffer->back->forw = buffer->forw;
        buffer->forw->back = buffer->back;
        buffer->forw = buffer->back = buffer;
        chanBufFree_(buffer);
    }
}

// The queue is a ring around its head, so a head that points to itself means empty.
bool sendQueued(const chanData& slot) { return slot.send && slot.send->forw != slot.send; }

}  // namespace

// sockets->rset brings in the caller's own sockets, while its wset and eset are cleared here.
// Results for channels are reported in channels by channel number, not by socket.
extern "C" int chanSelect_(chanSelectSets* sockets, chanSelectSets* channels, const struct timeval* timeout) {
    qsFdZero_(&sockets->wset);
    qsFdZero_(&sockets->eset);
    for (int i = 0; chans_ && i < chanUsed_; ++i) {
        const chanData& slot = chans_[i];
        if (slot.state == CH_DISABLED || slot.handle == -1) continue;
        if (slot.state == CH_FREE) {
            logMessage_(LOG_ERR, "%s: channel %d has socket %d but in %s state!", "chanSelect_", i, slot.handle,
                        "CH_FREE");
            continue;
        }
        // Datagram channels other than servers are not watched; a caller who wants one puts its
        // socket into rset.
        if (slot.type == CH_DGRAM && slot.state != CH_SERVER) continue;
        if (logclass & LC_COMM)
            logMessage_(LOG_DEBUG3, "chanSelect_: Considering channel %d handle %d state %d type %d", i, slot.handle,
                        slot.state, slot.type);
        // Unbuffered streams are left to the caller. A connecting one also has no queues yet but
        // must be watched, hence the exception.
        if (slot.type == CH_STREAM && !buffered(slot) && slot.state != CH_CONNECTING) continue;
        if (slot.state == CH_CONNECTING) {
            // A pending connect shows its end by the socket becoming writable, so reading is not
            // watched yet.
            qsFdAdd_(slot.handle, &sockets->wset);
            qsFdAdd_(slot.handle, &sockets->eset);
            continue;
        }
        if (logclass & LC_COMM) logMessage_(LOG_DEBUG3, "chanSelect_: Adding channel %d handle %d ", i, slot.handle);
        qsFdAdd_(slot.handle, &sockets->rset);
        qsFdAdd_(slot.handle, &sockets->eset);
        // An idle socket is nearly always writable; adding it with nothing queued would make
        // select return at once each time.
        if (sendQueued(slot)) qsFdAdd_(slot.handle, &sockets->wset);
    }

    int n = selectWithSignals_(QS_FD_SETSIZE, &sockets->rset, &sockets->wset, &sockets->eset, timeout);
    // On a timeout or error the channel sets have not been cleared, so callers must not read them
    // unless the result is positive.
    if (n <= 0) return n;

    qsFdZero_(&channels->rset);
    qsFdZero_(&channels->wset);
    qsFdZero_(&channels->eset);
    for (int i = 0; i < chanUsed_; ++i) {
        chanData& slot = chans_[i];
        const int sock = slot.handle;
        if (sock < 0) continue;
        // An error takes precedence, and the channel is neither read nor written in this pass.
        if (qsFdIsSet_(sock, &sockets->eset)) {
            qsFdAdd_(i, &channels->eset);
            continue;
        }
        const bool readable = qsFdIsSet_(sock, &sockets->rset) != 0;
        const bool writable = qsFdIsSet_(sock, &sockets->wset) != 0;
        if (buffered(slot) && slot.state != CH_CONNECTING) {
            if (readable) {
                doread(i, channels);
                // The caller has nothing to do for a partial message, so it is not counted. If
                // select gave 1 and only half a header arrived, the result is 0, as after a
                // timeout.
                if (!qsFdIsSet_(i, &channels->rset) && !qsFdIsSet_(i, &channels->eset)) --n;
            }
            if (sendQueued(slot) && writable) dowrite(i, channels);
            qsFdAdd_(i, &channels->wset);  // a buffered channel can always take more output
            removeEverywhere(sock, sockets);
        } else if (slot.state == CH_CONNECTING) {
            if (writable) {
                slot.state = CH_CONNECTED;
                // openChannel left the queues out while the connect was pending. From here on the
                // channel counts as buffered.
                if (chanimpl::createQueues(i))
                    qsFdAdd_(i, &channels->wset);
                else
                    qsFdAdd_(i, &channels->eset);
            }
            removeEverywhere(sock, sockets);
        } else {
            // Reached by listening channels, for example, where readable means that a connection
            // is waiting for chanAccept_.
            if (readable) qsFdAdd_(i, &channels->rset);
            if (writable) qsFdAdd_(i, &channels->wset);
        }
    }
    return n;
}
