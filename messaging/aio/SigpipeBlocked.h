#ifndef MESSAGING_AIO_SIGPIPEBLOCKED_H
#define MESSAGING_AIO_SIGPIPEBLOCKED_H

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace aio {

// For the scope, a write to a peer that went away cannot raise SIGPIPE on
// this thread: for writes that take no MSG_NOSIGNAL (the TLS library writes
// to the socket itself). The signal is blocked and, when the scope's writes
// raised it, taken before the mask comes back; the process's handlers (a
// JVM's among them) stay as their owner set them.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        pendingBefore_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }

    ~SigpipeBlocked() {
        const int error = errno;
        sigset_t pending;
        if (!pendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        errno = error;
    }

    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool pendingBefore_ = false;
};

}  // namespace aio

#endif
