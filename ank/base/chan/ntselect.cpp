// select over the library's own descriptor sets, by poll.
#include "ntselect.h"
#include "select_internal.h"

#include <poll.h>

#include <cerrno>
#include <climits>
#include <vector>

// Runs select on the library's descriptor sets through poll. pollSets_ merges the three sets and
// the extra descriptors into one poll list with a single entry per descriptor, waits, and then
// cuts each set down in place to its ready entries, so a caller must refill its sets before the
// next wait. The used entries stay packed at the front of fd_array, and the loops over it stop at
// QS_FD_SETSIZE whatever fd_count says.
extern "C" void qsFdZero_(qsFdSet* set) { set->fd_count = 0; }

extern "C" int qsFdIsSet_(int fd, const qsFdSet* set) {
    for (uint32_t i = 0; i < set->fd_count && i < QS_FD_SETSIZE; ++i)
        if (set->fd_array[i] == fd) return 1;
    return 0;
}

extern "C" int qsFdAdd_(int fd, qsFdSet* set) {
    if (qsFdIsSet_(fd, set)) return 1;
    if (set->fd_count >= QS_FD_SETSIZE) return 0;
    set->fd_array[set->fd_count++] = fd;
    return 1;
}

extern "C" void qsFdRemove_(int fd, qsFdSet* set) {
    uint32_t out = 0;
    for (uint32_t i = 0; i < set->fd_count && i < QS_FD_SETSIZE; ++i)
        if (set->fd_array[i] != fd) set->fd_array[out++] = set->fd_array[i];
    set->fd_count = out;
}

namespace {

// Part milliseconds are rounded up, so a wait of 1 microsecond becomes 1 ms and not a poll that
// returns at once; 2 s and 500 us give 2001. A null time-out becomes -1, poll's value for no
// limit.
int timeoutMs(const struct timeval* timeout) {
    if (!timeout) return -1;
    long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    if (ms < 0) return 0;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// The poll entry of fd, added when new.
pollfd& entryFor(std::vector<pollfd>& polls, int fd) {
    for (pollfd& p : polls)
        if (p.fd == fd) return p;
    // Growing the vector may move its entries, so a returned reference holds only until the next
    // call; pollSets_ uses it at once.
    polls.push_back(pollfd{fd, 0, 0});
    return polls.back();
}

short reventsOf(const std::vector<pollfd>& polls, int fd) {
    for (const pollfd& p : polls)
        if (p.fd == fd) return p.revents;
    return 0;
}

// Keeps the entries whose events match; the number kept.
int reduce(qsFdSet* set, const std::vector<pollfd>& polls, short ready) {
    if (!set) return 0;
    uint32_t out = 0;
    for (uint32_t i = 0; i < set->fd_count && i < QS_FD_SETSIZE; ++i)
        if (reventsOf(polls, set->fd_array[i]) & ready) set->fd_array[out++] = set->fd_array[i];
    set->fd_count = out;
    return static_cast<int>(out);
}

}  // namespace

int pollSets_(qsFdSet* readSet, qsFdSet* writeSet, qsFdSet* exceptSet, const struct timeval* timeout,
              const int* extras, int extraCount, int* extraReady) {
    std::vector<pollfd> polls;
    struct Wanted {
        qsFdSet* set;
        short events;
    } wanted[] = {{readSet, POLLIN}, {writeSet, POLLOUT}, {exceptSet, POLLPRI}};
    for (const Wanted& w : wanted) {
        if (!w.set) continue;
        for (uint32_t i = 0; i < w.set->fd_count && i < QS_FD_SETSIZE; ++i)
            entryFor(polls, w.set->fd_array[i]).events |= w.events;
    }
    for (int i = 0; i < extraCount; ++i) {
        extraReady[i] = 0;
        if (extras[i] >= 0) entryFor(polls, extras[i]).events |= POLLIN;
    }
    int ready;
    do {
        ready = poll(polls.data(), polls.size(), timeoutMs(timeout));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return -1;
    for (const pollfd& p : polls) {
        if (p.revents & POLLNVAL) {
            errno = EBADF;  // as select on a descriptor that is not open
            return -1;
        }
    }
    // After a time-out every revents is 0, so these flags come out 0 as well.
    for (int i = 0; i < extraCount; ++i)
        if (extras[i] >= 0) extraReady[i] = (reventsOf(polls, extras[i]) & (POLLIN | POLLHUP | POLLERR)) != 0;
    if (ready == 0) {
        for (const Wanted& w : wanted)
            if (w.set) w.set->fd_count = 0;
        return 0;
    }
    // poll reports POLLERR and POLLHUP unasked, so a failed connect counts once in each set that
    // holds the socket: in the write and exception sets it adds 2.
    int total = reduce(readSet, polls, POLLIN | POLLHUP | POLLERR);
    total += reduce(writeSet, polls, POLLOUT | POLLERR | POLLHUP);
    total += reduce(exceptSet, polls, POLLPRI | POLLERR);
    return total;
}
