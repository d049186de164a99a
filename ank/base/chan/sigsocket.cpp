// selectWithSignals_ and NTSelect: select over the library's descriptor
// sets that also reacts to in-process signal records sent through a socket
// pair, and to one further wait handle.
// Linux adaptation: the read end of the pair and the wait handle join the
// same poll as the sets (never the caller's sets, where a write or exception
// set would find the read end ready at once); no watcher thread.
#include "ank/base/chan/ntselect.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/chan/select_internal.h"
#include "ank/base/sock/sockets.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Carries signal numbers as records over a socket pair, so that a wait on sockets also wakes for
// them. The first registered handler creates the pair, raiseSignalSocket_ writes a record to one
// end, and selectCore polls the other end together with the caller's sets and drains it when it is
// readable. Handlers therefore run in the thread that called the select. The state is one
// process-wide object under a mutex, which is not held during a wait, a send or a handler.
constexpr int kMaxHandlers = 10;
// Sender and reader must use the same length, since a stream socket keeps no borders between
// records.
constexpr size_t kRecordSize = 6;

// active is true just while both ends are open. The first count entries of table are in use, in
// the order of registration; the others are not initialised.
struct SignalSocket {
    std::mutex lock;
    bool active = false;
    int writeEnd = -1;
    int readEnd = -1;
    struct Entry {
        int signal;
        signalSocketHandler_t handler;
    } table[kMaxHandlers];
    int count = 0;
};

SignalSocket& state() {
    static SignalSocket s;
    return s;
}

int activeReadEnd() {
    SignalSocket& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.active ? s.readEnd : -1;
}

// Runs, in table order, every handler of signal; 0 when one answered
// non-zero.
bool runHandlers(int signal) {
    // The matching entries are copied so that the handlers run without the lock. The mutex is not
    // recursive, so a handler that registers another one or raises a signal would otherwise
    // deadlock.
    std::vector<SignalSocket::Entry> matching;
    {
        SignalSocket& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        for (int i = 0; i < s.count; ++i)
            if (s.table[i].signal == signal) matching.push_back(s.table[i]);
    }
    for (const auto& entry : matching)
        if (entry.handler(signal) != 0) return false;
    return true;
}

// The select of both entry points: handleFd (-1 for none) joins the wait.
int selectCore(qsFdSet* readSet, qsFdSet* writeSet, qsFdSet* exceptSet, const struct timeval* timeout, int handleFd,
               int* handleReady) {
    const int readEnd = activeReadEnd();
    // The read end counts as joining a caller's set, so with no set at all the call is refused
    // even though the poll itself could wait on the read end alone.
    if (readEnd >= 0 && !readSet && !writeSet && !exceptSet) {
        errno = 0;
        qserrno = 1006;
        return -1;
    }
    const int extras[2] = {readEnd, handleFd};
    int ready[2] = {0, 0};
    int n = pollSets_(readSet, writeSet, exceptSet, timeout, extras, 2, ready);
    if (n < 0) {
        qserrno = 1005;
        return -1;
    }
    *handleReady = ready[1];
    // n counts the caller's sockets only. When nothing but a signal arrived it is 0, as on a
    // time-out, and qserrno 1000 tells the two apart.
    if (readEnd < 0 || !ready[0]) return n;
    int error = 0;
    if (!drainSignalSocket_(&error)) return -1;
    // drainSignalSocket_ also answers 1 when its read failed, so its error value needs a test of
    // its own. The usual end of a drain leaves EAGAIN there, not 0, which is why the test is for
    // -1.
    if (error == -1) return -1;
    qserrno = 1000;
    errno = EINTR;
    return n;
}

}  // namespace

extern "C" int pairsocket(int domain, int type, int protocol, int out[2]) {
    (void)domain;
    (void)protocol;
    if (type != SOCK_STREAM || !out) return -1;
    return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) == 0 ? 0 : -1;
}

extern "C" int registerSignalHandler_(int signal, signalSocketHandler_t handler) {
    SignalSocket& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.count >= kMaxHandlers) {
        qserrno = 1004;
        return 0;
    }
    if (!s.active) {
        int pair[2];
        if (pairsocket(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
            qserrno = 1003;
            return 0;
        }
        // drainSignalSocket_ reads until the socket would block, so a blocking read end would hang
        // it after the last record. The write end stays blocking: a sender waits while the socket
        // buffer is full.
        if (setNonBlocking_(pair[1]) < 0) {
            close(pair[0]);
            close(pair[1]);
            qserrno = 1003;
            return 0;
        }
        s.writeEnd = pair[0];
        s.readEnd = pair[1];
        s.active = true;
    }
    s.table[s.count++] = SignalSocket::Entry{signal, handler};
    return 1;
}

extern "C" int raiseSignalSocket_(int signal) {
    char record[kRecordSize] = {};
    std::snprintf(record, sizeof record, "%d", signal);
    int writeEnd;
    {
        SignalSocket& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        writeEnd = s.writeEnd;
    }
    if (writeEnd < 0) {
        errno = EBADF;
        qserrno = 1002;
        return 0;
    }
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a closed read end into an EPIPE error instead of a SIGPIPE that could
        // end the process.
        sent = send(writeEnd, record, sizeof record, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof record)) {
        // A short send sets no errno, so one is supplied for the caller.
        if (sent >= 0) errno = EIO;
        qserrno = 1002;
        return 0;
    }
    return 1;
}

extern "C" int drainSignalSocket_(int* error) {
    const int readEnd = activeReadEnd();
    int lastError = 0;
    for (;;) {
        // The extra byte stays zero and ends the text for atoi even when all 6 bytes of the record
        // are filled.
        char record[kRecordSize + 1] = {};
        ssize_t got = recv(readEnd, record, kRecordSize, MSG_WAITALL);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            lastError = got < 0 ? errno : 0;
            break;
        }
        // A handler that answers non-zero stops the drain at once; later records stay in the
        // socket and wake the next select.
        if (!runHandlers(std::atoi(record))) {
            if (error) *error = -1;
            qserrno = 1007;
            return 0;
        }
    }
    if (lastError != 0 && lastError != EAGAIN && lastError != EWOULDBLOCK) {
        errno = lastError;
        qserrno = 1001;
        lastError = -1;
    }
    if (error) *error = lastError;
    return 1;
}

extern "C" void closeSignalSockets_(void) {
    SignalSocket& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.writeEnd >= 0) close(s.writeEnd);
    if (s.readEnd >= 0) close(s.readEnd);
    s.writeEnd = s.readEnd = -1;
    // A later select must never be handed the closed ends.
    s.active = false;
    // Registrations end with the pair, so handlers must be registered again afterwards; the first
    // of them opens a new pair.
    s.count = 0;
}

extern "C" int selectWithSignals_(int count, qsFdSet* readSet, qsFdSet* writeSet, qsFdSet* exceptSet,
                                  const struct timeval* timeout) {
    (void)count;
    int unused = 0;
    return selectCore(readSet, writeSet, exceptSet, timeout, -1, &unused);
}

extern "C" int isRealKeyEvent(int terminal) {
    int pending = 0;
    return ioctl(terminal, FIONREAD, &pending) == 0 && pending > 0 ? 1 : 0;
}

extern "C" int NTSelect(int count, HandleSet* handles, void* unused1, void* unused2, qsFdSet* readSet,
                        qsFdSet* writeSet, qsFdSet* exceptSet, const struct timeval* timeout) {
    (void)count;
    (void)unused1;
    (void)unused2;
    const bool hasHandle = handles && handles->count > 0;
    const int handleFd = hasHandle ? handles->handles[0] : -1;
    int handleReady = 0;
    int n = selectCore(readSet, writeSet, exceptSet, timeout, handleFd, &handleReady);
    if (n < 0) return -1;
    if (!hasHandle) return n;
    // A terminal can be reported ready without a byte to read, for instance after a hang-up, so
    // its pending input decides.
    if (handleReady && isatty(handleFd)) handleReady = isRealKeyEvent(handleFd);
    if (!handleReady) {
        uint32_t total = handles->count > QS_HANDLESET_SIZE ? QS_HANDLESET_SIZE : handles->count;
        // total is at least 1 here because hasHandle requires a count above 0. Three handles a, b,
        // c become b, c with count 2, and the next call then tests b.
        std::memmove(&handles->handles[0], &handles->handles[1], (total - 1) * sizeof(int));
        handles->count = total - 1;
    }
    return n + handleReady;
}
