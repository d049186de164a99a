// Exact-size transfers over sockets and other descriptors (pipes, files),
// with the library's retry, time-out and error-number rules.
#include "ank/base/sock/sockets.h"

#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sock/sockerr.h"
#include "ank/base/sys/syshandle.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace {

// A write to a closed peer reports EPIPE instead of ending the process.
void ignoreSigpipe() {
    static bool done = false;
    if (done) return;
    // Setting the disposition affects the whole process. Sockets already pass MSG_NOSIGNAL, but
    // write() on a pipe has no such flag, so without this line a closed reader would end the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    done = true;
}

// The time-out tests read the monotonic clock.
long long nowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The limit itself does not count as expired, one microsecond more does. Widening before the
// multiplication keeps a limit of INT_MAX milliseconds from overflowing.
bool expired(long long startUs, int timeoutMs) {
    return nowUs() - startUs > static_cast<long long>(timeoutMs) * 1000;
}

void pauseMs(int ms) {
    if (ms <= 0) return;
    // 1500 ms becomes 1 second and 500000000 nanoseconds, which keeps tv_nsec below the billion
    // that nanosleep demands.
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the unslept rest back into pause, so a signal neither shortens nor restarts
    // the wait.
    while (nanosleep(&pause, &pause) < 0 && errno == EINTR) {
    }
}

// One send (socket, no SIGPIPE) or write (other descriptor).
ssize_t putOnce(int fd, bool socket, const char* data, int length) {
    return socket ? send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL)
                  : write(fd, data, static_cast<size_t>(length));
}

bool wouldBlockOrInterrupted(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Moves length bytes: step moves what it can from offset done and gives the
// count (0 while the descriptor would block), or -1 for a failure it has
// reported in errno. pause milliseconds pass between short steps; past
// timeoutMs errno is QSOCK_TIMEDOUT.
template <typename Step>
int moveWithin(int length, int timeoutMs, int pause, Step step) {
    // The clock starts once for the whole transfer and is not reset by progress. It is read
    // between steps, so a step that blocks is not cut short.
    const long long start = nowUs();
    int done = 0;
    while (done < length) {
        // The step runs before the first look at the clock, so even a limit of 0 gets one attempt.
        // A length of 0 or less never gets here and is returned as it came.
        const ssize_t n = step(done);
        if (n < 0) return -1;
        done += static_cast<int>(n);
        // Leaving before the time test means that a transfer completed late still counts as a
        // success.
        if (done >= length) break;
        if (expired(start, timeoutMs)) {
            errno = QSOCK_TIMEDOUT;
            return -1;
        }
        // The pause also follows a step that moved some bytes, and it is not trimmed to the time
        // left, so a call may outlast its limit by about one pause.
        pauseMs(pause);
    }
    return length;
}

// The same on a non-blocking socket under the I/O time-out, a twentieth of
// it between short steps.
template <typename Step>
int moveWithinIoTimeout(int length, Step step) {
    const int timeout = getIoTimeout_();
    // With the default of 20000 ms the pause is 1000 ms, which allows roughly twenty tries while
    // nothing moves.
    return moveWithin(length, timeout, timeout / 20, step);
}

int writeWithin(int fd, const char* data, int length, int timeoutMs, int pause) {
    ignoreSigpipe();
    const bool socket = isSocket_(fd) != 0;
    return moveWithin(length, timeoutMs, pause, [&](int done) -> ssize_t {
        ssize_t n = putOnce(fd, socket, data + done, length - done);
        // A full send buffer of a non-blocking descriptor is no progress, not
        // a failure: the time-out decides, as for reads.
        if (n < 0 && wouldBlockOrInterrupted(errno)) return 0;
        // A count of 0 is a failure on a socket, but on a pipe or file it is mere lack of progress
        // and goes back to moveWithin.
        if ((socket && n <= 0) || (!socket && n < 0)) {
            // A broken pipe also sets qserrno; other errors are passed on through errno alone, in
            // the library's numbering.
            if (n < 0 && errno == EPIPE) {
                errno = EPIPE;  // 32, the broken-pipe number callers expect
                qserrno = 42;
            } else if (n < 0) {
                errno = qsockError_(errno);
            }
            return -1;
        }
        return n;
    });
}

int readWithin(int fd, char* buffer, int length, int timeoutMs, int pause) {
    if (logclass & LC_TRACE) logMessage_(LOG_DEBUG, "nb_read_fix: Entering this routine...");
    const bool socket = isSocket_(fd) != 0;
    return moveWithin(length, timeoutMs, pause, [&](int done) -> ssize_t {
        // readHandle_ follows the step's convention, 0 for nothing ready and -1 with errno set, so
        // its result is handed on unchanged.
        if (!socket) return readHandle_(fd, buffer + done, length - done);
        const ssize_t n = recv(fd, buffer + done, static_cast<size_t>(length - done), 0);
        if (n < 0 && wouldBlockOrInterrupted(errno)) return 0;
        // An orderly close and any real receive error get the same number here, so callers cannot
        // tell them apart. nb_recv_fix does keep them apart.
        if (n <= 0) {
            errno = QSOCK_CONNRESET;
            return -1;
        }
        return n;
    });
}

}  // namespace

extern "C" int getIoTimeout_(void) {
    static int cached = 0;
    if (cached > 0) return cached;
    // This call comes before the first look at qrtParams below.
    initenv_(nullptr, nullptr);
    // The default is stored before the text is parsed, so an empty, malformed or non-positive
    // setting leaves 20000 in force.
    cached = 20000;
    const char* text = qrtParams[QRT_IO_TIMEOUT_].paramValue;
    if (text && *text) {
        char* end = nullptr;
        errno = 0;
        long seconds = std::strtol(text, &end, 10);
        // The whole text must be a number: "30" gives 30000 ms, while "30s" stops at the s and is
        // ignored. Above 2147483 seconds the product would not fit an int, so INT_MAX is used.
        if (*end == '\0' && errno == 0 && seconds > 0)
            cached = seconds > INT_MAX / 1000 ? INT_MAX : static_cast<int>(seconds * 1000);
    }
    return cached;
}

extern "C" int nb_write_fix(int fd, const char* data, int length) {
    int timeout = getIoTimeout_();
    return writeWithin(fd, data, length, timeout, timeout / 20);
}

extern "C" int nb_write_timeout(int fd, const char* data, int length, int timeoutMs) {
    // Half the limit between tries: with 1000 ms and no progress, attempts fall at about 0, 500
    // and 1000 ms. A limit of 1 ms or less gives no pause at all.
    return writeWithin(fd, data, length, timeoutMs, timeoutMs / 2);
}

extern "C" int nb_read_fix(int fd, char* buffer, int length) {
    int timeout = getIoTimeout_();
    return readWithin(fd, buffer, length, timeout, timeout / 20);
}

extern "C" int nb_read_timeout(int fd, char* buffer, int length, int timeoutMs) {
    return readWithin(fd, buffer, length, timeoutMs, timeoutMs / 2);
}

extern "C" int readHandle_(int fd, char* buffer, int length) {
    // Returning early keeps a zero-byte read from being mistaken for the end of the file further
    // down.
    if (length <= 0) return 0;
    ssize_t n = read(fd, buffer, static_cast<size_t>(length));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && wouldBlockOrInterrupted(errno)) return 0;
    // The end of a pipe or file is the original system's failed read of a
    // closed handle.
    errno = QSOCK_CONNRESET;
    return -1;
}

// One call and no loop: a partial write gives -1 even though those bytes have already left, and
// the count appears in the log alone.
extern "C" int b_write_fix(int fd, const char* data, int length) {
    ignoreSigpipe();
    ssize_t n = putOnce(fd, isSocket_(fd) != 0, data, length);
    if (n == length) return length;
    if (n < 0) errno = qsockError_(errno);
    if (logclass & LC_COMM)
        logMessage_(LOG_DEBUG2, "b_write_fix(): sent %d bytes out of %d bytes, errno = %d", static_cast<int>(n), length,
                    errno);
    return -1;
}

extern "C" int b_read_fix(int sock, char* buffer, int length) {
    // The attempts bound the loop, not the time. To fill 3072000 bytes in 3000 calls, each must
    // bring 1024 bytes on average; longer reads get a hundred times as many calls.
    int attempts = length <= 3072000 ? 3000 : 300000;
    int done = 0;
    while (done < length && attempts-- > 0) {
        ssize_t n = recv(sock, buffer + done, static_cast<size_t>(length - done), 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            errno = QSOCK_CONNRESET;
            return -1;
        }
        // Errors other than a reset are retried at once, each using up an attempt, so a lasting
        // error still ends the loop.
        if (n < 0) continue;
        done += static_cast<int>(n);
    }
    return done == length ? length : -1;
}

extern "C" int b_send_fix(int sock, const char* data, int length) {
    int attempts = 3000;
    int done = 0;
    while (done < length && attempts-- > 0) {
        ssize_t n = send(sock, data + done, static_cast<size_t>(length - done), MSG_NOSIGNAL);
        // Here the first failed send ends the transfer, so attempts are spent on partial sends.
        if (n < 0) {
            errno = qsockError_(errno);
            return -1;
        }
        done += static_cast<int>(n);
    }
    return done == length ? length : -1;
}

extern "C" int nb_recv_fix(int sock, char* buffer, int length) {
    return moveWithinIoTimeout(length, [&](int done) -> ssize_t {
        ssize_t n = recv(sock, buffer + done, static_cast<size_t>(length - done), 0);
        if (n == 0) {
            errno = QSOCK_CONNRESET;
            return -1;
        }
        // Unlike readWithin, this keeps the cause: a close becomes QSOCK_CONNRESET, other errors
        // are mapped from errno.
        if (n < 0 && !wouldBlockOrInterrupted(errno)) {
            errno = qsockError_(errno);
            return -1;
        }
        return n > 0 ? n : 0;
    });
}

extern "C" int nb_send_fix(int sock, const char* data, int length) {
    return moveWithinIoTimeout(length, [&](int done) -> ssize_t {
        ssize_t n = send(sock, data + done, static_cast<size_t>(length - done), MSG_NOSIGNAL);
        if (n < 0 && !wouldBlockOrInterrupted(errno)) {
            // A reset and a broken pipe are reported alike, so callers need one test for a lost
            // peer.
            if (errno == ECONNRESET || errno == EPIPE) {
                errno = EPIPE;
                qserrno = 42;
            } else {
                errno = qsockError_(errno);
            }
            return -1;
        }
        return n > 0 ? n : 0;
    });
}

extern "C" int timedRead_(int sock, char* buffer, int length, int seconds) {
    int done = 0;
    while (done < length) {
        // The limit is rebuilt each round, so it bounds each wait and not the whole read: with 5
        // seconds, a peer sending one byte every 4 seconds never times out.
        timeval limit{seconds, 0};
        int ready = waitReadable_(sock, &limit);
        if (ready <= 0) {
            qserrno = ready == 0 ? 12 : 71;
            return -1;
        }
        ssize_t n = recv(sock, buffer + done, static_cast<size_t>(length - done), 0);
        if (n == 0) {
            errno = QSOCK_CONNRESET;
            return -1;
        }
        if (n < 0) {
            // Data reported as ready may be gone by the time of recv, and a signal may interrupt
            // it; either way the wait starts again.
            if (wouldBlockOrInterrupted(errno)) continue;
            errno = qsockError_(errno);
            return -1;
        }
        done += static_cast<int>(n);
    }
    return length;
}
