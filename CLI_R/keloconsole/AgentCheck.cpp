#include "CLI_R/keloconsole/AgentCheck.h"

#include "base/HostNames.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace console {

namespace {

// The socket's pending error after a connect that poll saw end, or ETIMEDOUT.
int connectWithin(int socket, const sockaddr_in& address, int limitMs) {
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    pollfd waiting{socket, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, limitMs);
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) return errno;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

}  // namespace

std::string agentProblem(const std::string& host, int port, int limitMs) {
    const std::string agent = "its agent at " + host + ":" + std::to_string(port);
    // The agent of this host may listen on the loopback address only.
    const std::string target = isLocalHost(host.c_str()) ? "127.0.0.1" : host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(target.c_str(), nullptr, &hints, &found) != 0 || !found)
        return agent + " cannot be reached (host name not resolved)";
    sockaddr_in address = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return agent + " cannot be reached (" + std::strerror(errno) + ")";
    const int error = connectWithin(socket, address, limitMs);
    // The agent's status request: the text and its NUL; it closes without answering.
    static const char request[] = "status";
    const bool sent = error == 0 && ::send(socket, request, sizeof request, MSG_NOSIGNAL) == sizeof request;
    ::close(socket);
    if (error == ETIMEDOUT) return agent + " cannot be reached (connection timed out)";
    if (error != 0) return agent + " cannot be reached (" + std::strerror(error) + ")";
    if (!sent) return agent + " did not take the status request";
    return "";
}

}  // namespace console
