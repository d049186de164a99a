#include "AgentListener.h"

#include <ace/INET_Addr.h>
#include <ace/OS_NS_fcntl.h>
#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

#include <cerrno>
#include <fcntl.h>

namespace {
const int BACKLOG = 6144;
const int32_t MAX_PORT = 65535;

void closeOnExec(ACE_HANDLE handle) {
    int flags = ::fcntl(handle, F_GETFD);
    if (flags >= 0) ::fcntl(handle, F_SETFD, flags | FD_CLOEXEC);
}
}  // namespace

int AgentListener::open(int32_t port, bool loopbackOnly) {
    if (port <= 0 || port > MAX_PORT) return -1;
    ACE_INET_Addr address;
    int rc = loopbackOnly ? address.set(static_cast<u_short>(port), "127.0.0.1", 1, AF_INET)
                          : address.set(static_cast<u_short>(port), static_cast<ACE_UINT32>(INADDR_ANY));
    if (rc != 0) return -1;
    if (acceptor_.open(address, 1, AF_INET, BACKLOG) != 0) return -1;
    closeOnExec(acceptor_.get_handle());
    open_ = true;
    return 0;
}

void AgentListener::close() {
    if (open_) acceptor_.close();
    open_ = false;
}

AgentListener::AcceptResult AgentListener::accept(ACE_SOCK_Stream& stream, ACE_INET_Addr& peer,
                                                   const ACE_Time_Value& timeout) {
    ACE_Time_Value wait(timeout);
    if (acceptor_.accept(stream, &peer, &wait, 0) == 0) {
        closeOnExec(stream.get_handle());
        return CONNECTION;
    }
    if (errno == ETIME || errno == ETIMEDOUT || errno == EWOULDBLOCK) return TIMED_OUT;
    if (errno == EINTR) return INTERRUPTED;
    return FAILED;
}
