#include "CLI_R/keloconsole/AgentCheck.h"

#include "base/HostNames.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netdb.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace console {

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string localName() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "localhost";
}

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

std::map<std::string, int> agentPorts(const std::string& resourceFile) {
    std::map<std::string, int> ports;
    std::ifstream file(resourceFile);
    for (std::string line; std::getline(file, line);) {
        // The resource file's rules: a line with '#' anywhere is skipped.
        if (line.compare(0, 5, "AGENT") != 0 || line.find('#') != std::string::npos) continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');)
            if (!trimmed(field).empty()) fields.push_back(trimmed(field));
        if (fields.size() < 3) continue;
        const int port = std::atoi(fields[1].c_str());
        if (port <= 0 || port > 65535) continue;
        ports.emplace(fields[2] == "localhost" ? localName() : fields[2], port);
    }
    return ports;
}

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
