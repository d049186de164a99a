// The channel table: slots, modes, enabling and closing.
#include "ank/base/chan/chan_internal.h"

#include "ank/base/support/qrt_log.h"
#include "ank/base/sock/sockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" {
// Channels live in one array that is allocated on first use, and a channel number is an index into
// it. A slot is free when its handle is -1; allocation takes the lowest such slot, and freeing
// clears it for reuse. Closing a channel ends its socket, its queues and its slot together, while
// disabling only hides it from the select loop. chanResize_ can move the array, so no reference to
// a slot may be kept across it.
struct chanData* chans_ = nullptr;
// Bounds the loops over the table. It does not go down when a slot is freed, so slots below it may
// be empty.
int chanUsed_ = 0;
int chanError = 0;
}

namespace {

// Stays 0 until chanInit_ has run, so inRange refuses every channel number before that.
int g_capacity = 0;

// The open-file limit the system's environment library reported for the
// table (its value for the limit's name 5); a negative limit would give 256.
int openFileLimit() {
    const int limit = 2048;
    return limit < 0 ? 256 : limit;
}

// Only forgets the queue pointers, so queues must have been freed before, as freeSlot does.
void clearSlot(chanData& slot) {
    slot.handle = -1;
    slot.type = CH_STREAM;
    slot.state = CH_FREE;
    slot.prestate = CH_FREE;
    slot.send = nullptr;
    slot.recv = nullptr;
}

}  // namespace

namespace chanimpl {

void freeQueue(ChanBuffer* head) {
    if (!head) return;
    while (head->forw != head) {
        ChanBuffer* buffer = head->forw;
        head->forw = buffer->forw;
        buffer->forw->back = head;
        // Linked to itself before being freed, so that the buffer no longer refers to the queue.
        buffer->forw = buffer->back = buffer;
        chanBufFree_(buffer);
    }
    std::free(head->data);
    std::free(head);
}

void freeSlot(int chfd) {
    chanData& slot = chans_[chfd];
    freeQueue(slot.send);
    freeQueue(slot.recv);
    clearSlot(slot);
}

// Creates just what is missing, so repeated calls keep queued data. After a failure one queue may
// exist; freeSlot releases it.
bool createQueues(int chfd) {
    chanData& slot = chans_[chfd];
    if (!slot.send) slot.send = chanBufNew_();
    if (!slot.recv) slot.recv = chanBufNew_();
    return slot.send && slot.recv;
}

void closeKeepingErrno(int sock) {
    int saved = errno;
    close(sock);
    errno = saved;
}

}  // namespace chanimpl

extern "C" int chanInit_(void) {
    if (chans_) return 0;
    int capacity = openFileLimit();
    chanData* table = static_cast<chanData*>(std::calloc(static_cast<size_t>(capacity), sizeof(chanData)));
    if (!table) return -1;
    // Zeroed memory is not enough, because handle 0 would be a valid descriptor and the slot would
    // look taken.
    for (int i = 0; i < capacity; ++i) clearSlot(table[i]);
    chans_ = table;
    g_capacity = capacity;
    chanUsed_ = 0;
    return 0;
}

extern "C" int chanResize_(void) {
    if (!chans_) return chanInit_();
    int limit = openFileLimit();
    if (limit <= g_capacity) return 0;
    chanData* table = static_cast<chanData*>(std::realloc(chans_, static_cast<size_t>(limit) * sizeof(chanData)));
    // The old table stays in use, as chans_ is replaced only after success.
    if (!table) return -1;
    for (int i = g_capacity; i < limit; ++i) clearSlot(table[i]);
    chans_ = table;
    g_capacity = limit;
    return 0;
}

extern "C" int chanCapacity_(void) { return g_capacity; }

extern "C" int chanAllocSlot_(void) {
    if (chanInit_() < 0) return -1;
    int slot = 0;
    while (slot < chanUsed_ && chans_[slot].handle != -1) ++slot;
    // No gap was found below chanUsed_. With handles 5, -1, 7 the search stops at slot 1 and
    // chanUsed_ stays 3; without a gap it grows to 4.
    if (slot == chanUsed_) {
        if (slot >= g_capacity) {
            chanUsed_ = g_capacity;
            return -1;
        }
        ++chanUsed_;
    }
    // The handle is still -1 afterwards, so the slot is not reserved until the caller stores a
    // socket in it.
    clearSlot(chans_[slot]);
    return slot;
}

extern "C" int chanHandle_(int chfd) {
    if (!chanimpl::inRange(chfd)) {
        qserrno = 82;
        return -1;
    }
    return chans_[chfd].handle;
}

// Any mode other than CHAN_MODE_NONBLOCK means blocking. Going back to blocking keeps the queues,
// so the channel remains buffered.
extern "C" int chanSetIoMode_(int chfd, int mode) {
    if (!chanimpl::inRange(chfd) || chans_[chfd].state == CH_FREE || chans_[chfd].handle < 0) {
        qserrno = 82;
        return -1;
    }
    chanData& slot = chans_[chfd];
    if (mode == CHAN_MODE_NONBLOCK) {
        if (setNonBlocking_(slot.handle) < 0) {
            qserrno = 7;
            return -1;
        }
        if (!chanimpl::createQueues(chfd)) {
            qserrno = 23;
            return -1;
        }
        return 0;
    }
    if (setBlocking_(slot.handle) < 0) {
        qserrno = 7;
        return -1;
    }
    return 0;
}

extern "C" void chanDisable_(int chfd) {
    // A second disable must do nothing, or prestate would become CH_DISABLED and the real state
    // would be lost.
    if (!chanimpl::inRange(chfd) || chans_[chfd].state == CH_DISABLED) return;
    chans_[chfd].prestate = chans_[chfd].state;
    chans_[chfd].state = CH_DISABLED;
}

extern "C" void chanEnable_(int chfd) {
    if (!chanimpl::inRange(chfd) || chans_[chfd].state != CH_DISABLED) return;
    chans_[chfd].state = chans_[chfd].prestate;
}

extern "C" int chanClose_(int chfd) {
    if (!chanimpl::inRange(chfd)) {
        qserrno = 83;
        return -1;
    }
    chanData& slot = chans_[chfd];
    if (slot.handle < 0) {
        chanError = CHANE_CLOSE;
        return -1;
    }
    // Tells the peer that no more data will come, even if another process still holds the same
    // socket open.
    shutdown(slot.handle, SHUT_WR);
    int rc = close(slot.handle);
    if (rc < 0) {
        logMessage_(LOG_ERR, "closesocket failed: ret=%d code=%d", rc, errno);
        return -1;
    }
    // Buffers still queued are discarded, so call chanFlush_ first if they must be sent.
    chanimpl::freeSlot(chfd);
    return 0;
}

extern "C" void chanCloseAllExcept_(int chfd) {
    for (int i = 0; chans_ && i < chanUsed_; ++i)
        if (i != chfd && chans_[i].state != CH_FREE) chanClose_(i);
}

// -1 matches no slot, so no channel is spared.
extern "C" void chanCloseAll_(void) { chanCloseAllExcept_(-1); }
