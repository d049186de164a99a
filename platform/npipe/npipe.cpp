// Local message pipes over abstract-namespace sequenced-packet sockets.
#include "platform/npipe/npipe.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kPrefix[] = "kelo.pipe.";

// The abstract address of a pipe name; false when the name is too long.
bool addressOf(const char* name, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string full = std::string(kPrefix) + name;
    if (full.size() + 1 > sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + 1, full.data(), full.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + full.size());
    return true;
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

extern "C" int npipeCreate_(const char* name) {
    sockaddr_un address;
    socklen_t length = 0;
    if (!name || !addressOf(name, address, length)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int server = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0) return -1;
    if (bind(server, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(server, SOMAXCONN) != 0) {
        const int saved = errno;
        close(server);
        errno = saved;
        return -1;
    }
    return server;
}

extern "C" int npipeAccept_(int server) {
    // The connection itself blocks: one whole exchange per client.
    return accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
}

extern "C" int npipeOpen_(const char* path, int* error) {
    int ignored = 0;
    int& failure = error ? *error : ignored;
    failure = 0;
    if (!path || !startsWith(path, "\\\\")) {
        failure = NPIPE_NOT_FOUND;
        return -1;
    }
    if (!startsWith(path, "\\\\.\\pipe\\")) {
        // A pipe on another host cannot be reached from here.
        failure = NPIPE_BAD_NETPATH;
        return -1;
    }
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(path + std::strlen("\\\\.\\pipe\\"), address, length)) {
        failure = NPIPE_NOT_FOUND;
        return -1;
    }
    const int connection = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connection < 0) {
        failure = errno;
        return -1;
    }
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        const int saved = errno;
        close(connection);
        failure = saved == EAGAIN ? NPIPE_BUSY : (saved == ECONNREFUSED || saved == ENOENT) ? NPIPE_NOT_FOUND : saved;
        return -1;
    }
    const int flags = fcntl(connection, F_GETFL);
    fcntl(connection, F_SETFL, flags & ~O_NONBLOCK);
    return connection;
}

extern "C" int npipePeerAccount_(int connection, char* account, size_t size) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return -1;
    std::vector<char> work(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(credentials.uid, &entry, work.data(), work.size(), &found) != 0 || !found) return -1;
    if (std::snprintf(account, size, "%s", found->pw_name) >= static_cast<int>(size)) return -1;
    return 0;
}
