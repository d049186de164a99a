#include "solo/agent/listener/AgentListener.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Stream.h>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {
const int BACKLOG = 6144;
const int32_t AGENT_LISTENER_MAX_PORT = 65535;

void setDescriptorFlags(ACE_HANDLE handle) {
    int flags = ::fcntl(handle, F_GETFD);
    if (flags >= 0) ::fcntl(handle, F_SETFD, flags | FD_CLOEXEC);
    flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0) ::fcntl(handle, F_SETFL, flags | O_NONBLOCK);
}
}  // namespace

int AgentListener::open(int32_t port, bool loopbackOnly) {
    if (port <= 0 || port > AGENT_LISTENER_MAX_PORT) return -1;
    ACE_INET_Addr address;
    int rc = loopbackOnly ? address.set(static_cast<u_short>(port), "127.0.0.1", 1, AF_INET)
                          : address.set(static_cast<u_short>(port), static_cast<ACE_UINT32>(INADDR_ANY));
    if (rc != 0) return -1;
    if (acceptor_.open(address, 1, AF_INET, BACKLOG) != 0) return -1;
    setDescriptorFlags(acceptor_.get_handle());
    open_ = true;
    return 0;
}

void AgentListener::close() {
    if (open_) acceptor_.close();
    open_ = false;
}

AgentListener::AcceptResult AgentListener::acceptWaiting(ACE_SOCK_Stream& stream, ACE_INET_Addr& peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The accepted socket blocks (a reply is one small send) and is close-on-exec.
    int fd = ::accept4(acceptor_.get_handle(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        // A connection that went away before it was taken is no failure.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return NONE_WAITING;
        return FAILED;
    }
    stream.set_handle(fd);
    peer.set(&address, static_cast<int>(length));
    return CONNECTION;
}
